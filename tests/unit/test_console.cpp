// The scanners behave like one scanf directive; the console readers refuse and re-read.

#include "console/console.h"
#include "core_logic/client.h"
#include "support/entree.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// A read-only stream over texte, closed at the end of the test.
class Flux {
  public:
    explicit Flux(std::string texte) : texte_(std::move(texte)) {
        flux_ = ::fmemopen(texte_.data(), texte_.size(), "r");
    }
    ~Flux() { std::fclose(flux_); }
    Flux(const Flux&) = delete;
    Flux& operator=(const Flux&) = delete;
    [[nodiscard]] std::FILE* get() const { return flux_; }
    // What the scanner left unread.
    [[nodiscard]] std::string reste() const {
        std::string r;
        for (int c = std::fgetc(flux_); c != EOF; c = std::fgetc(flux_)) {
            r.push_back(static_cast<char>(c));
        }
        return r;
    }

  private:
    std::string texte_;
    std::FILE* flux_ = nullptr;
};

struct CasEntier {
    const char* texte;
    Lecture attendu;
    int valeur;
    const char* reste;
};

void PrintTo(const CasEntier& cas, std::ostream* os) {
    *os << testing::PrintToString(cas.texte);
}

class LireEntier : public testing::TestWithParam<CasEntier> {};

TEST_P(LireEntier, ConsommeCommeScanf) {
    const CasEntier& cas = GetParam();
    const Flux flux(cas.texte);
    int valeur = -99;
    EXPECT_EQ(lireEntier(flux.get(), &valeur), cas.attendu);
    EXPECT_EQ(valeur, cas.valeur);
    EXPECT_EQ(flux.reste(), cas.reste);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LireEntier,
    testing::Values(CasEntier{"12abc\n", Lecture::Ok, 12, "abc\n"},
                    CasEntier{" \n\t-7 8", Lecture::Ok, -7, " 8"},
                    CasEntier{"+5", Lecture::Ok, 5, ""},
                    CasEntier{"2147483647 ", Lecture::Ok, 2147483647, " "},
                    CasEntier{"-2147483648", Lecture::Ok, -2147483647 - 1, ""},
                    CasEntier{"2147483648\n", Lecture::Invalide, -99, "\n"},
                    CasEntier{"99999999999999999999999x", Lecture::Invalide, -99, "x"},
                    CasEntier{"x1", Lecture::Invalide, -99, "x1"},
                    CasEntier{"-x", Lecture::Invalide, -99, "x"},
                    CasEntier{"2.5", Lecture::Ok, 2, ".5"}, CasEntier{"", Lecture::Fin, -99, ""},
                    CasEntier{" \n \n", Lecture::Fin, -99, ""}));

struct CasReel {
    const char* texte;
    Lecture attendu;
    double valeur; // compared with the float read; NAN for not-a-number
    const char* reste;
};

void PrintTo(const CasReel& cas, std::ostream* os) {
    *os << testing::PrintToString(cas.texte);
}

class LireReel : public testing::TestWithParam<CasReel> {};

TEST_P(LireReel, ConsommeCommeScanfEtArronditUneFois) {
    const CasReel& cas = GetParam();
    const Flux flux(cas.texte);
    float valeur = -99.0F;
    EXPECT_EQ(lireReel(flux.get(), &valeur), cas.attendu);
    if (std::isnan(cas.valeur)) {
        EXPECT_TRUE(std::isnan(valeur));
    } else {
        EXPECT_EQ(valeur, static_cast<float>(cas.valeur));
    }
    EXPECT_EQ(flux.reste(), cas.reste);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LireReel,
    testing::Values(
        CasReel{"2.5kg", Lecture::Ok, 2.5, "kg"}, CasReel{"0.1\n", Lecture::Ok, 0.1, "\n"},
        CasReel{"  -0.5", Lecture::Ok, -0.5, ""}, CasReel{".5.", Lecture::Ok, 0.5, "."},
        CasReel{"5.", Lecture::Ok, 5.0, ""}, CasReel{"1e3x", Lecture::Ok, 1000.0, "x"},
        CasReel{"1E-1", Lecture::Ok, 0.1, ""}, CasReel{"0x10", Lecture::Ok, 16.0, ""},
        CasReel{"0x1p4 ", Lecture::Ok, 16.0, " "}, CasReel{"1e999", Lecture::Ok, HUGE_VAL, ""},
        CasReel{"-INF", Lecture::Ok, -HUGE_VAL, ""},
        CasReel{"infinity!", Lecture::Ok, HUGE_VAL, "!"}, CasReel{"nan", Lecture::Ok, NAN, ""},
        CasReel{"1ex", Lecture::Invalide, -99.0, "x"},
        CasReel{"0xg", Lecture::Invalide, -99.0, "g"}, CasReel{".", Lecture::Invalide, -99.0, ""},
        CasReel{"-", Lecture::Invalide, -99.0, ""}, CasReel{"abc", Lecture::Invalide, -99.0, "abc"},
        CasReel{"\n\n", Lecture::Fin, -99.0, ""}));

