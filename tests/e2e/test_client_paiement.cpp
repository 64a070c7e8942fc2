// Checkout: totals, the verdicts in their order of precedence, the deduction question and the
// deduction from the kitty, and the register saved afterwards.

#include "session_client.h"

#include <gtest/gtest.h>

namespace {

using namespace client;

const std::string NON = "Payement non effectué.\n";
const std::string OUI = "Payement effectué.\n";
const std::string PLEIN = "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser "
                          "votre cagnotte car votre coffre est plein.\n";
// A suspended card (status 1) blocks payment only when the cart is over budget. Otherwise SUSPENDU
// is shown and the payment goes through, with the kitty left out of it.
const std::string SUSPENDU_HORS_BUDGET = "Vous ne pourrez pas payer. De plus vous ne pourrez "
                                         "pas utiliser votre cagnotte car votre carte est "
                                         "suspendu.\n";
const std::string SUSPENDU =
    "Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n";
// Chosen when the balance is below the overrun, as with 3.00 against 10.00 - 5.00 = 5.00. A
// balance equal to the overrun gets SUFFISANT instead.
const std::string PAS_ASSEZ = "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans "
                              "votre cagnotte pour la déduire et payer\n";
const std::string SUFFISANT = "Vous ne pourrez pas payer, mais vous avez suffisamment dans "
                              "votre cagnotte pour déduire le prix.\n";
const std::string DEDUIT = "\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n";
const std::string INSUFFISANTE = "\033[31mERREUR : Cagnotte insuffisante. Impossible de "
                                 "déduire la cagnotte.\033[0m\n ";
// The 5.00 is the overrun, total 10.00 minus budget 5.00, and not the budget itself; another
// budget would change this figure.
const std::string HORS_BUDGET_DE_5 = "Attention : Dépassement du budget autorisé de 5.00 euros.\n";

// What follows an unpaid verdict: the balance as loaded at the start of the session.
std::string annule(const std::string& cagnotte) {
    // Already starts with NON, so a case must not add it again. The argument is the opening
    // balance: 5.00 for a client who had 6.00 at checkout once the cart's credit was counted.
    return NON + "Les crédits de cagnotte de ce panier sont annulés ; la cagnotte revient à " +
           cagnotte + " euros.\n";
}

std::string reste(const std::string& cagnotte) {
    return "Il vous reste " + cagnotte + " euros dans votre cagnotte.\n";
}

// Checkout totals of the cart used here, one line 20 × 1: 10.00 €, 5 l, 1 kg.
std::string totaux(const std::string& budget = "") {
    // The conditional yields a std::string whichever branch is taken, which is what makes the +
    // with the literal before it valid. An empty budget drops the line, as expected when no budget
    // was set.
    return "Prix total à payer: 10.00 euros\n" +
           (budget.empty() ? "" : "Budget : " + budget + " euros\n") +
           "Volume utilise : 5.00 litres\nCharge Actuelle: 1.00 kg\n";
}

// Expected for status 0 once the volume and load limits hold; the suspended, status 2 and
// exceeded-limit cases leave it out.
std::string solde(const std::string& cagnotte) {
    return "Cagnotte totale : " + cagnotte + " euros\n";
}

struct CasPaiement {
    const char* nom;
    std::string registre; // client 1 alone; the cart line credits it with 1.00
    std::string reglages; // budget answer (and budget), boot volume, maximum load
    // Empty when the verdict comes without a question. Otherwise 1 or 0 answers the deduction
    // question, and amounts follow a 1.
    std::string paiement; // answers to the checkout
    std::string sortie;   // what the checkout prints
    std::string erreurs;
    // Opening balance if unpaid; if paid, that balance plus 1.00 less what was deducted, for
    // instance 7.00 + 1.00 - 6.00 = 2.00.
    std::string registreApres;

    // GoogleTest finds this friend by argument-dependent lookup and prints the case name in
    // failures; without it the parameter would be dumped as bytes.
    friend void PrintTo(const CasPaiement& cas, std::ostream* os) { *os << cas.nom; }
};

class Paiement : public testing::TestWithParam<CasPaiement> {};

TEST_P(Paiement, DonneLeVerdictPuisSauveLesSoldes) {
    const CasPaiement& cas = GetParam();
    // The first argument chooses client 1, answers the settings and adds one unit of article 20.
    // The expected text starts at the checkout totals, so what that setup prints is not part of
    // e.sortie.
    const Execution e =
        suiteDe("2\n1\n" + cas.reglages + "3\n20\n1\n", "9\n" + cas.paiement, cas.registre);
    // Paid or not, checkout ends the session: the goodbye follows directly, with no return to the
    // menu.
    EXPECT_EQ(e.sortie, cas.sortie + AU_REVOIR);
    EXPECT_EQ(e.erreurs, cas.erreurs);
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers.at("client.txt"), cas.registreApres);
    EXPECT_EQ(e.fichiers.at("articles.txt"), CATALOGUE);
}

const std::string SANS_BUDGET = "0\n100\n100\n";
// The 1 announces a budget, so one more number is read than after the 0 above. Limits of 100 l and
// 100 kg leave only the budget to fail.
const std::string BUDGET_5 = "1\n5\n100\n100\n";

