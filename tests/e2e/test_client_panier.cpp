// Client cart: adding, removing, re-quantifying and emptying lines, and the kitty that
// follows every change.

#include "session_client.h"

#include <gtest/gtest.h>

namespace {

using namespace client;

// Stops at the menu, so tests append their choices: 1 shows the cart, 3 adds, 4 removes, 5 changes
// a quantity, 6 empties and 9 pays.
const std::string PREPARATION = "2\n1\n0\n100\n100\n"; // client 1, no budget, wide limits
const std::string INVITE_SUPPRESSION = "Entrez la référence de l'article à supprimer : ";
const std::string SUPPRIME = "\033[32mArticle supprimé du panier avec succès.\033[0m\n";
const std::string MODIFIE = "\033[32mQuantité modifiée avec succès.\033[0m\n";
const std::string REINITIALISE = "\033[32mLe panier a été réinitialisé avec succès.\033[0m\n";
// Doubles as the new prompt: after a refused reference the program reads again without repeating
// the question on the output, hence no line end here.
const std::string HORS_PANIER = "\033[31mERREUR : Article non trouvé dans le panier. Veuillez "
                                "entrer une référence valide :\033[0m ";

// Summary of an empty cart with the given balance.
std::string recapVide(const std::string& cagnotte) {
    // Heading and totals stay even without lines. Here the balance comes before the volume,
    // whereas the checkout prints it after the load.
    return RECAP + "Prix total à payer: 0.00 euros\nCagnotte totale : " + cagnotte +
           " euros\nVolume utilise : 0.00 litres\nCharge Actuelle: 0.00 kg\n";
}

struct CasCagnotte {
    const char* nom;
    // Kept as text, because screen and file are compared as two-decimal strings, and as a number
    // -0.00 would equal 0.00.
    std::string depart, apresAjout, apresModification, fin;

