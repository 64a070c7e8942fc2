// Manager table operations: the price restore of a removed promotion, and the result of an
// article addition.

#include "console/sortie.h"
#include "core_logic/responsable.h"
#include "support/capture.h"
#include "support/cas.h"
#include "support/entree.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unistd.h>

namespace {

// `reduit` is the price passed in and `attendu` the exact float expected back; `nom` labels the
// case.
struct CasPrix {
    const char* nom;
    int pourcentage;
    float reduit;
    float attendu;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `CasPrix`; otherwise a failure would dump the raw bytes of the struct.
void PrintTo(const CasPrix& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class RetrouvePrix : public testing::TestWithParam<CasPrix> {};

TEST_P(RetrouvePrix, AfficheLePourcentageEtRendLePrixDAvant) {
    Capture sortie(STDOUT_FILENO);
    const float prix = retrouvePrix(GetParam().pourcentage, GetParam().reduit);
    (void)viderSortie();
    EXPECT_EQ(sortie.fin(), "BLABLA" + std::to_string(GetParam().pourcentage));
    // Exact equality matters: EXPECT_FLOAT_EQ tolerates 4 ULPs and would accept 1.49253738 for
    // 1.49253726, one ULP apart.
    EXPECT_EQ(prix, GetParam().attendu);
}

// Where dividing gives no usable float, the reduced price is expected back unchanged: 100 % makes
// the divisor 0, and 3e38 / 0.01 = 3e40 exceeds the float maximum of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cas, RetrouvePrix,
    testing::Values(
        // 7 / 0.88: the whole percentage of a 12.5 % promotion does not give 8 back.
        CasPrix{"PourcentageEntier", 12, 7.0F, 7.9545455F},
        // Divided in double, then rounded: in float the quotient would be 1.49253738.
        CasPrix{"DivisionEnDouble", 33, 1.0F, 1.49253726F}, CasPrix{"Zero", 0, 2.5F, 2.5F},
        CasPrix{"CentPourCentANul", 100, 0.0F, 0.0F},
        CasPrix{"CentPourCentPrixModifie", 100, 4.0F, 4.0F},
        CasPrix{"HorsDesFlottants", 99, 3e38F, 3e38F}),
    nomDuCas<CasPrix>);

// Two filled rows plus a zeroed spare at index 2, where the next article goes.
struct Catalogue {
    int refs[3] = {101, 102, 0};
    float poids[3] = {1.0F, 2.0F, 0.0F};
    float volumes[3] = {1.5F, 2.5F, 0.0F};
    float prix[3] = {0.9F, 2.4F, 0.0F};
    int nbArticles = 2;
};

TEST(AjouterArticle, AjouteTantQuIlYADeLaPlace) {
    const RepertoireTemporaire dossier;
    // Answers are read in the order ref, weight, volume, price. The decimals are exact in binary,
    // so the float comparisons below can be strict.
    remplacerEntree(dossier, "103\n0.5\n1.25\n4\n");
    Catalogue c;
    Capture sortie(STDOUT_FILENO);
    EXPECT_EQ(ajouterArticle(c.refs, c.poids, c.volumes, c.prix, &c.nbArticles, 3), 0);
    (void)viderSortie();
    (void)sortie.fin();
    EXPECT_EQ(c.nbArticles, 3);
    EXPECT_EQ(c.refs[2], 103);
    EXPECT_EQ(c.poids[2], 0.5F);
    EXPECT_EQ(c.volumes[2], 1.25F);
    EXPECT_EQ(c.prix[2], 4.0F);
}

TEST(AjouterArticle, RefuseUneTablePleineApresLesQuestions) {
    const RepertoireTemporaire dossier;
    remplacerEntree(dossier, "103\n0.5\n1.25\n4\n");
    Catalogue c;
    Capture sortie(STDOUT_FILENO);
    Capture erreurs(STDERR_FILENO);
    // The capacity passed is 2 although the arrays hold 3, so a wrongful write at index 2 stays in
    // bounds and shows in the checks below.
    EXPECT_EQ(ajouterArticle(c.refs, c.poids, c.volumes, c.prix, &c.nbArticles, 2), -2);
    (void)viderSortie();
    EXPECT_EQ(erreurs.fin(), "Tableau plein !");
    // All four prompts are expected, which shows that the refusal comes only after the questions.
    EXPECT_EQ(sortie.fin(),
              "Entrez la ref du nouveau produit : Entrez le poids du nouveau produit : Entrez "
              "le volume du nouveau produit : Entrez le prix du nouveau produit : ");
    EXPECT_EQ(c.nbArticles, 2);
    EXPECT_EQ(c.refs[2], 0);
    EXPECT_EQ(c.prix[2], 0.0F);
}

} // namespace
