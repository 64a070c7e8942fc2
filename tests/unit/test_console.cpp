// The scanners behave like one scanf directive; the console readers refuse and re-read.

#include "console/balayage.h"
#include "console/entree.h"
#include "console/sortie.h"
#include "core_logic/client.h"
#include "support/capture.h"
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
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A read-only stream over texte, closed at the end of the test.
class Flux {
  public:
    // fmemopen reads the bytes of texte_ in place, so the text is moved into the member first and
    // the stream opened on the member, not on the parameter.
    explicit Flux(std::string texte) : texte_(std::move(texte)) {
        flux_ = ::fmemopen(texte_.data(), texte_.size(), "r");
    }
    // Runs before texte_ is destroyed, so the stream is closed while its buffer still exists.
    ~Flux() { std::fclose(flux_); }
    // A copy would close the same stream a second time.
    Flux(const Flux&) = delete;
    Flux& operator=(const Flux&) = delete;
    [[nodiscard]] std::FILE* get() const { return flux_; }
    // What the scanner left unread.
    [[nodiscard]] std::string reste() const {
        // Reads through to the end of the stream, so a second call returns an empty string.
        std::string r;
        for (int c = std::fgetc(flux_); c != EOF; c = std::fgetc(flux_)) {
            r.push_back(static_cast<char>(c));
        }
        return r;
    }

  private:
    // The stream's buffer: it must stay unchanged and in place as long as flux_ is open.
    std::string texte_;
    std::FILE* flux_ = nullptr;
};

// One input with the result, the value and the unread rest expected. On a refusal or at the end of
// input valeur is -99, the value the test puts in beforehand, which proves that the scanner left
// the variable alone.
struct CasEntier {
    const char* texte;
    Lecture attendu;
    int valeur;
    const char* reste;
};

// GoogleTest calls this to show a case in its messages; the text appears quoted, with its line
// breaks and tabs escaped.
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

// The rest shows how far the scanner went. "2147483648" overflows, yet its digits are consumed to
// the last and just the newline is left. In "-x" the sign is consumed before the x is refused, so
// "x" remains, whereas "x1" fails on its first character and stays whole. The smallest int is
// written -2147483647 - 1 because 2147483648 does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Cas, LireEntier,
    testing::Values(CasEntier{"12abc\n", Lecture::Ok, 12, "abc\n"},
                    CasEntier{" \n\t-7 8", Lecture::Ok, -7, " 8"},
                    CasEntier{"+5", Lecture::Ok, 5, ""},
                    CasEntier{"2147483647 ", Lecture::Ok, 2147483647, " "},
                    CasEntier{"-2147483648", Lecture::Ok, -2147483647 - 1, ""},
                    CasEntier{"2147483648\n", Lecture::Invalide, -99, "\n"},
                    CasEntier{"-2147483649 ", Lecture::Invalide, -99, " "},
                    CasEntier{"99999999999999999999999x", Lecture::Invalide, -99, "x"},
                    CasEntier{"x1", Lecture::Invalide, -99, "x1"},
                    CasEntier{"-x", Lecture::Invalide, -99, "x"},
                    CasEntier{"2.5", Lecture::Ok, 2, ".5"}, CasEntier{"", Lecture::Fin, -99, ""},
                    CasEntier{" \n \n", Lecture::Fin, -99, ""}));

// The same idea for reals. valeur is a double converted to float in the test, so 0.1 stands for
// the float nearest to it.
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
    // A NaN differs from itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(cas.valeur)) {
        EXPECT_TRUE(std::isnan(valeur));
    } else {
        EXPECT_EQ(valeur, static_cast<float>(cas.valeur));
    }
    EXPECT_EQ(flux.reste(), cas.reste);
}

// As with scanf, a prefix that turns out wrong is lost: "1ex" consumes "1e" and leaves "x", "0xg"
// consumes "0x" and leaves "g". The scanner accepts infinities, NaN and "1e999", which overflows
// to infinity; refusing them is left to verifFloat, tested further down.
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
    // The first callback hands out the next character and the second puts one back; both get the
    // stream through etat.
    const Source source{
        [](void* etat) { return std::fgetc(static_cast<std::FILE*>(etat)); },
        [](void* etat, int c) { (void)std::ungetc(c, static_cast<std::FILE*>(etat)); }, flux.get()};
    ASSERT_EQ(lireReelDouble(source, false, &valeur), Lecture::Ok);
    // Fails if the value passes through a float on its way, since 0.1F widened to double is about
    // 0.1000000015.
    EXPECT_EQ(valeur, 0.1);
}

