// Cart arithmetic seen in isolation: the kitty's single rounding, the line removal, and
// the limit-warning text with its 199-byte limit.

#include "core_logic/client.h"
#include "core_logic/tables.h"
#include "support/cas.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Credit 4 × 2.50, change to 1 unit, remove the line: each step one fused multiply-add.
float exempleCagnotte(float depart) {
    // The amounts cancel on paper: 10.00 credited, then 7.50 and 2.50 taken back. From 5 the
    // balance goes to 6, 5.25 and 5 again.
    float cagnotte = depart;
    EXPECT_TRUE(ajuster_cagnotte(cagnotte, TAUX_CAGNOTTE, 2.5F * 4.0F, &cagnotte));
    EXPECT_TRUE(ajuster_cagnotte(cagnotte, -TAUX_CAGNOTTE, (4.0F - 1.0F) * 2.5F, &cagnotte));
    EXPECT_TRUE(ajuster_cagnotte(cagnotte, -TAUX_CAGNOTTE, 2.5F * 1.0F, &cagnotte));
    return cagnotte;
}

TEST(Cagnotte, CreditEtRepriseArrondisUneFoisEnDoublePrecision) {
    // Near 5 a float is far too coarse to hold the tiny residue checked below, so the balance
    // comes back exactly.
    EXPECT_EQ(exempleCagnotte(5.0F), 5.0F);
    // 0.25 minus the double nearest to 0.1 × 2.5, exactly: a residue that two separately
    // rounded operations would have brought to 0.
    const float residu = exempleCagnotte(0.0F);
    EXPECT_LT(residu, 0.0F);
    EXPECT_FLOAT_EQ(residu, -1.3877788e-17F);
}

TEST(Cagnotte, RefuseUnResultatHorsDesFloatsEtLaisseLaCible) {
    const float infini = std::numeric_limits<float>::infinity();
    const float pasUnNombre = std::numeric_limits<float>::quiet_NaN();
    struct Cas {
        float cagnotte;
        double taux;
        float montant;
    };
    // FLT_MAX plus a tenth of itself still fits in a double but not in a float, so the range must
    // be checked on the float result, on both sides. An infinite or NaN amount is refused as well.
    for (const Cas cas :
         {Cas{FLT_MAX, TAUX_CAGNOTTE, FLT_MAX}, Cas{-FLT_MAX, -TAUX_CAGNOTTE, FLT_MAX},
          Cas{0.0F, TAUX_CAGNOTTE, infini}, Cas{0.0F, TAUX_CAGNOTTE, pasUnNombre}}) {
        // A marker value that must survive the refusal: the target is written only on success.
        float resultat = 7.0F;
        EXPECT_FALSE(ajuster_cagnotte(cas.cagnotte, cas.taux, cas.montant, &resultat));
        EXPECT_EQ(resultat, 7.0F);
    }
}

// Catalogue 10 (2.50 €), 20 (10 €), 30 (1.25 €) and client 1 at 5.75 €.
struct Donnees {
    // The braces zero the tables, so the slots past the three articles and the single client hold
    // 0. Weights are 1, 2 and 3 kg in catalogue order, and each article takes 1 litre.
    TableArticles articles{};
    TableClients clients{};
    Panier panier{};

    Donnees() {
        const int refs[] = {10, 20, 30};
        const float prix[] = {2.5F, 10.0F, 1.25F};
        for (int i = 0; i < 3; ++i) {
            articles.refs[i] = refs[i];
            articles.prix[i] = prix[i];
            articles.poids[i] = static_cast<float>(i + 1);
            articles.volumes[i] = 1.0F;
        }
        articles.nbArticles = 3;
        clients.numeros[0] = 1;
        clients.cagnottes[0] = 5.75F;
        clients.nbClients = 1;
    }

    // Appends in the given order without merging, so a reference listed twice gives two separate
    // lines.
    void lignes(std::initializer_list<std::pair<int, int>> contenu) {
        for (const auto& [ref, quantite] : contenu) {
            panier.refs[panier.nbLignes] = ref;
            panier.quantites[panier.nbLignes] = quantite;
            ++panier.nbLignes;
        }
    }

    // Forwards to supprimer_article with the counts and columns of this data set. The line count
    // is passed by address because a removal lowers it.
    void supprimer(int ref, int numClient) {
        supprimer_article(panier.refs, panier.quantites, &panier.nbLignes, ref, numClient,
                          clients.numeros, clients.nbClients, articles.refs, articles.prix,
                          clients.cagnottes);
    }
};

