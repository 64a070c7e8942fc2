// Catalogue administration from the manager menu: show, list, add, delete, edit.

#include "e2e/resp_commun.h"

#include <string>

namespace {

using namespace resp;

// Used for the single-article lookup, whose miss is reported on standard output as "Article
// introuvable", not on standard error as for deletion and modification.
const std::string rechercher = "Entrez la référence de l'article à rechercher : ";
// Expected once even when the typed reference is refused: the message that asks again goes to
// standard error, so it belongs in .erreurs.
const std::string questionsAjout = "Entrez la ref du nouveau produit : ";
// The three prompts follow each other with no newline, because answers read from the scripted
// input are not echoed. A refused number, such as the price -3, adds to .erreurs and leaves this
// text unchanged.
const std::string poidsVolumePrix = "Entrez le poids du nouveau produit : "
                                    "Entrez le volume du nouveau produit : "
                                    "Entrez le prix du nouveau produit : ";
const std::string supprimer = "Entrez la référence de l'article que vous voulez supprimer : ";
// All four questions come before the reference is looked up, so an unknown article such as 5 still
// gets the whole text, then nonTrouve.
const std::string questionsModif =
    "\t Quelle est la référence de l'article que vous voulez modifier ?\n"
    "\t Quel est le nouveau poids à entrer ?\n"
    "\t Quel est le nouveau volume à entrer ?\n"
    "\t Quel est le nouveau prix à entrer ?\n";
// Expected on standard error, once for each failed deletion or modification; the empty catalogue
// case runs one of each and so expects it twice.
const std::string nonTrouve = "\t Article non trouvé.\n";
const std::string entete = "\t Ref\t Poids\t Volume\t Prix\n";

// With no rows the title and the column header are still expected, as the empty catalogue case
// checks with listing("").
std::string listing(const std::string& lignes) {
    return "\t Liste des articles\n\n" + entete + lignes;
}

// Rows are spaced as the listing prints them, with a blank line after each. The single lookup and
// the saved file space their columns differently, so these rows can't be reused for either.
const std::string listingBoutique = "\t 101\t  1.50\t  1.50\t  0.90\n\n"
                                    "\t 102\t  6.00\t  6.00\t  2.40\n\n"
                                    "\t 104\t  2.00\t  3.00\t  8.00\n\n";

// Fills the table with references 1 to 100. The case that uses it adds 200, which is not among
// them, so the refusal can come only from the full table. Rows have the spacing of the saved file,
// since the same text is expected back afterwards.
std::string centArticles() {
    std::string texte;
    for (int ref = 1; ref <= 100; ++ref) {
        texte += "\t " + std::to_string(ref) + "\t  1.00\t 1.00\t 1.00\n";
    }
    return texte;
}

class Articles : public testing::TestWithParam<CasSession> {};

TEST_P(Articles, Dialogue) {
    verifierSession(GetParam());
}

// Each string given to session() is what one menu choice prints on standard output. In the first
// add case, 8 opens the dialogue, 101 is refused as present, 103 is taken, 0 and 1.25 become
// weight and volume, -3 is refused, 4.5 becomes the price and 7 lists the result. Deletions check
// that the remaining rows keep their order.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Articles,
    testing::Values(
        CasSession{.nom = "AfficheUnArticlePuisUnInconnu",
                   .reponses = "6\n102\n6\n5\n",
                   .sortie = session({rechercher + entete + "\t 102\t 6.00\t 6.00\t  2.40\n\n",
                                      rechercher + "\t Article introuvable\n"})},
        CasSession{.nom = "ListeComplete",
                   .reponses = "7\n",
                   .sortie = session({listing(listingBoutique)})},
        CasSession{
            .nom = "AjoutApresUneReferencePresenteEtUnPrixNegatif",
            .reponses = "8\n101\n103\n0\n1.25\n-3\n4.5\n7\n",
            .sortie = session({questionsAjout + poidsVolumePrix,
                               listing(listingBoutique + "\t 103\t  0.00\t  1.25\t  4.50\n\n")}),
            .erreurs = "\033[31mERREUR : Article déjà présent. Veuillez entrer une "
                       "référence valide :\033[0m " +
                       ERREUR_REEL,
            .apres = boutiqueAvec({{"articles.txt", ARTICLES + "\t 103\t  0.00\t 1.25\t 4.50\n"}})},
        CasSession{.nom = "AjoutATableauPleinApresLesQuatreQuestions",
                   .reponses = "8\n200\n1\n1\n1\n",
                   .sortie = session({questionsAjout + poidsVolumePrix}),
                   .erreurs = "Tableau plein !",
                   .avant = boutiqueAvec({{"articles.txt", centArticles()}}),
                   .apres = boutiqueAvec({{"articles.txt", centArticles()}})},
        CasSession{.nom = "SuppressionDuPremierGardeLOrdre",
                   .reponses = "9\n101\n",
                   .sortie = session({supprimer}),
                   .apres = boutiqueAvec({{"articles.txt", "\t 102\t  6.00\t 6.00\t 2.40\n"
                                                           "\t 104\t  2.00\t 3.00\t 8.00\n"}})},
        CasSession{.nom = "SuppressionDuDernier",
                   .reponses = "9\n104\n",
                   .sortie = session({supprimer}),
                   .apres = boutiqueAvec({{"articles.txt", "\t 101\t  1.50\t 1.50\t 0.90\n"
                                                           "\t 102\t  6.00\t 6.00\t 2.40\n"}})},
        CasSession{.nom = "SuppressionDUnInconnu",
                   .reponses = "9\n5\n",
                   .sortie = session({supprimer}),
                   .erreurs = nonTrouve},
        CasSession{.nom = "ModificationGardeLaReference",
                   .reponses = "10\n102\n0\n2.5\n3\n",
                   .sortie = session({questionsModif}),
                   .apres = boutiqueAvec({{"articles.txt", "\t 101\t  1.50\t 1.50\t 0.90\n"
                                                           "\t 102\t  0.00\t 2.50\t 3.00\n"
                                                           "\t 104\t  2.00\t 3.00\t 8.00\n"}})},
        CasSession{.nom = "ModificationDUnInconnuApresLesQuatreQuestions",
                   .reponses = "10\n5\n1\n2\n3\n",
                   .sortie = session({questionsModif}),
                   .erreurs = nonTrouve},
        CasSession{.nom = "CatalogueVide",
                   .reponses = "9\n101\n10\n101\n1\n1\n1\n6\n101\n7\n",
                   .sortie = session({supprimer, questionsModif,
                                      rechercher + "\t Article introuvable\n", listing("")}),
                   .erreurs = nonTrouve + nonTrouve,
                   .avant = boutiqueAvec({{"articles.txt", ""}}),
                   .apres = boutiqueAvec({{"articles.txt", ""}})}),
    nomDuCas<CasSession>);

} // namespace
