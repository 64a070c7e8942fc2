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

// Writes valeur as "%.2f" writes it into texte, which has room for LONGUEUR_REEL_MAX
// characters, and returns the end of the text. std::to_chars gives printf's digits in the C
// locale; the reals a shop deals in go through ecrireFlottant (floats) or ecrireCentimes (other
// doubles), several times faster (README, Performance), unless the build asks for
// std::to_chars alone.
constexpr bool REELS_STANDARD = PANIER_REELS_STANDARD != 0;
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

// Copies the literal text of morceau from format to vers, which has room for DEBORD_MAX bytes
// past it, and returns the end of the copy. When the format holds 16 or 32 readable bytes
// from the piece on, one move of that size copies it (the bytes past the piece are written
// over later, or left past the end of the message).
char* copierLitteral(char* vers, const char* format, const Morceau& morceau) {
    const char* depuis = format + morceau.debut;
    if (morceau.taille <= 16 && morceau.lisibles >= 16) {
        std::memcpy(vers, depuis, 16);
    } else if (morceau.taille <= DEBORD_MAX && morceau.lisibles >= DEBORD_MAX) {
        std::memcpy(vers, depuis, DEBORD_MAX);
    } else {
        copier(vers, depuis, morceau.taille);
    }
    return vers + morceau.taille;
}

// Writes the pieces of a message and their arguments from curseur on, where there is room for
// the message's longueur (longueurMessage), and returns the end of the text.
char* composer(char* curseur, const char* format, const Morceau* morceaux, std::size_t nbMorceaux,
               const Argument* arguments) {
    for (std::size_t i = 0; i < nbMorceaux; ++i) {
        const Morceau& morceau = morceaux[i];
        curseur = copierLitteral(curseur, format, morceau);
        switch (morceau.conversion) {
        case Conversion::Aucune:
            break;
        case Conversion::Entier:
            curseur = std::to_chars(curseur, curseur + LONGUEUR_ENTIER_MAX, arguments->entier).ptr;
            ++arguments;
            break;
        case Conversion::Texte:
            copier(curseur, arguments->texte, arguments->taille);
            curseur += arguments->taille;
            ++arguments;
            break;
        case Conversion::Reel:
            curseur = ecrireReel(curseur, arguments->reel);
            ++arguments;
            break;
        }
    }
    return curseur;
}

// Composes a message of at most longueur bytes in memory of its own (not cleared) and hands
// the text, colour escapes left out with NO_COLOR, to livrer(const char*, std::size_t).
template <typename Livraison>
void composerAPart(const char* format, const Morceau* morceaux, std::size_t nbMorceaux,
                   const Argument* arguments, std::size_t longueur, Livraison livrer) {
    const auto texte = std::make_unique_for_overwrite<char[]>(longueur);
    char* fin = composer(texte.get(), format, morceaux, nbMorceaux, arguments);
    if (sansCouleur()) {
        fin = retirerEchappements(texte.get(), fin);
    }
    livrer(texte.get(), static_cast<std::size_t>(fin - texte.get()));
}

// Standard output's buffer, the one piece of state of the output side.
struct SortieStandard {
    static constexpr std::size_t TAILLE = std::size_t{1} << 16;
    char texte[TAILLE]{}; // texte[0, taille) waits to be written
    std::size_t taille = 0;
    int erreur = 0; // errno of the first failed write, 0 while none failed
};

SortieStandard& sortieStandard() {
    static SortieStandard sortie;
    return sortie;
}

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

void afficherMessage(const char* format, const Morceau* morceaux, std::size_t nbMorceaux,
                     const Argument* arguments, std::size_t longueur) {
    SortieStandard& sortie = sortieStandard();
    if (longueur > SortieStandard::TAILLE - sortie.taille) {
        (void)viderSortie();
        if (longueur > SortieStandard::TAILLE) {
            composerAPart(format, morceaux, nbMorceaux, arguments, longueur,
                          [&sortie](const char* texte, std::size_t taille) {
                              ecrireSortie(sortie, texte, taille);
                          });
            return;
        }
    }
    char* const debut = sortie.texte + sortie.taille;
    char* fin = composer(debut, format, morceaux, nbMorceaux, arguments);
    if (sansCouleur()) {
        fin = retirerEchappements(debut, fin);
    }
    sortie.taille = static_cast<std::size_t>(fin - sortie.texte);
    if (sortieSurTerminal() &&
        std::memchr(debut, '\n', static_cast<std::size_t>(fin - debut)) != nullptr) {
        (void)viderSortie();
    }
}

void signalerMessage(const char* format, const Morceau* morceaux, std::size_t nbMorceaux,
                     const Argument* arguments, std::size_t longueur) {
    (void)viderSortie();
    composerAPart(format, morceaux, nbMorceaux, arguments, longueur,
                  [](const char* texte, std::size_t taille) {
                      (void)std::fwrite(texte, 1, taille, stderr); // unbuffered: one write
                  });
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
