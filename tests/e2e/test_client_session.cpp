// Client session: loading, set-up dialogue, menu loop, save on quitting, and the ways the
// session ends without saving.

#include "session_client.h"

#include <gtest/gtest.h>

namespace {

using namespace client;

// Answers a number that is not in the register, such as 99; text that is not a number gets another
// message, the "entier positif" one of the NumeroClient case below. Like the other refusals here
// it ends in a space and no newline, so successive refusals run together in the error stream.
const std::string REFUS_CLIENT =
    "\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m ";
// Shared by the budget question of the set-up and the deduction question asked on quitting.
const std::string REFUS_OUI_NON =
    "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ";
const std::string REFUS_BUDGET =
    "\033[31mERREUR : Veuillez entrer un budget valide (nombre positif) :\033[0m ";
const std::string REFUS_CHOIX = "\033[31mERREUR : Veuillez entrer un choix valide :\033[0m ";

// After interface 2, the answers are: client 99 refused then 1, yes/no 2 refused then 1, budget
// 12.5 once the bad ones are used up, volume 0, load 0, choice 9, and 0 to decline the deduction.
// Zero is refused as a budget but accepted for the two limits.
TEST(SessionClient, ReglagesRefusentJusquAValideEtGardentLeBudget) {
    // "1x": the answer 1 is taken, the x is left for the budget read, which refuses it.
    // The budget is handed on as a float: not-a-number, infinity and 1e39 are refused too.
    const Execution e = session("2\n99\n1\n2\n1x\nnan\ninf\n1e39\n-3\n0\n12.5\n0\n0\n9\n0\n");
    // Refusals go to the error stream only, so each question appears once here however often it
    // was answered badly. The budget line shows that 12.5 was the value kept.
    EXPECT_EQ(e.sortie, DEBUT + REGLAGES_BUDGET + MENU +
                            "Prix total à payer: 0.00 euros\nBudget : 12.50 euros\n"
                            "Volume utilise : 0.00 litres\nCharge Actuelle: 0.00 kg\n"
                            "Cagnotte totale : 5.00 euros\n" +
                            QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR);
    std::string refusBudget;
    // Six refused budgets: the leftover x, nan, inf, 1e39, -3 and 0.
    for (int i = 0; i < 6; ++i) {
        refusBudget += REFUS_BUDGET;
    }
    EXPECT_EQ(e.erreurs, REFUS_CLIENT + REFUS_OUI_NON + refusBudget);
    EXPECT_EQ(e.statut, 0);
}

// The five refused choices are 7, 8, 10, -1 and abc. The second MENU in the expected output comes
// from choice 0 alone.
TEST(SessionClient, MenuRefuseLesMauvaisChoixSansSeReafficherEtZeroLeReaffiche) {
    const Execution e = session("2\n1\n0\n10\n10\n7\n8\n10\n-1\nabc\n0\n9\n0\n");
    EXPECT_EQ(e.sortie, DEBUT + REGLAGES + MENU + MENU + paiementPanierVide("5.00"));
    EXPECT_EQ(e.erreurs, REFUS_CHOIX + REFUS_CHOIX + REFUS_CHOIX + REFUS_CHOIX + REFUS_CHOIX);
    EXPECT_EQ(e.statut, 0);
    // Quitting rewrites the register as it stands; the catalogue is never written.
    EXPECT_EQ(e.fichiers.at("client.txt"), REGISTRE);
    EXPECT_EQ(e.fichiers.at("articles.txt"), CATALOGUE);
}

// Unlike a refused choice, a completed choice 2 is followed by the menu again.
TEST(SessionClient, ChoixDeuxListeLeCatalogue) {
    const Execution e = session("2\n1\n0\n10\n10\n2\n9\n0\n");
    EXPECT_EQ(e.sortie, DEBUT + REGLAGES + MENU +
                            "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n"
                            "\t 10\t  4.00\t  2.00\t  2.50\n\n"
                            "\t 20\t  1.00\t  5.00\t  10.00\n\n"
                            "\t 30\t  0.50\t  0.25\t  1.25\n\n" +
                            MENU + paiementPanierVide("5.00"));
    EXPECT_EQ(e.erreurs, "");
}

struct CasSansClient {
    const char* nom;
    bool registrePresent;
    // Written while loading, before the error that both cases share.
    const char* erreursDuChargement;

