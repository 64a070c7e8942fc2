// Entry point: answers --help and --version; otherwise takes the session lock on donnee/,
// finishes a save a crash interrupted, asks which interface to run and hands over to it.
// The exit status is 0 only when the session ended through its menu with everything saved
// and every byte of output written.

#include "console/console.h"
#include "core_logic/enregistrement.h"
#include "core_logic/journal.h"
#include "core_logic/verrou.h"
#include "interface/interface_client.h"
#include "interface/interface_resp.h"

#include <cerrno>
#include <csignal>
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
    "Le programme pose ses questions sur la sortie standard (le mot de passe sur le\n"
    "terminal) et lit les réponses sur l'entrée standard. Il travaille sur les fichiers du\n"
    "répertoire donnee/ du répertoire courant (articles.txt, client.txt, promotion.txt,\n"
    "mdp.txt).\n"
    "\n"
    "Options :\n"
    "  -h, --help     affiche cette aide et termine\n"
    "  -V, --version  affiche la version et termine\n"
    "Tout autre argument est ignoré.\n"
    "\n"
    "Une seule session à la fois travaille sur donnee/ ; une sauvegarde est tout ou rien.\n"
    "\n"
    "Statut de sortie :\n"
    "  0  la session s'est terminée par son menu, tout étant sauvegardé et affiché\n"
    "  1  sinon : fin de l'entrée standard avant la fin du dialogue, aucun client\n"
    "     enregistré, donnee/ utilisé par une autre session, connexion refusée,\n"
    "     sauvegarde abandonnée, ou écriture impossible sur la sortie standard\n"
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
            afficher("%s", AIDE);
            return true;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) {
            afficher("panier " PANIER_VERSION "\n");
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
    afficher("%s", choix == 1 ? "Vous avez choisi l'interface responsable.\n"
                              : "Vous avez choisi l'interface client.\n");
    return choix;
}

namespace {

// The interface choice and the session it leads to; 0 when the session ended through its
// menu with everything saved, 1 otherwise (end of input, no client registered, login
// refused, save given up).
int session() {
    try {
        if (choixInterface() == 1) {
            // The manager session opens only on a correct password.
            return affichageConnexion() == 0 ? global_resp() : 1;
        }
        return global_client() == 0 ? 0 : 1;
    } catch (const FinEntree&) {
        signaler("\nFin de l'entrée : programme interrompu.\n");
        return 1;
    }
}

// The notice of a session that runs without the lock: donnee/ is there but could not be
// opened or locked (erreur, an errno value). Nothing for a lock taken or a missing donnee/.
void signalerVerrou(int erreur) {
    if (erreur != 0 && erreur != ENOENT) {
        signaler("Attention : donnee/ ne peut pas être verrouillé (%s) ; une autre session "
                 "ouverte en même temps pourrait perdre des modifications.\n",
                 std::strerror(erreur));
    }
}

// Writes out and closes standard output; false, with the reason written to standard error
// (the errno of the first failed write), when anything written to it was lost.
bool fermerSortie() {
    (void)viderSortie();
    int erreur = erreurSortie();
    if (std::fclose(stdout) != 0 && erreur == 0) {
        erreur = errno != 0 ? errno : EIO;
    }
    if (erreur == 0) {
        return true;
    }
    (void)std::fprintf(stderr, "panier : erreur d'écriture sur la sortie standard : %s\n",
                       std::strerror(erreur));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // A closed output must not end a session before its save: writes then fail instead,
    // and the failure is told at the end.
    (void)std::signal(SIGPIPE, SIG_IGN);
    // A write beyond a file-size limit must fail (EFBIG) like any failed write, so that the
    // save is told as failed and its temporary removed, rather than kill the program.
    (void)std::signal(SIGXFSZ, SIG_IGN);
    // Before anything reads standard input or touches donnee/.
    if (repondreOption(argc, argv)) {
        return fermerSortie() ? 0 : 1;
    }

    int statut = 0;
    const VerrouDonnees verrou;
    Reprise reprise;
    if (verrou.erreur() == EWOULDBLOCK) {
        signaler("\033[31mERREUR : Le dossier donnee/ est utilisé par une autre session de "
                 "panier ; réessayez plus tard.\033[0m\n");
        statut = 1;
    } else if (const int erreur = reprendreSauvegarde(&reprise); erreur != 0) {
        signalerVerrou(verrou.erreur());
        signaler("\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être terminée "
                 "(%s).\033[0m\n",
                 std::strerror(erreur));
        signaler("Le journal donnee/.journal et les fichiers temporaires sont conservés ; le "
                 "prochain démarrage terminera la sauvegarde une fois la cause corrigée.\n");
        statut = 1;
    } else {
        signalerVerrou(verrou.erreur());
        if (reprise.terminee) {
            signaler("Attention : donnee/ : une sauvegarde interrompue a été terminée.\n");
        }
        if (reprise.miseSurDisque != 0) {
            signalerMiseSurDisque({IssueSauvegarde::Etat::NonConfirmee, reprise.miseSurDisque});
        }
        statut = session();
    }
    return fermerSortie() ? statut : 1;
}
