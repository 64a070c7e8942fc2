// Client administration from the manager menu: show, list, add, delete, kitty status.

#include "e2e/resp_commun.h"

#include <string>

namespace {

using namespace resp;

const std::string rechercher = "Veuillez entrer le numéro du client à rechercher : ";
const std::string entete = "\t NumClient\t Cagnotte\t Etat\n";
// Expected once even when numbers are refused, and not at all when the table is full: that case
// expects an empty string for the choice.
const std::string nouveau = "Veuillez entrer le numéro du nouveau client : ";
// Shared by deletion and status change. An unknown number is asked for again through standard
// error, so this prompt is not repeated; with an empty table it is never shown.
const std::string quelClient = "Entrez le numéro du client : ";
const std::string confirmerSuppression =
    "Êtes-vous sur de vouloir supprimer ce client ? ( Oui = 1 / Non = 0 ) : ";
// The question for status 0. Statuses 1 and 2 both lead to the one built by reactiver().
const std::string suspendre = "La cagnotte du client n'est pas suspendu, voulez-vous le "
                              "suspendre ? ( Oui = 1 / Non = 0 ) : ";
// Expected after the answer 0 to either status question, whether the kitty was active or
// suspended.
const std::string inchange = "La cagnotte n'a pas été changé. Au revoir ! \n";
// Here the space comes before the colour reset, while the other refusals that ask again have it
// after, so the strings can't share one ending.
const std::string refusChoix = "\033[31mERREUR : Veuillez entrer un choix valide ! : \033[0m";
// Covers a number already in the table only; a negative one such as -5 gets ERREUR_ENTIER instead.
const std::string dejaExistant =
    "\033[31mERREUR : Client déjà existant. Veuillez entrer un numéro valide :\033[0m ";
// Deletion and status change on an empty table expect this and go back to the menu without reading
// a number.
const std::string aucunClient = "\033[31mERREUR : Aucun client enregistré.\033[0m\n";

// The amount is passed as text, already with its two decimals, so the expected output does not
// depend on any formatting done here. The lookup and the list share this row, unlike the
// space-separated line of client.txt.
std::string ligne(const std::string& numero, const std::string& cagnotte, int etat) {
    return "\t " + numero + "\t\t " + cagnotte + "\t\t " + std::to_string(etat) + "\n\n";
}

// An empty table still gives the title, the header and the closing line.
std::string liste(const std::string& lignes) {
    return "\t Liste des clients\n" + entete + lignes + "\t Fin de la liste !\n";
}

// Has one client for each status, 0, 1 and 2, in the order of the table; a client added later is
// expected after 7.
const std::string lignesBoutique =
    ligne("1", "12.50", 0) + ligne("2", "3.00", 1) + ligne("7", "0.00", 2);

// Unlike the suspension question, this one names the client, so it has to be built for each
// number.
std::string reactiver(int numero) {
    return "La cagnotte du client " + std::to_string(numero) +
           " est suspendue, voulez-vous l'activer à nouveau ? ( Oui = 1 / Non = 0 ) : ";
}

std::string supprime(int numero) {
    return "\033[32mLe client " + std::to_string(numero) + " a été supprimé avec succès.\033[0m\n";
}

// Fills the table with clients 1 to 100. The full table is reported before any question, whereas
// the catalogue asks all four first. The text is also the expected file afterwards, so it must
// match the saved format exactly.
std::string centClients() {
    std::string texte;
    for (int i = 1; i <= 100; ++i) {
        texte += std::to_string(i) + " 1.00 0\n";
    }
    return texte;
}

class Clients : public testing::TestWithParam<CasSession> {};

TEST_P(Clients, Dialogue) {
    verifierSession(GetParam());
}

// Answers are consumed in order, so a refusal shifts what the next one means. In "4, 99, 1, 2,
// oui, 1", 99 is unknown, 1 is the client, 2 and oui are refused as confirmations and the last 1
// confirms. In the empty table case, the 5 after 4 is a new menu choice, since deletion asked
// nothing, while the final 5 is the number of the added client. Reactivating client 7 takes its
// status from 2 straight to 0.
INSTANTIATE_TEST_SUITE_P(
    Gestion, Clients,
    testing::Values(
        CasSession{.nom = "AfficheUnClientPuisUnInconnu",
                   .reponses = "1\n7\n1\n99\n",
                   .sortie = session({rechercher + entete + ligne("7", "0.00", 2),
                                      rechercher + "\t Client introuvable\n"})},
        CasSession{.nom = "ListeDansLOrdreDuTableau",
                   .reponses = "2\n",
                   .sortie = session({liste(lignesBoutique)})},
        CasSession{.nom = "AjoutRefuseUnNumeroPresentEtAjouteEnDernier",
                   .reponses = "3\n1\n-5\n42\n2\n",
                   .sortie = session({nouveau, liste(lignesBoutique + ligne("42", "0.00", 0))}),
                   .erreurs = dejaExistant + ERREUR_ENTIER,
                   .apres = boutiqueAvec({{"client.txt", CLIENTS + "42 0.00 0\n"}})},
        CasSession{.nom = "NumeroSurLaLigneDuChoix",
                   .reponses = "3 42\n",
                   .sortie = session({nouveau}),
                   .apres = boutiqueAvec({{"client.txt", CLIENTS + "42 0.00 0\n"}})},
        CasSession{.nom = "AjoutDuNumeroZero",
                   .reponses = "3\n0\n",
                   .sortie = session({nouveau}),
                   .apres = boutiqueAvec({{"client.txt", CLIENTS + "0 0.00 0\n"}})},
        CasSession{.nom = "AjoutATableauPleinNeDemandeRien",
                   .reponses = "3\n",
                   .sortie = session({""}),
                   .erreurs = "\033[31mERREUR : Tableau plein !\033[0m\n",
                   .avant = boutiqueAvec({{"client.txt", centClients()}}),
                   .apres = boutiqueAvec({{"client.txt", centClients()}})},
        CasSession{.nom = "SuppressionDuPremierApresRefus",
                   .reponses = "4\n99\n1\n2\noui\n1\n",
                   .sortie = session({quelClient + confirmerSuppression + supprime(1)}),
                   .erreurs = "\033[31mERREUR : Client 99 non trouvé. Veuillez entrer un "
                              "numéro valide :\033[0m " +
                              refusChoix + refusChoix,
                   .apres = boutiqueAvec({{"client.txt", "2 3.00 1\n7 0.00 2\n"}})},
        CasSession{.nom = "SuppressionDuDernier",
                   .reponses = "4\n7\n1\n",
                   .sortie = session({quelClient + confirmerSuppression + supprime(7)}),
                   .apres = boutiqueAvec({{"client.txt", "1 12.50 0\n2 3.00 1\n"}})},
        CasSession{.nom = "SuppressionRefusee",
                   .reponses = "4\n7\n0\n",
                   .sortie = session({quelClient + confirmerSuppression +
                                      "\t Le client 7 n'a pas été supprimé.\n"})},
        // The 2 after the answer stays in the input and is the next menu choice.
        CasSession{.nom = "ReponseSuivieDuChoixSuivant",
                   .reponses = "4\n2\n1 2\n",
                   .sortie = session({quelClient + confirmerSuppression + supprime(2),
                                      liste(ligne("1", "12.50", 0) + ligne("7", "0.00", 2))}),
                   .apres = boutiqueAvec({{"client.txt", "1 12.50 0\n7 0.00 2\n"}})},
        CasSession{
            .nom = "SuspensionDUnClientActif",
            .reponses = "5\n1\n1\n",
            .sortie = session({quelClient + suspendre + "La cagnotte est maintenant suspendu\n"}),
            .apres = boutiqueAvec({{"client.txt", "1 12.50 1\n2 3.00 1\n7 0.00 2\n"}})},
        CasSession{
            .nom = "StatutDeuxReactiveApresUnInconnu",
            .reponses = "5\n5\n7\n1\n",
            .sortie = session({quelClient + reactiver(7) + "La cagnotte n'est plus suspendu\n"}),
            .erreurs = "\033[31mERREUR : Client non trouvé. Veuillez entrer un numéro "
                       "valide :\033[0m ",
            .apres = boutiqueAvec({{"client.txt", "1 12.50 0\n2 3.00 1\n7 0.00 0\n"}})},
        CasSession{.nom = "StatutLaisseCommeIlEtait",
                   .reponses = "5\n2\nx\n0\n5\n1\n0\n",
                   .sortie = session({quelClient + reactiver(2) + inchange,
                                      quelClient + suspendre + inchange}),
                   .erreurs = refusChoix},
        CasSession{.nom = "TableVideRefuseSuppressionEtStatut",
                   .reponses = "4\n5\n2\n3\n5\n",
                   .sortie = session({"", "", liste(""), nouveau}),
                   .erreurs = aucunClient + aucunClient,
                   .avant = boutiqueAvec({{"client.txt", ""}}),
                   .apres = boutiqueAvec({{"client.txt", "5 0.00 0\n"}})}),
    nomDuCas<CasSession>);

} // namespace