TEST(LireMot, LitUnMotDeToutesLongueurs) {
    // Long enough to show that the word is not cut at some small fixed size.
    const std::string long_(5000, 'a');
    const Flux flux("\n  " + long_ + " suite");
    std::string mot;
    ASSERT_EQ(lireMot(flux.get(), &mot), Lecture::Ok);
    EXPECT_EQ(mot, long_);
    EXPECT_EQ(flux.reste(), " suite");
    // Nothing but blanks before the end counts as the end of input, not as an empty word.
    const Flux vide("  \n");
    EXPECT_EQ(lireMot(vide.get(), &mot), Lecture::Fin);
}

// Standard input replaced by a file holding texte for the rest of the test.
class Console : public testing::Test {
  protected:
    // May be called several times in one test: each call replaces the input, and texte_ follows so
    // that resteEntree measures against the right text.
    void entree(const std::string& texte) {
        texte_ = texte;
        remplacerEntree(repertoire_, texte);
    }
    // What the reads have left of the input.
    [[nodiscard]] std::string resteEntree() const {
        // The position of standard input is used as an index into texte_, so the test sees what
        // the readers really consumed, not what they may have read ahead.
        return texte_.substr(static_cast<std::size_t>(positionEntreeStandard()));
    }
    RepertoireTemporaire repertoire_;
    std::string texte_;
};

// Compared byte for byte, colour codes and final space included; no newline follows the message.
const std::string refusEntier =
    "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ";
const std::string refusReel =
    "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ";

// The first three lines are refused (negative, not a number, too large for an int), one message
// for each. "12abc def" then gives 12, and the rest of that line is dropped with its newline,
// which leaves "suite".
TEST_F(Console, VerifIntRefusePuisJetteLaSuiteDeLaLigneAcceptee) {
    entree("-1\nabc\n99999999999\n12abc def\nsuite");
    int valeur = -5;
    Capture erreurs(STDERR_FILENO);
    verifInt(&valeur);
    EXPECT_EQ(erreurs.fin(), refusEntier + refusEntier + refusEntier);
    EXPECT_EQ(valeur, 12);
    EXPECT_EQ(resteEntree(), "suite");
}

TEST_F(Console, VerifIntAccepteZero) {
    entree("0\n");
    // Starts from a value other than 0, so that the check proves the variable was written.
    int valeur = -5;
    verifInt(&valeur);
    EXPECT_EQ(valeur, 0);
}

// The five refusals are for -0.5, nan, inf, 1e999 (read as infinity) and x. Unlike verifInt,
// verifFloat leaves what follows the accepted number: "kg\n" is still there for the next read.
TEST_F(Console, VerifFloatRefuseNegatifEtNonFiniEtLaisseLaSuite) {
    entree("-0.5\nnan\ninf\n1e999\nx\n2.5kg\n");
    float valeur = -5.0F;
    Capture erreurs(STDERR_FILENO);
    verifFloat(&valeur);
    EXPECT_EQ(erreurs.fin(), refusReel + refusReel + refusReel + refusReel + refusReel);
    EXPECT_EQ(valeur, 2.5F);
    EXPECT_EQ(resteEntree(), "kg\n");
}

// The readers loop until they get a valid value, so at the end of input an exception is their way
// out. "-3\n" checks that a refusal followed by the end gives one message and then FinEntree, not
// an endless loop.
TEST_F(Console, ChaqueLectureFinitParFinEntreeEnFinDEntree) {
    int entier = 0;
    float reel = 0.0F;
    entree("");
    EXPECT_THROW(verifInt(&entier), FinEntree);
    entree("-3\n");
    Capture erreurs(STDERR_FILENO);
    EXPECT_THROW(verifFloat(&reel), FinEntree);
    EXPECT_EQ(erreurs.fin(), refusReel);
    // saisirMot skips the blanks and the newline, then meets the end without a word.
    entree("  \n");
    EXPECT_THROW((void)saisirMot(), FinEntree);
    entree("");
    EXPECT_THROW((void)saisirLigne(), FinEntree);
}

