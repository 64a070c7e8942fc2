// Amounts, weights and volumes typed with a decimal comma, as French users type them; the
// data files keep the point.

#include "e2e/resp_commun.h"
#include "e2e/session_client.h"

#include <string>

namespace {

// Budget 12,50, boot volume 12,5 and, from the rest of the same line, maximum load ,3; a
// cart of three units of article 20 (3 kg, 15 l, 30 €) then shows each limit in its excess.
TEST(VirguleDecimale, BudgetVolumeEtChargeDuClient) {
    const Execution e = client::suiteDe("2\n1\n1\n12,50\n12,5,3\n3\n20\n3\n", "9\n");
    EXPECT_EQ(e.sortie, "Prix total à payer: 30.00 euros\nBudget : 12.50 euros\n"
                        "Volume utilise : 15.00 litres\nCharge Actuelle: 3.00 kg\n"
                        "Attention : Dépassement de la charge autorisée de 2.70 kg.\n"
                        "Dépassement du volume autorisé de 2.50 litres.\n"
                        "Dépassement du budget autorisé de 17.50 euros.\n"
                        "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre "
                        "cagnotte car votre coffre est plein.\nPayement non effectué.\n"
                        "Les crédits de cagnotte de ce panier sont annulés ; la cagnotte revient "
                        "à 5.00 euros.\n" +
                            client::AU_REVOIR);
    EXPECT_EQ(e.erreurs, "");
    EXPECT_EQ(e.statut, 0);
}

TEST(VirguleDecimale, MontantDeduitDeLaCagnotte) {
    const Execution e = client::suiteDe("2\n1\n0\n100\n100\n3\n20\n1\n", "9\n1\n2,5\n");
    EXPECT_EQ(e.sortie, "Prix total à payer: 10.00 euros\nVolume utilise : 5.00 litres\n"
                        "Charge Actuelle: 1.00 kg\nCagnotte totale : 6.00 euros\n" +
                            client::QUESTION_DEDUCTION + client::INVITE_MONTANT +
                            "\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n"
                            "Il vous reste 3.50 euros dans votre cagnotte.\n"
                            "Payement effectué.\n" +
                            client::AU_REVOIR);
    EXPECT_EQ(e.erreurs, "");
    EXPECT_EQ(e.fichiers.at("client.txt"), "1 3.50 0\n2 8.00 1\n3 0.00 0\n");
}

TEST(VirguleDecimale, PoidsVolumeEtPrixDUnNouvelArticleSauvesAvecUnPoint) {
    const Execution e = executer({.fichiers = resp::boutique(),
                                  .entree = resp::CONNEXION + "8\n105\n1,5\n0,25\n2,40\n14\n"});
    EXPECT_EQ(e.erreurs, resp::INVITE_MDP);
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers.at("articles.txt"), resp::ARTICLES + "\t 105\t  1.50\t 0.25\t 2.40\n");
}

} // namespace