    friend void PrintTo(const CasCagnotte& cas, std::ostream* os) { *os << cas.nom; }
};

class ExempleCagnotte : public testing::TestWithParam<CasCagnotte> {};

// 4 × 2.50 credits 1.00, going down to 1 unit takes 0.75 back, removing the line 0.25.
// From 0.00 the three single roundings leave about -1.4e-17, which the file shows as -0.00.
TEST_P(ExempleCagnotte, AjoutChangementEtSuppressionDeplacentLeSolde) {
    const CasCagnotte& cas = GetParam();
    // Adds 4 of article 10, changes it to 1, shows the cart with choice 1, removes the line, then
    // pays and declines the deduction with 0. The separate choice 1 is needed because changing a
    // quantity prints no summary, while adding and removing do.
    const Execution e =
        session(PREPARATION + "3\n10\n4\n5\n10\n1\n1\n4\n10\n9\n0\n", "1 " + cas.depart + " 0\n");
    // A cart line holds reference, quantity, unit weight, volume and price, then the same three
    // multiplied: 4 × 4.00 = 16.00 kg, 4 × 2.00 = 8.00 l, 4 × 2.50 = 10.00 euros.
    EXPECT_EQ(e.sortie, DEBUT + REGLAGES + MENU + INVITES_AJOUT + "Contenu du panier : 10 \n" +
                            RECAP +
                            "10\t 4\t 4.00\t 2.00\t 2.50\t 16.00\t 8.00\t 10.00\n"
                            "Prix total à payer: 10.00 euros\nCagnotte totale : " +
                            cas.apresAjout +
                            " euros\nVolume utilise : 8.00 litres\nCharge Actuelle: 16.00 kg\n" +
                            MENU + INVITES_AJOUT + MODIFIE + MENU + RECAP +
                            "10\t 1\t 4.00\t 2.00\t 2.50\t 4.00\t 2.00\t 2.50\n"
                            "Prix total à payer: 2.50 euros\nCagnotte totale : " +
                            cas.apresModification +
                            " euros\nVolume utilise : 2.00 litres\nCharge Actuelle: 4.00 kg\n" +
                            MENU + INVITE_SUPPRESSION + SUPPRIME + recapVide(cas.fin) + MENU +
                            paiementPanierVide(cas.fin));
    EXPECT_EQ(e.erreurs, "");
    EXPECT_EQ(e.fichiers.at("client.txt"), "1 " + cas.fin + " 0\n");
}

INSTANTIATE_TEST_SUITE_P(Depart, ExempleCagnotte,
                         testing::Values(CasCagnotte{"Cinq", "5.00", "6.00", "5.25", "5.00"},
                                         CasCagnotte{"Zero", "0.00", "1.00", "0.25", "-0.00"}),
                         nomDuCas<CasCagnotte>);

// Adding a reference again does not merge quantities. The two lines get different quantities so
// the summary shows which one went: the credit falls by the first line's 0.25, from 5.75 to 5.50.
TEST(Panier, MemeReferenceDeuxFoisDonneDeuxLignesEtLaSuppressionPrendLaPremiere) {
    // 99 is not in the catalogue; 20 is in the catalogue but not in the cart.
    const Execution e = session(PREPARATION + "3\n99\n30\n2\n3\n30\n4\n4\n20\n30\n9\n0\n");
    const std::string ligne2 = "30\t 2\t 0.50\t 0.25\t 1.25\t 1.00\t 0.50\t 2.50\n";
    const std::string ligne4 = "30\t 4\t 0.50\t 0.25\t 1.25\t 2.00\t 1.00\t 5.00\n";
    EXPECT_EQ(e.sortie, DEBUT + REGLAGES + MENU + INVITES_AJOUT + "Contenu du panier : 30 \n" +
                            RECAP + ligne2 +
                            "Prix total à payer: 2.50 euros\nCagnotte totale : 5.25 euros\n"
                            "Volume utilise : 0.50 litres\nCharge Actuelle: 1.00 kg\n" +
                            MENU + INVITES_AJOUT + "Contenu du panier : 30 30 \n" + RECAP + ligne2 +
                            ligne4 +
                            "Prix total à payer: 7.50 euros\nCagnotte totale : 5.75 euros\n"
                            "Volume utilise : 1.50 litres\nCharge Actuelle: 3.00 kg\n" +
                            MENU + INVITE_SUPPRESSION + SUPPRIME + RECAP + ligne4 +
                            "Prix total à payer: 5.00 euros\nCagnotte totale : 5.50 euros\n"
                            "Volume utilise : 1.00 litres\nCharge Actuelle: 2.00 kg\n" +
                            MENU +
                            "Prix total à payer: 5.00 euros\nVolume utilise : 1.00 litres\n"
                            "Charge Actuelle: 2.00 kg\nCagnotte totale : 5.50 euros\n" +
                            QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR);
    EXPECT_EQ(e.erreurs, "\033[31mERREUR : Article non trouvé. Veuillez entrer une référence "
                         "valide :\033[0m " +
                             HORS_PANIER);
    // The saved file holds the other clients too, so a change for client 1 must leave their lines
    // intact.
    EXPECT_EQ(e.fichiers.at("client.txt"), "1 5.50 0\n2 8.00 1\n3 0.00 0\n");
}

TEST(Panier, ChangementDeQuantiteAjusteLeCreditEtViderReprendChaqueCredit) {
    // Lines 10 × 0, 20 × 1 and 10 × 2 bring 5.00 to 6.50; 20 going to 3 units adds 2.00.
    const Execution e =
        suiteDe(PREPARATION + "3\n10\n0\n3\n20\n1\n3\n10\n2\n", "5\n30\n20\n3\n1\n6\n1\n9\n0\n");
    // The changed line keeps its place between the two lines of article 10, and a line with 0
    // units is still listed. Emptying then takes back 0.00 + 3.00 + 0.50, bringing 8.50 down to
    // 5.00.
    EXPECT_EQ(e.sortie, INVITES_AJOUT + MODIFIE + MENU + RECAP +
                            "10\t 0\t 4.00\t 2.00\t 2.50\t 0.00\t 0.00\t 0.00\n"
                            "20\t 3\t 1.00\t 5.00\t 10.00\t 3.00\t 15.00\t 30.00\n"
                            "10\t 2\t 4.00\t 2.00\t 2.50\t 8.00\t 4.00\t 5.00\n"
                            "Prix total à payer: 35.00 euros\nCagnotte totale : 8.50 euros\n"
                            "Volume utilise : 19.00 litres\nCharge Actuelle: 11.00 kg\n" +
                            MENU + REINITIALISE + MENU + recapVide("5.00") + MENU +
                            paiementPanierVide("5.00"));
    EXPECT_EQ(e.erreurs, HORS_PANIER);
    EXPECT_EQ(e.fichiers.at("client.txt"), REGISTRE);
}

struct CasSansQuestion {
    const char* nom;
    std::string catalogue;
    std::string choix;
    std::string sortie; // between the two menus
    std::string erreurs;