// A last line without newline counts as a line: the value is taken, the discard stops at the
// end of input, and only the next read meets the end.
TEST_F(Console, UneDerniereLigneSansSautDeLigneCompteCommeUneLigne) {
    int entier = 0;
    entree("5");
    verifInt(&entier);
    EXPECT_EQ(entier, 5);
    EXPECT_EQ(resteEntree(), "");
    EXPECT_THROW(verifInt(&entier), FinEntree);
    entree("sans fin");
    viderLigne();
    EXPECT_EQ(resteEntree(), "");
    EXPECT_THROW((void)saisirMot(), FinEntree);
    entree("abc");
    Capture erreurs(STDERR_FILENO);
    EXPECT_THROW(verifInt(&entier), FinEntree); // refused, its line discarded, then the end
    EXPECT_EQ(erreurs.fin(), refusEntier);
}

// Typed amounts take a comma for the decimal point, one per number; the data files do not.
TEST_F(Console, ReelsTapesAvecUneVirguleSontDecimaux) {
    // In "12,5,3" the second comma cannot belong to the same number, so 12.5 is taken and ",3"
    // remains, which the next read takes as 0.3. The reads carry on across the newline.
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

    // lireReel, given a stream, stops at the comma: 12 is read and ",5\n" stays.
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
    // An empty line is a valid answer and returns "", unlike the end of input, which throws.
    entree("\n");
    EXPECT_EQ(saisirLigne(), "");
}

} // namespace