TEST(SupprimerArticle, RetireLaPremiereLigneDeLaReferenceEtReprendSonCredit) {
    Donnees d;
    // Reference 30 is present twice: only its first line goes, and the later lines move up in
    // order. Two units at 1.25 make 2.50, whose credit is 0.25, so the balance falls from 5.75 to
    // 5.50.
    d.lignes({{30, 2}, {20, 1}, {30, 4}});
    d.supprimer(30, 1);
    ASSERT_EQ(d.panier.nbLignes, 2);
    EXPECT_EQ(d.panier.refs[0], 20);
    EXPECT_EQ(d.panier.quantites[0], 1);
    EXPECT_EQ(d.panier.refs[1], 30);
    EXPECT_EQ(d.panier.quantites[1], 4);
    EXPECT_EQ(d.clients.cagnottes[0], 5.5F);
}

// The two lookups fail independently: an unknown client doesn't prevent the line from being
// removed, whereas a reference that is in the catalogue but not in the cart changes nothing.
TEST(SupprimerArticle, RechercheManqueeNeChangeNiSoldeNiAutreLigne) {
    Donnees d;
    d.lignes({{30, 2}, {20, 1}});
    d.supprimer(30, 99); // unknown client: the line goes, no balance moves
    EXPECT_EQ(d.panier.nbLignes, 1);
    EXPECT_EQ(d.clients.cagnottes[0], 5.75F);
    d.supprimer(10, 1); // not in the cart
    ASSERT_EQ(d.panier.nbLignes, 1);
    EXPECT_EQ(d.panier.refs[0], 20);
    EXPECT_EQ(d.clients.cagnottes[0], 5.75F);
}

// A warning of exactly n bytes.
std::string alerteDe(std::size_t n) {
    // n must be at least 1, since the line end counts as one of the bytes and n - 1 is unsigned.
    return std::string(n - 1, 'x') + "\n";
}

TEST(AjouterAlerte, GardeCeQuiTientEn199OctetsEtLacheToutDesLePremierRefus) {
    BilanPanier bilan{};
    std::string attendu;
    // Four warnings of 49 bytes make 196, which leaves room for exactly 3 more.
    for (int i = 0; i < 4; ++i) {
        ajouter_alerte(&bilan, alerteDe(49).c_str());
        attendu += alerteDe(49);
    }
    ajouter_alerte(&bilan, alerteDe(48).c_str()); // 196 + 48 > 199
    // Once a warning is dropped the later ones are dropped too, even where they fit, so the text
    // kept is an unbroken beginning of the sequence.
    ajouter_alerte(&bilan, alerteDe(3).c_str());  // would fit, but follows a dropped one
    EXPECT_EQ(std::string(bilan.texteAlertes), attendu);
}

// The limit is inclusive: 150 + 49 is exactly 199 and nothing is marked as lost. The terminating
// zero is not counted in it.
TEST(AjouterAlerte, UnTexteDeTout199OctetsEstGarde) {
    BilanPanier bilan{};
    ajouter_alerte(&bilan, alerteDe(150).c_str());
    ajouter_alerte(&bilan, alerteDe(49).c_str());
    EXPECT_EQ(std::strlen(bilan.texteAlertes), 199U);
    EXPECT_FALSE(bilan.alertesPerdues);
}

TEST(BilanPanier, AvertitApresChaqueLigneSelonLesTotauxCourants) {
    // 3 units of 3 kg, then 1 unit of 1 kg, against 10 kg: running weights 9, 10 and 11.
    Donnees d;
    d.lignes({{30, 3}, {10, 1}, {10, 1}});
    // The last three arguments are the volume, load and budget limits, in that order; a negative
    // budget means none. Reaching 10 kg exactly gives no warning, so only the third line warns,
    // for the 1 kg above the limit.
    const BilanPanier bilan =
        bilan_panier(d.panier.refs, d.panier.nbLignes, d.articles.refs, d.articles.poids,
                     d.articles.volumes, d.articles.prix, d.panier.quantites, 100.0F, 10.0F, -1.0F);
    EXPECT_EQ(bilan.poidsTotal, 11.0F);
    EXPECT_EQ(bilan.volumeTotal, 5.0F);
    EXPECT_EQ(bilan.prixTotal, 8.75F);
    EXPECT_STREQ(bilan.texteAlertes, "Dépassement de la charge autorisée de 1.00 kg.\n");
}

