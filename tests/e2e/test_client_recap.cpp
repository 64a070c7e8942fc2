// Cart summary: rows, totals, balance, and the limit warnings built after every line.

#include "session_client.h"

#include <gtest/gtest.h>

namespace {

using namespace client;

const std::string CHARGE = "Dépassement de la charge autorisée de ";
const std::string VOLUME = "Dépassement du volume autorisé de ";
const std::string BUDGET = "Dépassement du budget autorisé de ";

struct CasRecap {
    const char* nom;
    std::string preparation; // the session up to the menu that asks for the summary
    std::string recap;       // what choice 1 then prints

    friend void PrintTo(const CasRecap& cas, std::ostream* os) { *os << cas.nom; }
};

class Recapitulatif : public testing::TestWithParam<CasRecap> {};

TEST_P(Recapitulatif, MontreLignesTotauxEtAvertissementsDansLOrdre) {
    const CasRecap& cas = GetParam();
    const Execution e = suiteDe(cas.preparation, "1\n");
    EXPECT_EQ(e.sortie, RECAP + cas.recap + MENU);
    EXPECT_EQ(e.erreurs, FIN_ENTREE);
}

INSTANTIATE_TEST_SUITE_P(
    Alertes, Recapitulatif,
    testing::Values(
        // Running weights 12 and 13 against 10 kg; no budget, so no budget warning.
        CasRecap{"ChargeApresChaqueLigne", "2\n1\n0\n100\n10\n3\n10\n3\n3\n30\n2\n",
                 "10\t 3\t 4.00\t 2.00\t 2.50\t 12.00\t 6.00\t 7.50\n"
                 "30\t 2\t 0.50\t 0.25\t 1.25\t 1.00\t 0.50\t 2.50\n"
                 "Prix total à payer: 10.00 euros\nCagnotte totale : 6.00 euros\n"
                 "Volume utilise : 6.50 litres\nCharge Actuelle: 13.00 kg\nAttention : \n" +
                     CHARGE + "2.00 kg.\n" + CHARGE + "3.00 kg.\n"},
        // Totals equal to the budget, the volume and the load: no breach.
        CasRecap{"EgaliteSansDepassement", "2\n1\n1\n7.5\n6\n12\n3\n10\n3\n",
                 "10\t 3\t 4.00\t 2.00\t 2.50\t 12.00\t 6.00\t 7.50\n"
                 "Prix total à payer: 7.50 euros\nCagnotte totale : 5.75 euros\n"
                 "Volume utilise : 6.00 litres\nCharge Actuelle: 12.00 kg\n"},
        // Load before volume within a line, cart order between lines.
        CasRecap{"ChargePuisVolume", "2\n1\n0\n4\n3\n3\n20\n1\n3\n10\n1\n",
                 "20\t 1\t 1.00\t 5.00\t 10.00\t 1.00\t 5.00\t 10.00\n"
                 "10\t 1\t 4.00\t 2.00\t 2.50\t 4.00\t 2.00\t 2.50\n"
                 "Prix total à payer: 12.50 euros\nCagnotte totale : 6.25 euros\n"
                 "Volume utilise : 7.00 litres\nCharge Actuelle: 5.00 kg\nAttention : \n" +
                     VOLUME + "1.00 litres.\n" + CHARGE + "2.00 kg.\n" + VOLUME + "3.00 litres.\n"},
        CasRecap{"BudgetEnDernier", "2\n1\n1\n1\n0\n0\n3\n30\n2\n",
                 "30\t 2\t 0.50\t 0.25\t 1.25\t 1.00\t 0.50\t 2.50\n"
                 "Prix total à payer: 2.50 euros\nCagnotte totale : 5.25 euros\n"
                 "Volume utilise : 0.50 litres\nCharge Actuelle: 1.00 kg\nAttention : \n" +
                     CHARGE + "1.00 kg.\n" + VOLUME + "0.50 litres.\n" + BUDGET + "1.50 euros.\n"},
        // 146 bytes after line 1; the 54-byte load warning of line 2 would pass 199 and is
        // dropped, and so are the volume one (it would just fit) and the budget one.
        CasRecap{"AlerteQuiNeTientPlus", "2\n1\n1\n1\n0\n0\n3\n30\n2\n3\n10\n30000\n",
                 "30\t 2\t 0.50\t 0.25\t 1.25\t 1.00\t 0.50\t 2.50\n"
                 "10\t 30000\t 4.00\t 2.00\t 2.50\t 120000.00\t 60000.00\t 75000.00\n"
                 "Prix total à payer: 75002.50 euros\nCagnotte totale : 7505.25 euros\n"
                 "Volume utilise : 60000.50 litres\nCharge Actuelle: 120001.00 kg\n"
                 "Attention : \n" +
                     CHARGE + "1.00 kg.\n" + VOLUME + "0.50 litres.\n" + BUDGET + "1.50 euros.\n"},
        // A line of quantity 0 adds nothing but still warns of the total already exceeded.
        CasRecap{"QuantiteNulle", "2\n1\n0\n100\n0\n3\n10\n1\n3\n30\n0\n",
                 "10\t 1\t 4.00\t 2.00\t 2.50\t 4.00\t 2.00\t 2.50\n"
                 "30\t 0\t 0.50\t 0.25\t 1.25\t 0.00\t 0.00\t 0.00\n"
                 "Prix total à payer: 2.50 euros\nCagnotte totale : 5.25 euros\n"
                 "Volume utilise : 2.00 litres\nCharge Actuelle: 4.00 kg\nAttention : \n" +
                     CHARGE + "4.00 kg.\n" + CHARGE + "4.00 kg.\n"},
        // A suspended kitty is credited and shown like an active one.
        CasRecap{"CagnotteSuspendue", "2\n2\n0\n100\n100\n3\n30\n2\n",
                 "30\t 2\t 0.50\t 0.25\t 1.25\t 1.00\t 0.50\t 2.50\n"
                 "Prix total à payer: 2.50 euros\nCagnotte totale : 8.25 euros\n"
                 "Volume utilise : 0.50 litres\nCharge Actuelle: 1.00 kg\n"}),
    nomDuCas<CasRecap>);

} // namespace
