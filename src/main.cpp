// Entry point: answers --help and --version, or asks which interface to run and hands over
// to it. End of standard input anywhere in a session ends the program with status 1 and
// writes no data file, and so does a client session that finds no registered client.

#include "console/console.h"
#include "interface/interface_client.h"
#include "interface/interface_resp.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char* AIDE =
    "Utilisation : panier [--help | -h | --version | -V]\n"
    "\n"
    "Panier d'achat d'un magasin, en mode console. Le client remplit un panier borné par le\n"
    "volume du coffre et la charge maximale de son véhicule, et éventuellement par un budget ;\n"
    "chaque article crédite sa cagnotte, qui peut payer en caisse ce qui dépasse le budget.\n"
    "Le responsable, protégé par un mot de passe, gère les clients, les articles, les\n"
    "réductions et le mot de passe.\n"
    "\n"
    "Le programme pose ses questions sur la sortie standard et lit les réponses sur l'entrée\n"
    "standard. Il travaille sur les fichiers du répertoire donnee/ du répertoire courant\n"
    "(articles.txt, client.txt, promotion.txt, mdp.txt).\n"
    "\n"
    "Options :\n"
    "  -h, --help     affiche cette aide et termine\n"
    "  -V, --version  affiche la version et termine\n"
    "Tout autre argument est ignoré.\n"
    "\n"
    "Statut de sortie :\n"
    "  0  la session s'est terminée par son menu, ou la connexion a été refusée\n"
    "  1  l'entrée standard s'est terminée avant la fin du dialogue, ou aucun client\n"
    "     n'est enregistré ; aucun fichier de données n'est alors écrit\n"
    "\n"
    "Environnement :\n"
    "  NO_COLOR  définie et non vide, les messages paraissent sans leurs couleurs\n"
    "\n"
    "Voir aussi : man panier\n";

// The first of --help/-h and --version/-V among the arguments, answered on standard output;
// false when there is none (every other argument is ignored).
bool repondreOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            (void)std::fputs(AIDE, stdout);
            return true;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) {
            (void)std::fputs("panier " PANIER_VERSION "\n", stdout);
            return true;
        }
    }
    return false;
}

} // namespace

// Asks for the interface until 1 (manager) or 2 (client) is typed and returns it; the rest
// of the line after the choice stays in the input.
int choixInterface() {
    afficher("Choix de l'interface: \n");
    afficher("1. Interface 'responsable': Pour les responsables\n");
    afficher("2. Interface 'Client'     : Pour les clients\n");
    int choix = 0;
    for (;;) {
        afficher("Vous choisissez l'interface n°: ");
        if (saisirEntier(&choix) && (choix == 1 || choix == 2)) {
            break;
        }
        afficher("ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
        viderLigne();
    }
    afficher(choix == 1 ? "Vous avez choisi l'interface responsable.\n"
                        : "Vous avez choisi l'interface client.\n");
    return choix;
}

int main(int argc, char** argv) {
    // Before anything reads standard input or touches donnee/.
    if (repondreOption(argc, argv)) {
        return 0;
    }
    // Output to a file or a pipe goes out in large blocks; a terminal keeps line buffering.
    if (::isatty(STDOUT_FILENO) == 0) {
        (void)std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
    }
    try {
        if (choixInterface() == 1) {
            // The manager session opens only on a correct password; any other result
            // ends the program.
            if (affichageConnexion() == 0) {
                global_resp();
            }
        } else if (global_client() != 0) {
            return 1;
        }
    } catch (const FinEntree&) {
        signaler("\nFin de l'entrée : programme interrompu.\n");
        return 1;
    }
    return 0;
}
