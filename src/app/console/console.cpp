#include "console/console.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifndef PANIER_REELS_STANDARD
#define PANIER_REELS_STANDARD 0 // 1: every real through std::to_chars (for measurement)
#endif

namespace {

bool estChiffre(int c) {
    return c >= '0' && c <= '9';
}

bool sansCouleur() {
    static const bool reponse = [] {
        const char* valeur = std::getenv("NO_COLOR");
        return valeur != nullptr && *valeur != '\0';
    }();
    return reponse;
}

// Removes every colour escape (ESC [ digits and semicolons m) from texte.
std::string sansEchappements(const std::string& texte) {
    std::string net;
    net.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] == '\033' && i + 1 < texte.size() && texte[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < texte.size() && (estChiffre(texte[j]) || texte[j] == ';')) {
                ++j;
            }
            if (j < texte.size() && texte[j] == 'm') {
                i = j;
                continue;
            }
        }
        net.push_back(texte[i]);
    }
    return net;
}

// "00", "01", ... "99" end to end.
constexpr std::array<char, 200> DEUX_CHIFFRES = [] {
    std::array<char, 200> chiffres{};
    for (std::size_t i = 0; i < 100; ++i) {
        chiffres[2 * i] = static_cast<char>('0' + i / 10);
        chiffres[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return chiffres;
}();

// Writes round-half-even(|valeur| x 100) cents as "%.2f" writes them, sign included, for a
// finite |valeur| below 2^46, and returns the end of the text. valeur is m x 2^-s exactly (m
// of 53 bits), so the cents are (100 m) >> s in 64-bit integers, the bits shifted out
// deciding the rounding as printf decides it: to nearest, ties to even.
char* ecrireCentimes(char* texte, double valeur) {
    const auto bits = std::bit_cast<std::uint64_t>(valeur);
    constexpr std::uint64_t bitsMantisse = (std::uint64_t{1} << 52) - 1U;
    const auto exposant = static_cast<int>((bits >> 52) & 0x7FFU); // biased by 1023 + 52
    std::uint64_t cents = 0;
    const int decalage = 1075 - exposant;  // at least 7 below 2^46
    if (exposant != 0 && decalage <= 60) { // else below 2^-8 (or subnormal): under half a cent
        const std::uint64_t mantisse = (bits & bitsMantisse) | (bitsMantisse + 1U);
        const std::uint64_t produit = mantisse * 100U; // below 2^60
        cents = produit >> decalage;
        const std::uint64_t reste = produit & ((std::uint64_t{1} << decalage) - 1U);
        const std::uint64_t moitie = std::uint64_t{1} << (decalage - 1);
        if (reste > moitie || (reste == moitie && (cents & 1U) != 0)) {
            ++cents;
        }
    }
    if ((bits >> 63) != 0) {
        *texte++ = '-';
    }
    const std::uint64_t euros = cents / 100U;
    texte = euros <= UINT32_MAX
                ? std::to_chars(texte, texte + 16, static_cast<std::uint32_t>(euros)).ptr
                : std::to_chars(texte, texte + 16, euros).ptr;
    *texte = '.';
    std::memcpy(texte + 1, &DEUX_CHIFFRES[2 * (cents % 100U)], 2);
    return texte + 3;
}

// Writes n, below 10^8, in decimal into texte and returns the end of the text. The one- and
// two-digit numbers most amounts have are written at once; longer ones two digits at a time
// from the table, from the last pair back.
char* ecrireEntierCourt(char* texte, std::uint32_t n) {
    if (n < 10) {
        *texte = static_cast<char>('0' + n);
        return texte + 1;
    }
    if (n < 100) {
        std::memcpy(texte, &DEUX_CHIFFRES[2 * n], 2);
        return texte + 2;
    }
    std::size_t chiffres = 3;
    for (std::uint32_t seuil = 1000; n >= seuil && chiffres < 8; seuil *= 10) {
        ++chiffres;
    }
    char* const fin = texte + chiffres;
    char* paire = fin;
    while (n >= 100) {
        paire -= 2;
        std::memcpy(paire, &DEUX_CHIFFRES[2 * (n % 100)], 2);
        n /= 100;
    }
    if (n >= 10) {
        std::memcpy(paire - 2, &DEUX_CHIFFRES[2 * n], 2);
    } else {
        paire[-1] = static_cast<char>('0' + n);
    }
    return fin;
}

// Below this magnitude a float widened to double is written by ecrireFlottant: its cents fit
// in 32 bits and its euros in 8 digits.
constexpr double LIMITE_FLOTTANT = 16777216.0; // 2^24

// True when valeur is a float widened to double (its 29 lowest mantissa bits are zero, so it
// has 24 significant bits at most) of a magnitude below LIMITE_FLOTTANT.
bool estFlottantCourt(double valeur) {
    constexpr std::uint64_t bitsAbsents = (std::uint64_t{1} << 29) - 1U;
    return (std::bit_cast<std::uint64_t>(valeur) & bitsAbsents) == 0 &&
           std::fabs(valeur) < LIMITE_FLOTTANT;
}

// Writes valeur, for which estFlottantCourt holds, as "%.2f" writes it, sign included, and
// returns the end of the text. |valeur| x 100 is exact (24 + 7 significant bits at most), and
// adding 2^52 rounds it to an integer as the hardware rounds in its default mode, to nearest,
// ties to even, which is how printf rounds: the integer is then the low bits of the sum.
char* ecrireFlottant(char* texte, double valeur) {
    constexpr double deux52 = 4503599627370496.0;
    const double somme = std::fabs(valeur) * 100.0 + deux52;
    const auto cents = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(somme) -
                                                  std::bit_cast<std::uint64_t>(deux52));
    *texte = '-';
    texte += std::signbit(valeur) ? 1 : 0;
    texte = ecrireEntierCourt(texte, cents / 100);
    *texte = '.';
    std::memcpy(texte + 1, &DEUX_CHIFFRES[2 * (cents % 100)], 2);
    return texte + 3;
}

// Writes valeur as "%.2f" writes it into texte, which has room for LONGUEUR_REEL_MAX
// characters, and returns the end of the text. std::to_chars gives printf's digits in the C
// locale; the reals a shop deals in go through ecrireFlottant (floats) or ecrireCentimes (other
// doubles), several times faster (README, Performance), unless the build asks for
// std::to_chars alone.
constexpr bool REELS_STANDARD = PANIER_REELS_STANDARD != 0;
constexpr std::size_t LONGUEUR_REEL_MAX = 320; // 309 digits of DBL_MAX, sign, point, 2 decimals
char* ecrireReel(char* texte, double valeur) {
    constexpr double limite = 70368744177664.0; // 2^46
    if (!REELS_STANDARD && estFlottantCourt(valeur)) {
        return ecrireFlottant(texte, valeur);
    }
    if (!REELS_STANDARD && std::isfinite(valeur) && std::fabs(valeur) < limite) {
        return ecrireCentimes(texte, valeur);
    }
    return std::to_chars(texte, texte + LONGUEUR_REEL_MAX, valeur, std::chars_format::fixed, 2).ptr;
}

// Room for the longest int, "-2147483648".
constexpr std::size_t LONGUEUR_ENTIER_MAX = 11;

// memcpy(vers, depuis, taille), with the short pieces most messages are made of copied by a
// few fixed-size moves that read and write only the taille bytes, instead of a call.
void copier(char* vers, const char* depuis, std::size_t taille) {
    if (taille >= 8 && taille <= 16) {
        std::memcpy(vers, depuis, 8);
        std::memcpy(vers + taille - 8, depuis + taille - 8, 8);
    } else if (taille >= 4 && taille < 8) {
        std::memcpy(vers, depuis, 4);
        std::memcpy(vers + taille - 4, depuis + taille - 4, 4);
    } else if (taille > 0 && taille < 4) {
        vers[0] = depuis[0];
        vers[taille / 2] = depuis[taille / 2];
        vers[taille - 1] = depuis[taille - 1];
    } else if (taille > 16) {
        std::memcpy(vers, depuis, taille);
    }
}

// Where the text of one message is collected before it is handed on in one piece: to the
// stream, or, when recueil is given, to the end of *recueil. The memory is not cleared: only
// what was written is handed on.
class Tampon {
  public:
    static constexpr std::size_t TAILLE = 4096;

    // texte_ is left uninitialised on purpose: clearing it would cost more than the message.
    // cppcheck-suppress uninitMemberVar
    Tampon(std::FILE* flux, std::string* recueil) : flux_(flux), recueil_(recueil) {}

    [[nodiscard]] char* debut() { return texte_; }
    [[nodiscard]] const char* fin() const { return texte_ + TAILLE; }

    // Hands on texte_[0, fin) and returns the start of the emptied memory.
    char* vider(const char* fin) {
        livrer(texte_, static_cast<std::size_t>(fin - texte_));
        return texte_;
    }

    // Hands on texte[0, taille) as it is.
    void livrer(const char* texte, std::size_t taille) {
        if (recueil_ != nullptr) {
            recueil_->append(texte, taille);
        } else {
            (void)fwrite_unlocked(texte, 1, taille, flux_); // a failure shows in ferror(flux_)
        }
    }

  private:
    std::FILE* flux_;
    std::string* recueil_;
    char texte_[TAILLE]; // not initialised: only the written part is read
};

// Writes the pieces of a message and their arguments into tampon and hands it all on.
void composer(Tampon& tampon, const char* format, const Morceau* morceaux, std::size_t nbMorceaux,
              const Argument* arguments) {
    // The write position stays in a local, so the compiler keeps it in a register.
    char* curseur = tampon.debut();
    const char* const fin = tampon.fin();
    const auto libre = [&] { return static_cast<std::size_t>(fin - curseur); };
    const auto ajouter = [&](const char* texte, std::size_t taille) {
        if (taille > libre()) {
            curseur = tampon.vider(curseur);
            if (taille > libre()) {
                tampon.livrer(texte, taille);
                return;
            }
        }
        copier(curseur, texte, taille);
        curseur += taille;
    };
    const auto reserver = [&](std::size_t taille) {
        if (taille > libre()) {
            curseur = tampon.vider(curseur);
        }
    };
    for (std::size_t i = 0; i < nbMorceaux; ++i) {
        const Morceau& morceau = morceaux[i];
        ajouter(format + morceau.debut, morceau.taille);
        switch (morceau.conversion) {
        case Conversion::Aucune:
            break;
        case Conversion::Entier:
            reserver(LONGUEUR_ENTIER_MAX);
            curseur = std::to_chars(curseur, curseur + LONGUEUR_ENTIER_MAX, arguments->entier).ptr;
            ++arguments;
            break;
        case Conversion::Texte:
            ajouter(arguments->texte, arguments->taille);
            ++arguments;
            break;
        case Conversion::Reel:
            reserver(LONGUEUR_REEL_MAX);
            curseur = ecrireReel(curseur, arguments->reel);
            ++arguments;
            break;
        }
    }
    (void)tampon.vider(curseur);
}

} // namespace

void ecrireMessage(std::FILE* flux, const char* format, const Morceau* morceaux,
                   std::size_t nbMorceaux, const Argument* arguments) {
    if (sansCouleur()) {
        std::string texte;
        Tampon tampon(flux, &texte);
        composer(tampon, format, morceaux, nbMorceaux, arguments);
        const std::string net = sansEchappements(texte);
        (void)fwrite_unlocked(net.data(), 1, net.size(), flux);
        return;
    }
    if (nbMorceaux == 1) { // literal text only: straight from the format
        (void)fwrite_unlocked(format + morceaux->debut, 1, morceaux->taille, flux);
        return;
    }
    Tampon tampon(flux, nullptr);
    composer(tampon, format, morceaux, nbMorceaux, arguments);
}

void preparerSortieStandard() {
    if (::isatty(STDOUT_FILENO) == 0) {
        // Static: standard output is flushed at exit, after main has returned.
        static char tampon[std::size_t{1} << 16];
        (void)std::setvbuf(stdout, tampon, _IOFBF, sizeof tampon);
    }
}

void signalerSysteme(const char* etiquette) {
    (void)std::fflush(stdout);
    std::perror(etiquette);
}