    friend void PrintTo(const CasSansClient& cas, std::ostream* os) { *os << cas.nom; }
};

class SessionSansClient : public testing::TestWithParam<CasSansClient> {};

TEST_P(SessionSansClient, FinitAvecLeStatutUnSansRienDemanderNiEcrire) {
    const CasSansClient& cas = GetParam();
    // The input would carry a whole session through to payment, so a program that went on without
    // a client would print more than DEBUT.
    Lancement scenario{.fichiers = {{"articles.txt", CATALOGUE}},
                       .entree = "2\n1\n0\n10\n10\n9\n0\n"};
    // When the flag is false the key stays out of the map, so the final comparison also requires
    // that the run did not create client.txt.
    if (cas.registrePresent) {
        scenario.fichiers["client.txt"] = "";
    }
    const Execution e = executer(scenario);
    EXPECT_EQ(e.sortie, DEBUT);
    EXPECT_EQ(e.erreurs, std::string(cas.erreursDuChargement) +
                             "\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, scenario.fichiers);
}

INSTANTIATE_TEST_SUITE_P(Registre, SessionSansClient,
                         testing::Values(CasSansClient{"Vide", true, ""},
                                         CasSansClient{"Absent", false,
                                                       "fopen: No such file or directory\n"}),
                         nomDuCas<CasSansClient>);

// Four of article 10 weigh 16.00 kg, take 8.00 litres and cost 10.00 euros, under both limits of
// 100, so no warning follows. The kitty shows 5.00 plus a tenth of the price, 6.00, while
// client.txt must keep its opening content.
TEST(SessionClient, FinDEntreeEnCoursLaisseLeRegistreIntact) {
    // The line credits the kitty in memory only: without choice 9 nothing is saved.
    const Execution e = session("2\n1\n0\n100\n100\n3\n10\n4\n");
    EXPECT_EQ(e.sortie, DEBUT + REGLAGES + MENU + INVITES_AJOUT + "Contenu du panier : 10 \n" +
                            RECAP +
                            "10\t 4\t 4.00\t 2.00\t 2.50\t 16.00\t 8.00\t 10.00\n"
                            "Prix total à payer: 10.00 euros\nCagnotte totale : 6.00 euros\n"
                            "Volume utilise : 8.00 litres\nCharge Actuelle: 16.00 kg\n" +
                            MENU);
    EXPECT_EQ(e.erreurs, FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), REGISTRE);
}

// A refused answer on the last line of input, without its newline, is refused as it would be
// with one: its message is written, whether the line is discarded before it or after, and
// the next read meets the end of input.
struct CasRefusEnFin {
    const char* nom;
    // Has no final newline; adding one would no longer test a refusal on an unfinished line.
    std::string entree;
    std::string sortie;
    // The refusal alone: the test appends the end-of-input message.
    std::string erreurs;

    friend void PrintTo(const CasRefusEnFin& cas, std::ostream* os) { *os << cas.nom; }
};

class RefusEnFinDEntree : public testing::TestWithParam<CasRefusEnFin> {};

TEST_P(RefusEnFinDEntree, MessageAvantOuApresLaLigneJetee) {
    const CasRefusEnFin& cas = GetParam();
    const Execution e = session(cas.entree);
    EXPECT_EQ(e.sortie, cas.sortie);
    EXPECT_EQ(e.erreurs, cas.erreurs + FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), REGISTRE);
}

// Each input stops at a different prompt, and the expected output ends with that prompt, printed
// once, because the refusal itself asks again.
INSTANTIATE_TEST_SUITE_P(
    Reglages, RefusEnFinDEntree,
    testing::Values(
        CasRefusEnFin{"NumeroClient", "2\nx", DEBUT + INVITE_CLIENT,
                      "\033[31mERREUR : Veuillez entrer une valeur valide (entier "
                      "positif) :\033[0m "},
        CasRefusEnFin{"OuiNon", "2\n1\n2", DEBUT + INVITE_CLIENT + QUESTION_BUDGET, REFUS_OUI_NON},
        CasRefusEnFin{"Budget", "2\n1\n1\n0",
                      DEBUT + INVITE_CLIENT + QUESTION_BUDGET + INVITE_BUDGET,
                      "\033[31mERREUR : Veuillez entrer un budget valide (nombre "
                      "positif) :\033[0m "},
        CasRefusEnFin{"Menu", "2\n1\n0\n10\n10\n7", DEBUT + REGLAGES + MENU,
                      "\033[31mERREUR : Veuillez entrer un choix valide :\033[0m "},
        CasRefusEnFin{"Deduction", "2\n1\n0\n10\n10\n9\n2",
                      DEBUT + REGLAGES + MENU +
                          "Prix total à payer: 0.00 euros\nVolume utilise : 0.00 litres\n"
                          "Charge Actuelle: 0.00 kg\nCagnotte totale : 5.00 euros\n" +
                          QUESTION_DEDUCTION,
                      REFUS_OUI_NON}),
    nomDuCas<CasRefusEnFin>);

} // namespace
