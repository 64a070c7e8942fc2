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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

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
char* retirerEchappements(char* debut, const char* fin) {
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

// True when standard output is a terminal, which sees each line as soon as it is complete.
bool sortieSurTerminal() {
    static const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    return terminal;
}

// Writes texte[0, taille) to standard output; the first failure's errno is kept in
// sortie.erreur.
void ecrireSortie(SortieStandard& sortie, const char* texte, std::size_t taille) {
    while (taille > 0) {
        const ssize_t ecrit = ::write(STDOUT_FILENO, texte, taille);
        if (ecrit > 0) {
            texte += ecrit;
            taille -= static_cast<std::size_t>(ecrit);
        } else if (ecrit == 0 || errno != EINTR) {
            // This text is lost; the first reason is kept, and later text is still tried.
            if (sortie.erreur == 0) {
                sortie.erreur = ecrit < 0 ? errno : EIO; // 0 bytes written: no reason given
            }
            return;
        }
    }
}

} // namespace

char* ecrireEntierLong(char* texte, int entier) {
    return std::to_chars(texte, texte + LONGUEUR_ENTIER_MAX, entier).ptr;
}

char* ecrireReelLong(char* texte, double reel) {
    constexpr double limite = 70368744177664.0; // 2^46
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
    const int erreur = errno; // writing standard output out may fail and change it
    (void)viderSortie();
    (void)std::fprintf(stderr, "%s: %s\n", etiquette, std::strerror(erreur));
}
