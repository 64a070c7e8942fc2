// Entry point: answers --help and --version, or makes a new shop with --init; otherwise says
// the options it does not know and when donnee/ is missing or not writable, takes the session
// locks on donnee/ and its links' folders, finishes a save a crash interrupted, asks which
// interface to run and hands over to it. The exit status is 0 only when the session (or
// --init) ended with everything saved and every byte of output written.

#include "console/entree.h"
#include "console/sortie.h"
#include "interface/interface_client.h"
#include "interface/interface_resp.h"
#include "interface/lectures.h"
#include "stockage/sauvegarde.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* AIDE =
    "Utilisation : panier [--help | -h | --version | -V | --init]\n"
    "\n"
    "Panier d'achat d'un magasin, en mode console. Le client remplit un panier borné\n"
    "par le volume du coffre et la charge maximale de son véhicule, et éventuellement\n"
    "par un budget ; chaque article crédite sa cagnotte, qui peut payer en caisse ce\n"
    "qui dépasse le budget. Le responsable, protégé par un mot de passe, gère les\n"
    "clients, les articles, les réductions et le mot de passe.\n"
    "\n"
    "Le programme pose ses questions sur la sortie standard (le mot de passe sur le\n"
    "terminal) et lit les réponses sur l'entrée standard. Il travaille sur les\n"
    "fichiers du répertoire donnee/ du répertoire courant (articles.txt, client.txt,\n"
    "promotion.txt, mdp.txt) et prévient au démarrage quand ce répertoire manque ou\n"
    "n'est pas accessible en écriture.\n"
    "\n"
    "Options :\n"
    "  -h, --help     affiche cette aide et termine\n"
    "  -V, --version  affiche la version et termine\n"
    "  --init         crée une boutique vide dans donnee/ : demande le mot de passe\n"
    "                 du responsable (deux fois) et son décalage, puis crée les\n"
    "                 quatre fichiers ; ne remplace jamais un fichier qui existe\n"
    "Tout autre argument est ignoré ; avant une session, chaque argument qui\n"
    "commence par « - » (sauf « - » et « -- ») est signalé comme option inconnue\n"
    "sur la sortie d'erreur.\n"
    "\n"
    "Une seule session à la fois travaille sur donnee/ ; une sauvegarde est tout ou\n"
    "rien.\n"
    "\n"
    "Statut de sortie :\n"
    "  0  la session s'est terminée par son menu, tout étant sauvegardé et affiché,\n"
    "     ou --init a créé la boutique\n"
    "  1  sinon : fin de l'entrée standard avant la fin du dialogue, aucun client\n"
    "     enregistré, donnee/ utilisé par une autre session, connexion refusée,\n"
    "     --init qui n'a rien créé, sauvegarde abandonnée, sauvegarde laissée au\n"
    "     prochain démarrage ou dont la mise sur disque n'a pas été confirmée,\n"
    "     sauvegarde interrompue qui n'a pas pu être terminée au démarrage, ou\n"
    "     écriture impossible sur la sortie standard\n"
    "\n"
    "Environnement :\n"
    "  LC_ALL, LC_MESSAGES, LANG  la langue des raisons données par le système\n"
    "                             (« Aucun fichier ou dossier de ce type »)\n"
    "  NO_COLOR  définie et non vide, les messages paraissent sans leurs couleurs\n"
    "\n"
    "Voir aussi : man panier\n";

// What the command line asks for: a session, an answer already given, or a new shop.
enum class Demande { Session, Repondue, Initialisation };

// The first of --help/-h, --version/-V and --init among the arguments; the first two are
// answered here on standard output. Every other argument is ignored (a session says those
// that look like options).
Demande lireOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            afficher("%s", AIDE);
            return Demande::Repondue;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) {
            afficher("panier " PANIER_VERSION "\n");
            return Demande::Repondue;
        }
        if (std::strcmp(argument, "--init") == 0) {
            return Demande::Initialisation;
        }
    }
    return Demande::Session;
}

// Before a session: says on standard error, in the order given, each argument that looks
// like an option (a "-" followed by at least one character, "--" aside) and that is ignored.
void signalerOptionsInconnues(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-' && argument[1] != '\0' && std::strcmp(argument, "--") != 0) {
            signaler("Attention : option inconnue ignorée : %s (panier --help donne les "
                     "options).\n",
                     argument);
        }
    }
}

} // namespace

// Asks for the interface until 1 (manager) or 2 (client) is typed and returns it; the rest
// of the line after the choice stays in the input.
int choixInterface() {
    afficher("Choix de l'interface: \n");
    afficher("1. Interface 'responsable': Pour les responsables\n");
    afficher("2. Interface 'Client'     : Pour les clients\n");
    const int choix =
        demander<int>({"Vous choisissez l'interface n°: ",
                       {"ERREUR : Veuillez entrer un choix valide (1 ou 2) : ", Canal::Sortie},
                       Vidage::ApresMessage},
                      saisirEntier, [](int lu) { return lu == 1 || lu == 2; });
    afficher("%s", choix == 1 ? "Vous avez choisi l'interface responsable.\n"
                              : "Vous avez choisi l'interface client.\n");
    return choix;
}

namespace {

// Says on standard error when the shop's data cannot be used as it stands: no donnee/ in
// the working directory (named in full), or a donnee/ this process may not write in.
void signalerDonnees() {
    struct stat etat {};
    const bool absent = ::stat(DOSSIER_DONNEES, &etat) != 0 ? errno == ENOENT || errno == ENOTDIR
                                                            : !S_ISDIR(etat.st_mode);
    if (absent) {
        char dossier[PATH_MAX];
        const char* chemin = ::getcwd(dossier, sizeof dossier) != nullptr ? dossier : ".";
        signaler("Attention : aucun dossier donnee/ dans %s ; les fichiers de la boutique y sont "
                 "attendus.\n",
                 chemin);
    } else if (::access(DOSSIER_DONNEES, W_OK) != 0) {
        signaler("Attention : donnee/ n'est pas accessible en écriture (%s) ; aucune sauvegarde "
                 "ne pourra être faite.\n",
                 raisonSysteme(errno));
    }
}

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

// Writes out and closes standard output; false, with the reason written to standard error
// (the errno of the first failed write), when anything written to it was lost.
bool fermerSortie() {
    (void)viderSortie();
    int erreur = tamponSortie().erreur;
    if (std::fclose(stdout) != 0 && erreur == 0) {
        erreur = errno != 0 ? errno : EIO;
    }
    if (erreur == 0) {
        return true;
    }
    (void)std::fprintf(stderr, "panier : erreur d'écriture sur la sortie standard : %s\n",
                       raisonSysteme(erreur));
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
    const Demande demande = lireOptions(argc, argv);
    if (demande == Demande::Repondue) {
        return fermerSortie() ? 0 : 1;
    }
    if (demande == Demande::Initialisation) {
        const int statut = initialiser();
        return fermerSortie() ? statut : 1;
    }

    signalerOptionsInconnues(argc, argv);
    signalerDonnees();
    // Held to the end of the session; a recovery not confirmed on disk makes its status 1.
    Verrous verrous;
    const IssueSauvegarde depart = ouvrirDonnees(&verrous, true);
    const int statut = depart.tenue() ? std::max(session(), depart.statut()) : 1;
    return fermerSortie() ? statut : 1;
}
