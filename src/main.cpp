// Entry point: answers --help and --version, or makes a new shop with --init; otherwise says
// the options it does not know and when donnee/ is missing or not writable, takes the session
// lock on donnee/, finishes a save a crash interrupted, asks which interface to run and hands
// over to it. The exit status is 0 only when the session (or --init) ended with everything
// saved and every byte of output written.

#include "console/entree.h"
#include "console/sortie.h"
#include "core_logic/enregistrement.h"
#include "core_logic/journal.h"
#include "core_logic/responsable.h"
#include "core_logic/sauvegarde.h"
#include "core_logic/tables.h"
#include "core_logic/verrou.h"
#include "interface/interface_client.h"
#include "interface/interface_resp.h"
#include "interface/lectures.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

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

// The notice of a session that runs without the lock: donnee/ is there but could not be
// opened or locked (erreur, an errno value). Nothing for a lock taken or a missing donnee/.
void signalerVerrou(int erreur) {
    if (erreur != 0 && erreur != ENOENT) {
        signaler("Attention : donnee/ ne peut pas être verrouillé (%s) ; une autre session "
                 "ouverte en même temps pourrait perdre des modifications.\n",
                 raisonSysteme(erreur));
    }
}

// What follows taking the lock: refuses a donnee/ another session holds, says when it runs
// unlocked, and finishes a save a crash interrupted (told, with a failure to confirm it on
// disk). Returns false, said on standard error, when the session cannot start.
bool prendreDonnees(const VerrouDonnees& verrou) {
    if (verrou.erreur() == EWOULDBLOCK) {
        signaler("\033[31mERREUR : Le dossier donnee/ est utilisé par une autre session de "
                 "panier ; réessayez plus tard.\033[0m\n");
        return false;
    }
    signalerVerrou(verrou.erreur());
    Reprise reprise;
    if (const int erreur = reprendreSauvegarde(&reprise); erreur != 0) {
        signaler("\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être terminée "
                 "(%s).\033[0m\n",
                 raisonSysteme(erreur));
        signaler("Le journal donnee/.journal et les fichiers temporaires sont conservés ; le "
                 "prochain démarrage terminera la sauvegarde une fois la cause corrigée.\n");
        return false;
    }
    if (reprise.terminee) {
        signaler("Attention : donnee/ : une sauvegarde interrompue a été terminée.\n");
    }
    if (reprise.miseSurDisque != 0) {
        signalerMiseSurDisque({IssueSauvegarde::Etat::NonConfirmee, reprise.miseSurDisque});
    }
    return true;
}

constexpr std::array<const char*, 4> FICHIERS_BOUTIQUE = {FICHIER_ARTICLES, FICHIER_CLIENTS,
                                                          FICHIER_PROMOTIONS, FICHIER_MDP};

// True, said on standard error, when donnee/ holds any of the four data files, whatever
// it is (a link, a directory): --init never replaces one.
bool boutiqueExistante() {
    const bool existe =
        std::any_of(FICHIERS_BOUTIQUE.begin(), FICHIERS_BOUTIQUE.end(), [](const char* chemin) {
            struct stat etat {};
            return ::lstat(chemin, &etat) == 0;
        });
    if (existe) {
        signaler("\033[31mERREUR : donnee/ contient déjà les fichiers d'une boutique ; --init "
                 "ne remplace rien.\033[0m\n");
    }
    return existe;
}

// The name of chemin, a data file, inside donnee/.
const char* nomDansDonnees(const char* chemin) {
    return chemin + std::strlen(DOSSIER_DONNEES) + 1;
}

