// NO_COLOR: with the variable set and not empty, messages lose their colour escapes and
// nothing else; unset or empty, the output keeps them.

#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// A client session with a red error (menu choice 7), a green success (emptying the cart)
// and a red error on the deduction question.
const Lancement client = {
    .fichiers = {{"articles.txt", "\t 10\t  1.00\t 1.00\t 2.00\n"}, {"client.txt", "1 5.00 0\n"}},
    .entree = "2\n1\n0\n10\n10\n7\n3\n10\n1\n6\n9\n2\n0\n",
};

std::string sansEchappements(const std::string& texte) {
    return std::regex_replace(texte, std::regex("\033\\[[0-9;]*m"), "");
}

TEST(Couleurs, NoColorRetireLesEchappementsEtRienDAutre) {
    const Execution enCouleur = executer(client);
    ASSERT_EQ(enCouleur.statut, 0);
    ASSERT_NE(enCouleur.erreurs.find("\033[31m"), std::string::npos);
    ASSERT_NE(enCouleur.sortie.find("\033[32m"), std::string::npos);

    Lancement sansCouleur = client;
    sansCouleur.environnement = {"NO_COLOR=1"};
    const Execution neutre = executer(sansCouleur);
    EXPECT_EQ(neutre.statut, 0);
    EXPECT_EQ(neutre.sortie, sansEchappements(enCouleur.sortie));
    EXPECT_EQ(neutre.erreurs, sansEchappements(enCouleur.erreurs));
    EXPECT_EQ(neutre.fichiers, enCouleur.fichiers);
    EXPECT_EQ(neutre.erreurs.find('\033'), std::string::npos);

    Lancement vide = client;
    vide.environnement = {"NO_COLOR="};
    const Execution parDefaut = executer(vide);
    EXPECT_EQ(parDefaut.sortie, enCouleur.sortie);
    EXPECT_EQ(parDefaut.erreurs, enCouleur.erreurs);
}

} // namespace
