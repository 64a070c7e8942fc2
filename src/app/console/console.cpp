#include "console/console.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Removes every colour escape (ESC [ digits and semicolons m) from the text [debut, fin) in
// place and returns the new end.
char* retirerEchappements(char* debut, char* fin) {
    char* net = debut;
    for (const char* c = debut; c < fin; ++c) {
        if (*c == '\033' && c + 1 < fin && c[1] == '[') {
            const char* m = c + 2;
            while (m < fin && (estChiffre(*m) || *m == ';')) {
                ++m;
            }
            if (m < fin && *m == 'm') {
                c = m;
                continue;
            }
        }
        *net++ = *c;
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

// std::to_chars gives printf's digits in the C locale; the reals a shop deals in go through
// ecrireFlottant (floats) or ecrireCentimes (other doubles), several times faster (README,
// Performance), unless the build asks for std::to_chars alone.
constexpr bool REELS_STANDARD = PANIER_REELS_STANDARD != 0;

// True when standard output is a terminal, which sees each line as soon as it is complete.
bool sortieSurTerminal() {
    static const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    return terminal;
}

// Writes texte[0, taille) to standard output, unless a write has failed before; the first
// failure's errno is kept in sortie.erreur.
void ecrireSortie(SortieStandard& sortie, const char* texte, std::size_t taille) {
    while (taille > 0 && sortie.erreur == 0) {
        const ssize_t ecrit = ::write(STDOUT_FILENO, texte, taille);
        if (ecrit > 0) {
            texte += ecrit;
            taille -= static_cast<std::size_t>(ecrit);
        } else if (ecrit < 0 && errno != EINTR) {
            sortie.erreur = errno;
        } else if (ecrit == 0) {
            sortie.erreur = EIO; // nothing written, no reason given
        }
    }
}

} // namespace

char* ecrireEntier(char* texte, int entier) {
    return std::to_chars(texte, texte + LONGUEUR_ENTIER_MAX, entier).ptr;
}

char* ecrireReel(char* texte, double reel) {
    constexpr double limite = 70368744177664.0; // 2^46
    if (!REELS_STANDARD && estFlottantCourt(reel)) {
        return ecrireFlottant(texte, reel);
    }
    if (!REELS_STANDARD && std::isfinite(reel) && std::fabs(reel) < limite) {
        return ecrireCentimes(texte, reel);
    }
    return std::to_chars(texte, texte + LONGUEUR_REEL_MAX, reel, std::chars_format::fixed, 2).ptr;
}

char* copierMorceau(char* vers, const char* format, const Morceau& morceau) {
    const char* depuis = format + morceau.debut;
    const char* const fin = depuis + morceau.taille;
    const std::size_t taille = morceau.taille;
    if (!morceau.pourcents && taille < 8) { // in a format of less than 8 bytes
        for (std::size_t i = 0; i < taille; ++i) {
            vers[i] = depuis[i];
        }
        return vers + taille;
    }
    if (!morceau.pourcents) {
        std::memcpy(vers, depuis, taille);
        return vers + taille;
    }
    while (depuis < fin) {
        const char c = *depuis;
        *vers++ = c;
        depuis += c == '%' ? 2 : 1; // "%%": the second one is not text
    }
    return vers;
}

char* reserverSortieVidee(std::size_t longueur) {
    (void)viderSortie();
    return longueur <= SortieStandard::TAILLE ? sortieStandard().texte : nullptr;
}

bool messagesRetouches() {
    return sansCouleur() || sortieSurTerminal();
}

void validerSortieRetouchee(char* debut, char* fin) {
    if (sansCouleur()) {
        fin = retirerEchappements(debut, fin);
    }
    SortieStandard& sortie = sortieStandard();
    sortie.taille = static_cast<std::size_t>(fin - sortie.texte);
    if (sortieSurTerminal() &&
        std::memchr(debut, '\n', static_cast<std::size_t>(fin - debut)) != nullptr) {
        (void)viderSortie();
    }
}

std::unique_ptr<char[]> memoireMessage(std::size_t longueur) {
    return std::make_unique_for_overwrite<char[]>(longueur);
}

void livrerMessage(char* debut, char* fin, bool erreurs) {
    (void)viderSortie();
    if (sansCouleur()) {
        fin = retirerEchappements(debut, fin);
    }
    const auto taille = static_cast<std::size_t>(fin - debut);
    if (erreurs) {
        (void)std::fwrite(debut, 1, taille, stderr); // unbuffered: one write
    } else {
        ecrireSortie(sortieStandard(), debut, taille);
    }
}

bool viderSortie() {
    SortieStandard& sortie = sortieStandard();
    ecrireSortie(sortie, sortie.texte, sortie.taille);
    sortie.taille = 0;
    return sortie.erreur == 0;
}

int erreurSortie() {
    return sortieStandard().erreur;
}

std::size_t sortieEnAttente() {
    return sortieStandard().taille;
}

void signalerSysteme(const char* etiquette) {
    (void)viderSortie();
    std::perror(etiquette);
}