// A budget of 10 for a total of 10.00 passes, so the limit is inclusive. Boot volume 4 for 5 l
// gives 1.00 over, load 0.5 for 1 kg gives 0.50 over, and when both fail the load comes first.
// Over budget, a deduction must cover at least the overrun, and asking 9 from 8.00 leads to a new
// prompt. Without an overrun there is no minimum, and a refused 7 from 6.00 is not asked again:
// payment goes through and 6.00 is kept.
INSTANTIATE_TEST_SUITE_P(
    Lignes, Paiement,
    testing::Values(
        CasPaiement{"VolumeDepasse", "1 5.00 0\n", "0\n4\n100\n", "",
                    totaux() + "Attention : Dépassement du volume autorisé de 1.00 litres.\n" +
                        PLEIN + annule("5.00"),
                    "", "1 5.00 0\n"},
        CasPaiement{"VolumeEtChargeDepasses", "1 5.00 0\n", "0\n4\n0.5\n", "",
                    totaux() + "Attention : Dépassement de la charge autorisée de 0.50 kg.\n" +
                        "Dépassement du volume autorisé de 1.00 litres.\n" + PLEIN + annule("5.00"),
                    "", "1 5.00 0\n"},
        CasPaiement{"ChargeDepassee", "1 5.00 0\n", "0\n100\n0.5\n", "",
                    totaux() + "Attention : Dépassement de la charge autorisée de 0.50 kg.\n" +
                        PLEIN + annule("5.00"),
                    "", "1 5.00 0\n"},
        CasPaiement{"SuspenduHorsBudget", "1 8.00 1\n", BUDGET_5, "",
                    totaux("5.00") + HORS_BUDGET_DE_5 + SUSPENDU_HORS_BUDGET + annule("8.00"), "",
                    "1 8.00 1\n"},
        CasPaiement{"SuspenduBudgetAtteint", "1 8.00 1\n", "1\n10\n100\n100\n", "",
                    totaux("10.00") + SUSPENDU + OUI, "", "1 9.00 1\n"},
        CasPaiement{"SuspenduSansBudget", "1 8.00 1\n", SANS_BUDGET, "", totaux() + SUSPENDU + OUI,
                    "", "1 9.00 1\n"},
        CasPaiement{"CagnotteTropPetite", "1 2.00 0\n", BUDGET_5, "",
                    totaux("5.00") + solde("3.00") + HORS_BUDGET_DE_5 + PAS_ASSEZ + annule("2.00"),
                    "", "1 2.00 0\n"},
        CasPaiement{"DeductionDeToutLeSolde", "1 4.00 0\n", BUDGET_5, "1\n5\n",
                    totaux("5.00") + solde("5.00") + HORS_BUDGET_DE_5 + SUFFISANT +
                        QUESTION_DEDUCTION + INVITE_MONTANT + DEDUIT + reste("0.00") + OUI,
                    "", "1 0.00 0\n"},
        // -1 is refused by the reader, 4 by the minimum; 6 is enough.
        CasPaiement{"DeductionSousLeMinimum", "1 7.00 0\n", BUDGET_5, "1\n-1\n4\n6\n",
                    totaux("5.00") + solde("8.00") + HORS_BUDGET_DE_5 + SUFFISANT +
                        QUESTION_DEDUCTION + INVITE_MONTANT +
                        "Montant minimum à déduire pour payer : 5.00\n" + INVITE_MONTANT + DEDUIT +
                        reste("2.00") + OUI,
                    "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) "
                    ":\033[0m \033[31mERREUR : Vous devez déduire suffisamment pour payer "
                    "l'intégralité du montant dû.\033[0m\n",
                    "1 2.00 0\n"},
        CasPaiement{"DeductionRefusee", "1 7.00 0\n", BUDGET_5, "0\n",
                    totaux("5.00") + solde("8.00") + HORS_BUDGET_DE_5 + SUFFISANT +
                        QUESTION_DEDUCTION + annule("7.00"),
                    "", "1 7.00 0\n"},
        // Above the balance: refused, and the amount is asked again until one is deducted.
        CasPaiement{"DeductionAuDelaDuSolde", "1 7.00 0\n", BUDGET_5, "1\n9\n6\n",
                    totaux("5.00") + solde("8.00") + HORS_BUDGET_DE_5 + SUFFISANT +
                        QUESTION_DEDUCTION + INVITE_MONTANT + INVITE_MONTANT + DEDUIT +
                        reste("2.00") + OUI,
                    INSUFFISANTE, "1 2.00 0\n"},
        CasPaiement{"DeductionLibre", "1 5.00 0\n", SANS_BUDGET, "1\n2.5\n",
                    totaux() + solde("6.00") + QUESTION_DEDUCTION + INVITE_MONTANT + DEDUIT +
                        reste("3.50") + OUI,
                    "", "1 3.50 0\n"},
        CasPaiement{"DeductionLibreAuDelaDuSolde", "1 5.00 0\n", SANS_BUDGET, "1\n7\n",
                    totaux() + solde("6.00") + QUESTION_DEDUCTION + INVITE_MONTANT + OUI,
                    INSUFFISANTE, "1 6.00 0\n"},
        CasPaiement{"QuestionRefusee", "1 5.00 0\n", SANS_BUDGET, "2\nabc\n0\n",
                    totaux() + solde("6.00") + QUESTION_DEDUCTION + OUI,
                    "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m "
                    "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ",
                    "1 6.00 0\n"},
        CasPaiement{"BudgetAtteint", "1 5.00 0\n", "1\n10\n100\n100\n", "0\n",
                    totaux("10.00") + solde("6.00") + QUESTION_DEDUCTION + OUI, "", "1 6.00 0\n"},
        // Any other status goes through the same verdicts, without the balance line.
        CasPaiement{"EtatDeux", "1 5.00 2\n", SANS_BUDGET, "1\n6\n",
                    totaux() + QUESTION_DEDUCTION + INVITE_MONTANT + DEDUIT + reste("0.00") + OUI,
                    "", "1 0.00 2\n"}),
    nomDuCas<CasPaiement>);

} // namespace