// Adds fichiers[0 .. n-1] one by one, each a save of its own, to a donnee/ that already
// holds other files (under the lock): a crash may leave only some of them. On a failure
// (told), removes those it added. Returns the outcome as the last save of one file does.
IssueSauvegarde ajouterBoutique(const FichierNeuf* fichiers, int n) {
    IssueSauvegarde issue{IssueSauvegarde::Etat::Faite, 0};
    std::vector<std::string> faits;
    for (int i = 0; i < n; ++i) {
        const std::string chemin = std::string(DOSSIER_DONNEES) + "/" + fichiers[i].nom;
        Sauvegarde lot;
        IssueSauvegarde une{IssueSauvegarde::Etat::Echec, 0};
        if (const int erreur = lot.ajouter(chemin.c_str(), fichiers[i].droits, fichiers[i].ecrire);
            erreur != 0) {
            signalerEchecFichier(chemin.c_str(), erreur);
        } else {
            une = validerSauvegarde(&lot);
        }
        if (!une.tenue()) {
            for (const std::string& fait : faits) {
                (void)::unlink(fait.c_str());
            }
            (void)synchroniserDossier(DOSSIER_DONNEES);
            return une;
        }
        faits.push_back(chemin);
        if (une.etat == IssueSauvegarde::Etat::NonConfirmee) {
            issue = une;
        }
    }
    return issue;
}

// Makes the four files of an empty shop: empty articles, clients and promotions files, and
// motDePasse shifted by decalage as the password file (owner only). A missing or empty
// donnee/ is made whole with them, all or nothing even across a crash (0777 less the umask);
// a donnee/ holding other files gets them one by one. Returns the outcome, each failure told.
IssueSauvegarde creerBoutique(const char* motDePasse, int decalage) {
    const Ecriture vide = [](std::FILE* /*flux*/) { return true; };
    const std::array<FichierNeuf, 4> fichiers = {
        FichierNeuf{nomDansDonnees(FICHIER_ARTICLES), Droits::Partages, vide},
        FichierNeuf{nomDansDonnees(FICHIER_CLIENTS), Droits::Partages, vide},
        FichierNeuf{nomDansDonnees(FICHIER_PROMOTIONS), Droits::Partages, vide},
        FichierNeuf{nomDansDonnees(FICHIER_MDP), Droits::Prives,
                    [=](std::FILE* flux) { return ecrireMotDePasse(flux, motDePasse, decalage); }}};
    const int n = static_cast<int>(fichiers.size());
    std::error_code echec;
    if (std::filesystem::is_directory(DOSSIER_DONNEES, echec) &&
        !std::filesystem::is_empty(DOSSIER_DONNEES, echec) && !echec) {
        return ajouterBoutique(fichiers.data(), n);
    }
    bool enPlace = false;
    const int erreur = creerDossier(DOSSIER_DONNEES, fichiers.data(), n, &enPlace);
    if (erreur == 0) {
        return {IssueSauvegarde::Etat::Faite, 0};
    }
    if (enPlace) {
        return {IssueSauvegarde::Etat::NonConfirmee, erreur};
    }
    signalerEchecFichier(DOSSIER_DONNEES, erreur);
    return {IssueSauvegarde::Etat::Echec, erreur};
}

// panier --init: in a working directory whose donnee/ is missing or holds none of the four
// data files, asks for the manager's password as the password change does and only then makes
// the shop. Returns the exit status: 0 once made and on disk, 1 otherwise.
int initialiser() {
    std::optional<VerrouDonnees> verrou;
    struct stat etat {};
    if (::stat(DOSSIER_DONNEES, &etat) == 0) {
        verrou.emplace();
        if (!prendreDonnees(*verrou)) {
            return 1;
        }
    }
    if (boutiqueExistante()) {
        return 1;
    }
    IssueSauvegarde issue{};
    try {
        const int resultat =
            affichNouveauMDP([&issue](char* nouveau, const char* confirmation, int decalage) {
                if (!memesMotsDePasse(nouveau, confirmation)) {
                    return -1;
                }
                issue = creerBoutique(nouveau, decalage);
                return issue.tenue() ? 0 : -1;
            });
        if (resultat != 0) {
            return 1;
        }
    } catch (const FinEntree&) {
        signaler("\nFin de l'entrée : programme interrompu.\n");
        return 1;
    }
    afficher("La boutique est prête dans donnee/ : connectez-vous comme responsable (choix 1) "
             "pour ajouter ses clients et ses articles.\n");
    signalerMiseSurDisque(issue);
    return issue.etat == IssueSauvegarde::Etat::Faite ? 0 : 1;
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
    int statut = 0;
    const VerrouDonnees verrou;
    if (prendreDonnees(verrou)) {
        statut = session();
    } else {
        statut = 1;
    }
    return fermerSortie() ? statut : 1;
}
