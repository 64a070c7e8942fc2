// Entry point: asks which interface to run and hands over to it. End of standard input
// anywhere in a session ends the program with status 1 and writes no data file, and so does
// a client session that finds no registered client.

#include "console/console.h"
#include "interface/interface_client.h"
#include "interface/interface_resp.h"

#include <cstddef>
#include <cstdio>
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
    afficher("%s", choix == 1 ? "Vous avez choisi l'interface responsable.\n"
                              : "Vous avez choisi l'interface client.\n");
    return choix;
}

int main() {
    preparerSortieStandard();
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