TEST(LireReelDouble, GardeLaDoublePrecision) {
    const Flux flux("0.1");
    double valeur = 0.0;
    ASSERT_EQ(lireReelDouble(flux.get(), &valeur), Lecture::Ok);
    EXPECT_EQ(valeur, 0.1);
}

TEST(LireMot, LitUnMotDeToutesLongueurs) {
    const std::string long_(5000, 'a');
    const Flux flux("\n  " + long_ + " suite");
    std::string mot;
    ASSERT_EQ(lireMot(flux.get(), &mot), Lecture::Ok);
    EXPECT_EQ(mot, long_);
    EXPECT_EQ(flux.reste(), " suite");
    const Flux vide("  \n");
    EXPECT_EQ(lireMot(vide.get(), &mot), Lecture::Fin);
}

// Standard input replaced by a file holding texte for the rest of the test.
class Console : public testing::Test {
  protected:
    void entree(const std::string& texte) {
        texte_ = texte;
        remplacerEntree(repertoire_, texte);
    }
    // What the reads have left of the input.
    [[nodiscard]] std::string resteEntree() const {
        return texte_.substr(static_cast<std::size_t>(positionEntreeStandard()));
    }
    RepertoireTemporaire repertoire_;
    std::string texte_;
};

const std::string refusEntier =
    "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ";
const std::string refusReel =
    "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ";

TEST_F(Console, VerifIntRefusePuisJetteLaSuiteDeLaLigneAcceptee) {
    entree("-1\nabc\n99999999999\n12abc def\nsuite");
    int valeur = -5;
    testing::internal::CaptureStderr();
    verifInt(&valeur);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), refusEntier + refusEntier + refusEntier);
    EXPECT_EQ(valeur, 12);
    EXPECT_EQ(resteEntree(), "suite");
}

TEST_F(Console, VerifIntAccepteZero) {
    entree("0\n");
    int valeur = -5;
    verifInt(&valeur);
    EXPECT_EQ(valeur, 0);
}

TEST_F(Console, VerifFloatRefuseNegatifEtNonFiniEtLaisseLaSuite) {
    entree("-0.5\nnan\ninf\n1e999\nx\n2.5kg\n");
    float valeur = -5.0F;
    testing::internal::CaptureStderr();
    verifFloat(&valeur);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              refusReel + refusReel + refusReel + refusReel + refusReel);
    EXPECT_EQ(valeur, 2.5F);
    EXPECT_EQ(resteEntree(), "kg\n");
}

TEST_F(Console, ChaqueLectureFinitParFinEntreeEnFinDEntree) {
    int entier = 0;
    float reel = 0.0F;
    entree("");
    EXPECT_THROW(verifInt(&entier), FinEntree);
    entree("5"); // accepted, but the line never ends
    EXPECT_THROW(verifInt(&entier), FinEntree);
    entree("-3\n");
    testing::internal::CaptureStderr();
    EXPECT_THROW(verifFloat(&reel), FinEntree);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), refusReel);
    entree("  \n");
    EXPECT_THROW((void)saisirMot(), FinEntree);
    entree("");
    EXPECT_THROW((void)saisirLigne(), FinEntree);
    entree("sans fin");
    EXPECT_THROW(viderLigne(), FinEntree);
}