namespace {

// afficher takes a shortcut for the conversions of the messages; what it writes must be
// exactly what printf writes, digit for digit, for every float a session can print.
TEST(Afficher, EcritExactementCeQuEcritPrintf) {
    // A mix of signed zeros, decimals with no exact float, subnormals and the extremes. 2.675F is
    // really about 2.67499995, so printf gives 2.67, and a version that rounds the decimal as
    // written would differ.
    std::vector<float> valeurs = {0.0F,     -0.0F,     0.005F,     0.015F,      0.125F,
                                  0.375F,   1.005F,    2.675F,     -0.004F,     -1.255F,
                                  12.345F,  1e-45F,    1e-38F,     3e37F,       FLT_MAX,
                                  -FLT_MAX, HUGE_VALF, -HUGE_VALF, 16777216.0F, 123456.789F};
    // Odd k gives the ties, which printf rounds to the even digit: 0.125 gives 0.12 and 0.375
    // gives 0.38. Even k gives quarters, which two decimals write exactly.
    for (int k = -64; k <= 64; ++k) {
        valeurs.push_back(static_cast<float>(k) / 8.0F); // exact ties at the third decimal
    }
    // Floats below 2^24 take the float path: its ties with all 24 bits used, the powers of two
    // around it, its limit and the floats just past it (the other paths), the smallest floats.
    for (const float v : {2097151.125F, 2097150.875F, 1048575.375F, 8388607.5F, 4194303.75F, 0.005F,
                          0.015F, 0.025F, 1.0F / 1024, 1.0F / 256, 3.0F / 512}) {
        valeurs.push_back(v);
        valeurs.push_back(-v);
    }
    // The spacing of floats changes at a power of two, so each power is tried with its neighbour
    // on either side.
    for (int k = -24; k <= 25; ++k) {
        const float puissance = std::ldexp(1.0F, k);
        for (const float v :
             {std::nextafter(puissance, 0.0F), puissance, std::nextafter(puissance, HUGE_VALF)}) {
            valeurs.push_back(v);
            valeurs.push_back(-v);
        }
    }
    for (const float v : {16777215.0F, 16777216.0F, 16777218.0F, 99999992.0F, 100000000.0F, FLT_MIN,
                          std::nextafter(0.0F, 1.0F)}) {
        valeurs.push_back(v);
        valeurs.push_back(-v);
    }
    // The seed is fixed, so a failing value comes back on the next run.
    std::mt19937 aleatoire(20261222);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<float> courant(-2000.0F, 2000.0F);
    std::uniform_real_distribution<float> autourDeLaLimite(-33554432.0F, 33554432.0F); // 2^25
    // Each pass adds three values: a random bit pattern, which reaches the very small and very
    // large exponents, then one of ordinary size and one around the limit. A pattern that is a NaN
    // is replaced by an ordinary value.
    while (valeurs.size() < 100000) {
        const std::uint32_t motif = bits(aleatoire);
        float v = 0.0F;
        std::memcpy(&v, &motif, sizeof v);
        valeurs.push_back(std::isnan(v) ? courant(aleatoire) : v);
        valeurs.push_back(courant(aleatoire));
        valeurs.push_back(autourDeLaLimite(aleatoire));
    }

    std::string attendu;
    // Large enough for the longest real: the largest double has 309 digits before the point, so
    // sign, point and two decimals make 313, plus the bar and the final zero.
    char tampon[400];
    Capture sortie(STDOUT_FILENO);
    // The expected text is gathered alongside and compared once at the end; the bar keeps the
    // digits of neighbouring values apart.
    for (const float v : valeurs) {
        afficher("%.2f|", static_cast<double>(v));
        std::snprintf(tampon, sizeof tampon, "%.2f|", static_cast<double>(v));
        attendu += tampon;
    }
    std::uniform_real_distribution<double> large(-1e6, 1e6);
    // 70368744177664 is 2^46 and 35184372088831.125 lies just under 2^45, so these values sit on
    // and beside the limits.
    std::vector<double> doubles = {70368744177663.99,
                                   70368744177664.0,
                                   -70368744177663.5,
                                   35184372088831.125,
                                   1e-310,
                                   -1e-310,
                                   16777215.5,            // not a float: the exact path below 2^24
                                   0.125000001,           // near a tie, not a float
                                   std::ldexp(1.0, -140), // a float bit pattern below the floats
                                   -std::ldexp(1.0, -1000),
                                   std::ldexp(3.0, 60), // a float bit pattern past 2^46
                                   0.005,
                                   1e300};
    while (doubles.size() < 20000) {
        doubles.push_back(large(aleatoire));
    }
    for (const double v : doubles) {
        afficher("%.2f|", v);
        std::snprintf(tampon, sizeof tampon, "%.2f|", v);
        attendu += tampon;
    }
    afficher("%d %d %d%s;\n", INT_MIN, INT_MAX, 0, "mot");
    attendu += "-2147483648 2147483647 0mot;\n";
    // Ints below 10^8 take the table of two digits: every length, and the ints past it.
    std::vector<int> entiers = {INT_MIN, INT_MIN + 1, INT_MAX, -1, 0};
    // Goes through 1, 10, 100 up to 10^9 with the ints just beside them, where the number of
    // digits changes: 99, 100, 101. Both signs are taken.
    for (int puissance = 1;; puissance *= 10) {
        for (const int ecart : {-1, 0, 1}) {
            entiers.push_back(puissance + ecart);
            entiers.push_back(-(puissance + ecart));
        }
        // Tested before multiplying: at 10^9 the next step would overflow an int.
        if (puissance > INT_MAX / 10) {
            break;
        }
    }
    std::uniform_int_distribution<int> entier(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> petit(-1000, 100000);
    while (entiers.size() < 20000) {
        entiers.push_back(entier(aleatoire));
        entiers.push_back(petit(aleatoire));
    }
    for (const int v : entiers) {
        afficher("%d|", v);
        std::snprintf(tampon, sizeof tampon, "%d|", v);
        attendu += tampon;
    }
    (void)viderSortie();
    // afficher keeps text in a buffer, so the flush just above must come before fin(), or the last
    // messages would be absent from the capture.
    EXPECT_EQ(sortie.fin(), attendu);
}

} // namespace

namespace {

// The most bytes a format's message takes but for its texts, or SIZE_MAX when refused, for
// arguments of types Arguments.
template <typename... Arguments> constexpr std::size_t longueurDe(const char* format) {
    // One conversion letter per argument, in order, ended by a zero; the zero also keeps the array
    // from being empty when there are no arguments.
    const char attendues[] = {conversionDe<Arguments>..., '\0'};
    // n conversions cut a format into n + 1 literal pieces, some possibly empty, hence the extra
    // place.
    std::size_t tailles[sizeof...(Arguments) + 1]{};
    std::size_t longueur = 0;
    return decouperFormat(format, attendues, tailles, &longueur) ? longueur : SIZE_MAX;
}

// Whether format is cut for Arguments into the literal pieces attendus.
template <typename... Arguments>
constexpr bool decoupeEn(const char* format, std::initializer_list<std::string_view> attendus) {
    const char conversions[] = {conversionDe<Arguments>..., '\0'};
    std::size_t tailles[sizeof...(Arguments) + 1]{};
    std::size_t longueur = 0;
    if (!decouperFormat(format, conversions, tailles, &longueur)) {
        return false;
    }
    // Walks the format piece by piece. For "a%dbc%s%.2f" it takes "a", skips "%d", takes "bc",
    // skips "%s", takes an empty piece, skips "%.2f" and ends on an empty piece.
    std::string_view reste(format);
    std::size_t i = 0;
    for (const std::string_view piece : attendus) {
        // Both are needed: the text must be there, and the recorded size must match, since an
        // empty piece is a prefix of whatever remains.
        if (!reste.starts_with(piece) || tailles[i] != piece.size()) {
            return false;
        }
        reste.remove_prefix(piece.size());
        if (i < sizeof...(Arguments)) {
            // "%.2f" takes four characters, "%d" and "%s" two.
            reste.remove_prefix(conversions[i] == 'f' ? 4 : 2);
        }
        ++i;
    }
    // The whole format must be used up, and the list must hold exactly one piece more than there
    // are arguments.
    return reste.empty() && i == sizeof...(Arguments) + 1;
}

template <typename... Arguments> constexpr bool valide(const char* format) {
    return longueurDe<Arguments...>(format) != SIZE_MAX;
}

// The cut is made while compiling; a wrong cut or a format let through is a compile error
// here. The room a message takes: its literal text, 11 for an int, 320 for a real.
static_assert(longueurDe<int, const char*, double>("a%dbc%s%.2f") == 3 + 11 + 320);
static_assert(longueurDe<>("") == 0);
// 11 is the length of -2147483648, the longest int. A %s adds nothing to the count, because the
// length of its text is not known from its type.
static_assert(longueurDe<int, int>("%d-%d") == 1 + 2 * 11);
static_assert(longueurDe<int, double>("%d\t  %.2f\n\n") == 11 + 3 + 320 + 2);
// Two conversions side by side have an empty piece between them, and a conversion at the end has
// one after it.
static_assert(decoupeEn<int, const char*, double>("a%dbc%s%.2f", {"a", "bc", "", ""}));
static_assert(decoupeEn<>("", {""}));
static_assert(decoupeEn<int, int>("%d-%d", {"", "-", ""}));
static_assert(decoupeEn<int, double>("%d\t  %.2f\n\n", {"", "\t  ", "\n\n"}));
// Accepted pairs: int with %d, std::string or const char* with %s, float or double with %.2f.
static_assert(valide<int>("%d"));
static_assert(valide<std::string>("%s"));
static_assert(valide<const char*>("%s"));
static_assert(valide<float>("%.2f"));
static_assert(!valide<>("%%")); // no message needs a percent sign
// Other conversions and precisions are refused even where printf would take them.
static_assert(!valide<int>("%x"));
static_assert(!valide<double>("%.3f"));
static_assert(!valide<double>("%f"));
// A percent sign at the end, or a conversion cut short, is refused too.
static_assert(!valide<>("100%"));
static_assert(!valide<>("%.2"));
// The number of conversions must equal the number of arguments: the first of these has one
// argument too few, the second one too many.
static_assert(!valide<int>("%d %d"));
static_assert(!valide<int, int>("%d"));
static_assert(!valide<int>("%.2f"));
static_assert(!valide<double>("%d"));
static_assert(!valide<int>("%s"));
// A std::size_t is not converted to int silently: it has to be cast before it can go with %d.
static_assert(!valide<std::size_t>("%d"));

// What afficher wrote to standard output during appel.
template <typename Appel> std::string sortieDe(Appel appel) {
    // The capture starts before appel runs, and the buffer is flushed before the capture ends, so
    // the result holds the text of appel even when it is short enough to stay in the buffer.
    Capture sortie(STDOUT_FILENO);
    appel();
    (void)viderSortie();
    return sortie.fin();
}

// Runs the same format and arguments through afficher and through snprintf, whose format the
// compiler checks as well.
#define COMME_PRINTF(...)                                                                          \
    {                                                                                              \
        std::string attendu_(static_cast<std::size_t>(std::snprintf(nullptr, 0, __VA_ARGS__)) + 1, \
                             '\0');                                                                \
        std::snprintf(attendu_.data(), attendu_.size(), __VA_ARGS__);                              \
        attendu_.pop_back();                                                                       \
        EXPECT_EQ(sortieDe([&] { afficher(__VA_ARGS__); }), attendu_) << #__VA_ARGS__;             \
    }

// Covers formats without conversions, conversions side by side, an empty text argument, bytes
// outside ASCII, and literal pieces from empty to more than 32 bytes long.
TEST(Afficher, DecoupeLesFormatsCommePrintfLesLit) {
    EXPECT_EQ(sortieDe([] { afficher(""); }), "");
    COMME_PRINTF("texte seul\n");
    COMME_PRINTF("%d", -7);
    COMME_PRINTF("%d%d%s%s", 1, 23, "a", "");
    COMME_PRINTF("[%d] %s ; %.2f\n", 42, "mot", 2.675);
    COMME_PRINTF("\033[31mERREUR : Client %d non trouvé.\033[0m\n", 3);
    COMME_PRINTF("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", 101, 1.5, 0.25, 1e-3);
    COMME_PRINTF("0123456789%d<-- vingt-deux octets -->", 12);
    COMME_PRINTF("0123456789abcdefghij%s0123456789abcdefghij", "-");
    COMME_PRINTF("------------------%d......................................", 3);
    COMME_PRINTF("un texte de plus de trente-deux octets, %s, et %d apres", "mot", 7);
}

// Standard output's buffer holds 64 KiB: a longer message is written on its own, in order.
TEST(Afficher, EcritEnEntierLesMessagesPlusLongsQueSonTampon) {
    // 70000 bytes exceed the buffer on their own, while a text of 30000 fits twice.
    const std::string long_(70000, 'x');
    const std::string moyen(30000, 'y');
    // c_str() is needed here because the macro also hands the arguments to snprintf, which cannot
    // take a std::string.
    COMME_PRINTF("%s|%d|%s|%.2f|%s", moyen.c_str(), 1, moyen.c_str(), 1e300, long_.c_str());
    COMME_PRINTF("debut %s fin %.2f", long_.c_str(), -1e300);
    const std::string sortie = sortieDe([&] {
        // The first two messages take 60004 bytes of the 65536; the third needs 30002, so the
        // buffer has to be written out before it.
        for (int i = 0; i < 3; ++i) {
            afficher("%s%d|", moyen, i); // the third does not fit after the first two
        }
        // Larger than the whole buffer, so what is waiting must go out first and "fin" must come
        // after it.
        afficher("%s", long_);
        afficher("fin");
    });
    EXPECT_EQ(sortie, moyen + "0|" + moyen + "1|" + moyen + "2|" + long_ + "fin");
}

// A percent sign inside an argument is plain text: the format alone is cut into conversions.
TEST(Afficher, EcritUnTexteEnEntier) {
    const std::string mot = "cagnotte 100%";
    EXPECT_EQ(sortieDe([&] { afficher("<%s>", mot); }), "<cagnotte 100%>");
    EXPECT_EQ(sortieDe([&] { afficher("%s%s", std::string(), std::string("fin")); }), "fin");
}

// Both streams may show on the same terminal, so what was printed earlier must leave the buffer
// before the error message appears.
TEST(Signaler, VideDAbordLaSortieStandardPuisEcritSurLaSortieDErreur) {
    Capture erreurs(STDERR_FILENO);
    const std::string sortie = sortieDe([] {
        afficher("avant ");
        EXPECT_GT(tamponSortie().taille, 0U); // still in the buffer
        signaler("alerte %d %s %.2f\n", 3, "x", 0.125);
        EXPECT_EQ(tamponSortie().taille, 0U);
    });
    // 0.125 is an exact tie and goes to the even digit, 0.12, as with printf.
    EXPECT_EQ(erreurs.fin(), "alerte 3 x 0.12\n");
    EXPECT_EQ(sortie, "avant ");
}

} // namespace
