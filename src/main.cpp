// Entry point: takes the session lock on donnee/, finishes a save a crash interrupted, asks
// which interface to run and hands over to it. The exit status is 0 only when the session
// ended through its menu with everything saved and every byte of output written.

#include "console/console.h"
#include "core_logic/stockage.h"
#include "interface/interface_client.h"
#include "interface/interface_resp.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

// Flushes and closes standard output; false, with the reason written to standard error,
// when anything written to it was lost.
bool fermerSortie() {
    bool ecrite = std::ferror(stdout) == 0;
    int erreur = EIO;
    // A failed write keeps its text in the stream's buffer, so the final flush meets the
    // failure again and tells its reason.
    if (std::fflush(stdout) != 0) {
        ecrite = false;
        erreur = errno;
    }
    if (std::fclose(stdout) != 0 && ecrite) {
        ecrite = false;
        erreur = errno;
    }
    if (!ecrite) {
        (void)std::fprintf(stderr, "panier : erreur d'écriture sur la sortie standard : %s\n",
                           std::strerror(erreur));
    }
    return ecrite;
}

} // namespace

int main() {
    // A closed output must not end a session before its save: writes then fail instead,
    // and the failure is told at the end.
    (void)std::signal(SIGPIPE, SIG_IGN);
    // Output to a file or a pipe goes out in large blocks; a terminal keeps line buffering.
    if (::isatty(STDOUT_FILENO) == 0) {
        (void)std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
    }

    int statut = 0;
    const VerrouDonnees verrou;
    if (verrou.etat() == VerrouDonnees::Etat::Occupe) {
        signaler("\033[31mERREUR : Le dossier donnee/ est utilisé par une autre session de "
                 "panier ; réessayez plus tard.\033[0m\n");
        statut = 1;
    } else if (const int erreur = reprendreSauvegarde(); erreur != 0) {
        signaler("\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être terminée "
                 "(%s).\033[0m\n",
                 std::strerror(erreur));
        statut = 1;
    } else {
        statut = session();
    }
    return fermerSortie() ? statut : 1;
}