// Typed amounts take a comma for the decimal point, one per number; the data files do not.
TEST_F(Console, ReelsTapesAvecUneVirguleSontDecimaux) {
    entree("12,50\n12,5,3\n0,125 ,5\n");
    float reel = 0.0F;
    ASSERT_TRUE(saisirReel(&reel));
    EXPECT_EQ(reel, 12.5F);
    ASSERT_TRUE(saisirReel(&reel));
    EXPECT_EQ(reel, 12.5F);
    EXPECT_EQ(resteEntree(), ",3\n0,125 ,5\n");
    double double_ = 0.0;
    ASSERT_TRUE(saisirReelDouble(&double_)); // ",3"
    EXPECT_EQ(double_, 0.3);
    ASSERT_TRUE(saisirReelDouble(&double_));
    EXPECT_EQ(double_, 0.125);
    ASSERT_TRUE(saisirReel(&reel));
    EXPECT_EQ(reel, 0.5F);

    entree("2,5kg\n");
    verifFloat(&reel);
    EXPECT_EQ(reel, 2.5F);
    EXPECT_EQ(resteEntree(), "kg\n");

    const Flux fichier("12,5\n");
    EXPECT_EQ(lireReel(fichier.get(), &reel), Lecture::Ok);
    EXPECT_EQ(reel, 12.0F);
    EXPECT_EQ(fichier.reste(), ",5\n");
}

TEST_F(Console, SaisirLignePrendUneLigneSansSonSautDeLigne) {
    entree("mot de passe\nsuite\nderniere");
    EXPECT_EQ(saisirLigne(), "mot de passe");
    EXPECT_EQ(saisirLigne(), "suite");
    EXPECT_EQ(saisirLigne(), "derniere");
    entree("\n");
    EXPECT_EQ(saisirLigne(), "");
}

} // namespace

namespace {

// afficher takes a shortcut for the conversions of the messages; what it writes must be
// exactly what printf writes, digit for digit, for every float a session can print.
TEST(Afficher, EcritExactementCeQuEcritPrintf) {
    std::vector<float> valeurs = {0.0F,     -0.0F,     0.005F,     0.015F,      0.125F,
                                  0.375F,   1.005F,    2.675F,     -0.004F,     -1.255F,
                                  12.345F,  1e-45F,    1e-38F,     3e37F,       FLT_MAX,
                                  -FLT_MAX, HUGE_VALF, -HUGE_VALF, 16777216.0F, 123456.789F};
    for (int k = -64; k <= 64; ++k) {
        valeurs.push_back(static_cast<float>(k) / 8.0F); // exact ties at the third decimal
    }
    std::mt19937 aleatoire(20261222);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<float> courant(-2000.0F, 2000.0F);
    while (valeurs.size() < 100000) {
        const std::uint32_t motif = bits(aleatoire);
        float v = 0.0F;
        std::memcpy(&v, &motif, sizeof v);
        valeurs.push_back(std::isnan(v) ? courant(aleatoire) : v);
        valeurs.push_back(courant(aleatoire));
    }

    std::string attendu;
    char tampon[400];
    testing::internal::CaptureStdout();
    for (const float v : valeurs) {
        afficher("%.2f|", static_cast<double>(v));
        std::snprintf(tampon, sizeof tampon, "%.2f|", static_cast<double>(v));
        attendu += tampon;
    }
    std::uniform_real_distribution<double> large(-1e6, 1e6);
    for (int i = 0; i < 20000; ++i) {
        const double v = large(aleatoire);
        afficher("%.2f|", v);
        std::snprintf(tampon, sizeof tampon, "%.2f|", v);
        attendu += tampon;
    }
    afficher("%d %d %d%%%s;\n", INT_MIN, INT_MAX, 0, "mot");
    attendu += "-2147483648 2147483647 0%mot;\n";
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), attendu);
}

} // namespace