    friend void PrintTo(const CasSansQuestion& cas, std::ostream* os) { *os << cas.nom; }
};

class PanierSansQuestion : public testing::TestWithParam<CasSansQuestion> {};

// Questions that could never be answered are not asked.
TEST_P(PanierSansQuestion, RefuseOuSignaleEtRevientAuMenu) {
    const CasSansQuestion& cas = GetParam();
    // The 9 follows the choice at once: had the program asked for a reference, it would have taken
    // the 9 as the answer, and the second menu and checkout would not match.
    const Execution e = session(PREPARATION + cas.choix + "\n9\n0\n", REGISTRE, cas.catalogue);
    EXPECT_EQ(e.sortie, DEBUT + REGLAGES + MENU + cas.sortie + MENU + paiementPanierVide("5.00"));
    EXPECT_EQ(e.erreurs, cas.erreurs);
    EXPECT_EQ(e.statut, 0);
}

// Removal from an empty cart still prints the summary, a quantity change prints nothing on the
// output, and emptying succeeds without an error.
INSTANTIATE_TEST_SUITE_P(
    PanierVide, PanierSansQuestion,
    testing::Values(CasSansQuestion{"Suppression", CATALOGUE, "4", recapVide("5.00"),
                                    "\033[31mERREUR : Le panier est vide.\033[0m\n"},
                    CasSansQuestion{"Modification", CATALOGUE, "5", "",
                                    "\033[31mERREUR : Le panier est vide.\033[0m\n"},
                    CasSansQuestion{"Reinitialisation", CATALOGUE, "6", REINITIALISE, ""},
                    CasSansQuestion{"CatalogueVide", "", "3", "",
                                    "\033[31mERREUR : Aucun article dans le catalogue.\033[0m\n"}),
    nomDuCas<CasSansQuestion>);

TEST(Panier, PanierPleinRefuseUneLigneSansDemander) {
    std::string cent;
    for (int i = 0; i < 100; ++i) {
        // A line with 0 units takes a place in the cart but adds no price, credit, volume or load,
        // so 100 of them fill it while the totals and the 5.00 balance stay as in an empty cart.
        cent += "3\n30\n0\n";
    }
    // The 3 here is the 101st addition; refused before a reference is read, it leaves the 9 for
    // the menu.
    const Execution e = suiteDe(PREPARATION + cent, "3\n9\n0\n");
    EXPECT_EQ(e.sortie, MENU + paiementPanierVide("5.00"));
    EXPECT_EQ(e.erreurs, "\033[31mERREUR : Le panier est plein.\033[0m\n");
}

struct CasTropEleve {
    const char* nom;
    std::string registre;
    std::string preparation;
    // Input whose output is compared; what preparation prints is left out, which lets one case
    // place article 99 in the cart beforehand.
    std::string suite;
    std::string sortie;
    std::string cagnotte; // as saved, unchanged by the refused operation

    friend void PrintTo(const CasTropEleve& cas, std::ostream* os) { *os << cas.nom; }
};

class MontantTropEleve : public testing::TestWithParam<CasTropEleve> {};

// Article 99 costs 1e38: ten units, or a balance already near the float maximum, leave
// the float range. The operation is refused and changes nothing.
TEST_P(MontantTropEleve, EstRefuseEtNeChangeRien) {
    const CasTropEleve& cas = GetParam();
    const Execution e = suiteDe(cas.preparation, cas.suite + "9\n0\n", cas.registre,
                                CATALOGUE + "\t 99\t  1.00\t 1.00\t 1e38\n");
    // The empty-cart checkout text fits the three cases: two add no line, and the third keeps its
    // line at 0 units, so the totals are zero.
    EXPECT_EQ(e.sortie, cas.sortie + MENU + paiementPanierVide(cas.cagnotte));
    EXPECT_EQ(e.erreurs, "\033[31mERREUR : Montant trop élevé, opération refusée.\033[0m\n");
    EXPECT_EQ(e.fichiers.at("client.txt"), "1 " + cas.cagnotte + " 0\n");
}

// The nearest floats to 1e38 and 3.4e38, as "%.2f" prints them.
const std::string UN_E38 = "99999996802856924650656260769173209088.00";
// The register gives 3.4e38, but a float holds the nearest value it can and saving writes that in
// full, so an unchanged balance comes out as this longer number.
const std::string TROIS_E38 = "339999995214436424907732413799364296704.00";

// The float maximum is about 3.4028e38. Ten units cost 1e39, beyond it. One unit fits, but its
// credit of a tenth, 1e37, would bring 3.4e38 to 3.5e38. The last case starts from 0 units and
// asks for 10; choice 1 then shows the quantity still at 0.
INSTANTIATE_TEST_SUITE_P(
    Operation, MontantTropEleve,
    testing::Values(CasTropEleve{"PrixDeLigne", "1 5.00 0\n", PREPARATION, "3\n99\n10\n",
                                 INVITES_AJOUT, "5.00"},
                    CasTropEleve{"Cagnotte", "1 3.4e38 0\n", PREPARATION, "3\n99\n1\n",
                                 INVITES_AJOUT, TROIS_E38},
                    CasTropEleve{"Quantite", "1 5.00 0\n", PREPARATION + "3\n99\n0\n",
                                 "5\n99\n10\n1\n",
                                 INVITES_AJOUT + MENU + RECAP + "99\t 0\t 1.00\t 1.00\t " + UN_E38 +
                                     "\t 0.00\t 0.00\t 0.00\n"
                                     "Prix total à payer: 0.00 euros\n"
                                     "Cagnotte totale : 5.00 euros\n"
                                     "Volume utilise : 0.00 litres\nCharge Actuelle: 0.00 kg\n",
                                 "5.00"}),
    nomDuCas<CasTropEleve>);

} // namespace