TEST(BilanPanier, SauteUneLigneDontLaReferenceNEstPasAuCatalogue) {
    Donnees d;
    // Reference 77 adds nothing to the totals. The two units of 20 weigh 4 kg against 0, take 2
    // litres against 1 and cost 20 against 15. The warnings come in the order load, volume,
    // budget.
    d.lignes({{77, 5}, {20, 2}});
    const BilanPanier bilan =
        bilan_panier(d.panier.refs, d.panier.nbLignes, d.articles.refs, d.articles.poids,
                     d.articles.volumes, d.articles.prix, d.panier.quantites, 1.0F, 0.0F, 15.0F);
    EXPECT_EQ(bilan.prixTotal, 20.0F);
    EXPECT_STREQ(bilan.texteAlertes, "Dépassement de la charge autorisée de 4.00 kg.\n"
                                     "Dépassement du volume autorisé de 1.00 litres.\n"
                                     "Dépassement du budget autorisé de 5.00 euros.\n");
}

} // namespace

namespace {

// A cart of 10 kg, 20 l and 30 € against the given limits, budget, status and balance.
struct CasVerdict {
    // A budget of -1 means no budget. A status of 1 marks a suspended client; 0 and 2 are treated
    // alike by these cases.
    const char* nom;
    float volumeMax;
    float chargeMax;
    float budget;
    int etat;
    float cagnotte;
    VerdictPaiement attendu;
};

void PrintTo(const CasVerdict& cas, std::ostream* os) {
    *os << cas.nom;
}

class Verdict : public testing::TestWithParam<CasVerdict> {};

TEST_P(Verdict, PremiereLigneQuiTientDansLOrdreDePriorite) {
    const CasVerdict& cas = GetParam();
    // The order of the arguments changes between the two groups: the totals are weight, volume,
    // price, but the limits start with the volume, then the load. All are floats, so a swap would
    // compile.
    EXPECT_EQ(verdict_paiement(10.0F, 20.0F, 30.0F, cas.volumeMax, cas.chargeMax, cas.budget,
                               cas.etat, cas.cagnotte),
              cas.attendu);
}

using enum VerdictPaiement;

// Volume is checked first, then load, then the status, then the budget, and a limit that is just
// reached is not exceeded. A suspended client stays so even with a balance of 100. With a budget
// of 25 the excess is 5: a balance of 4.99 falls short and 5.00 is enough. A budget of 0 counts as
// no budget, so 30 € with an empty balance still passes.
INSTANTIATE_TEST_SUITE_P(
    Lignes, Verdict,
    testing::Values(
        CasVerdict{"VolumeEtChargeDepasses", 19.0F, 9.0F, 5.0F, 1, 0.0F, VolumeDepasse},
        CasVerdict{"VolumeDepasse", 19.99F, 100.0F, -1.0F, 0, 0.0F, VolumeDepasse},
        CasVerdict{"ChargeDepassee", 20.0F, 9.99F, -1.0F, 1, 100.0F, ChargeDepassee},
        CasVerdict{"LimitesAtteintes", 20.0F, 10.0F, -1.0F, 0, 0.0F, DansLeBudget},
        CasVerdict{"SuspenduHorsBudget", 100.0F, 100.0F, 29.99F, 1, 100.0F, SuspenduHorsBudget},
        CasVerdict{"SuspenduBudgetAtteint", 100.0F, 100.0F, 30.0F, 1, 0.0F, Suspendu},
        CasVerdict{"SuspenduSansBudget", 100.0F, 100.0F, -1.0F, 1, 0.0F, Suspendu},
        CasVerdict{"CagnotteSousLExcedent", 100.0F, 100.0F, 25.0F, 0, 4.99F, CagnotteInsuffisante},
        CasVerdict{"CagnotteEgaleALExcedent", 100.0F, 100.0F, 25.0F, 0, 5.0F, CagnotteSuffisante},
        CasVerdict{"EtatDeuxCommeActif", 100.0F, 100.0F, 25.0F, 2, 4.0F, CagnotteInsuffisante},
        CasVerdict{"EtatDeuxSuffisant", 100.0F, 100.0F, 25.0F, 2, 6.0F, CagnotteSuffisante},
        CasVerdict{"BudgetAtteint", 100.0F, 100.0F, 30.0F, 0, 0.0F, DansLeBudget},
        CasVerdict{"SansBudget", 100.0F, 100.0F, -1.0F, 0, 0.0F, DansLeBudget},
        CasVerdict{"BudgetNul", 100.0F, 100.0F, 0.0F, 2, 0.0F, DansLeBudget}),
    nomDuCas<CasVerdict>);

} // namespace
