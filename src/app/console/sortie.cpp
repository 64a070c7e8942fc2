#include "console/sortie.h"

#include "systeme/fichiers.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Read once: colour escapes are left out (NO_COLOR set and not empty), and standard output is
// written out after each line (a terminal).
const char* const couleurs = std::getenv("NO_COLOR");
const bool sansCouleur = couleurs != nullptr && *couleurs != '\0';
const bool terminal = ::isatty(STDOUT_FILENO) != 0;

// Removes every colour escape (ESC [ digits and semicolons m) from [debut, fin) in place and
// returns the new end.
char* retirerEchappements(char* debut, const char* fin) {
    char* net = debut;
    for (const char* c = debut; c < fin; ++c) {
        const char* m = fin - c > 2 && c[0] == '\033' && c[1] == '[' ? c + 2 : fin;
        while (m < fin && ((*m >= '0' && *m <= '9') || *m == ';')) {
            ++m;
        }
        if (m < fin && *m == 'm') {
            c = m;
        } else {
            *net++ = *c;
        }
    }
    return net;
}

} // namespace

// A float widened to double (its 29 lowest mantissa bits zero) below 2^24, the reals a shop
// deals in, is written from its cents: |reel| x 100 is then exact, and adding 2^52 rounds it
// to an integer as the hardware rounds, to nearest, ties to even, which is how printf rounds.
// Any other real goes through std::to_chars.
char* ecrireValeur(char* texte, double reel) {
    constexpr std::uint64_t bitsAbsents = (std::uint64_t{1} << 29) - 1U;
    if ((std::bit_cast<std::uint64_t>(reel) & bitsAbsents) != 0 ||
        !(std::fabs(reel) < 16777216.0)) {
        return std::to_chars(texte, texte + 320, reel, std::chars_format::fixed, 2).ptr;
    }
    constexpr double deux52 = 4503599627370496.0;
    const double somme = std::fabs(reel) * 100.0 + deux52;
    const auto cents = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(somme) -
                                                  std::bit_cast<std::uint64_t>(deux52));
    *texte = '-';
    texte = std::to_chars(texte + (std::signbit(reel) ? 1 : 0), texte + 12, cents / 100).ptr;
    texte[0] = '.';
    texte[1] = static_cast<char>('0' + cents % 100 / 10);
    texte[2] = static_cast<char>('0' + cents % 10);
    return texte + 3;
}

char* reserverMessage(bool erreurs, std::size_t longueur) {
    TamponSortie& sortie = tamponSortie();
    sortie.direct = !sansCouleur && !terminal;
    if (erreurs || longueur > TamponSortie::TAILLE) {
        static std::string apart;
        apart.resize(longueur);
        return apart.data();
    }
    if (longueur > TamponSortie::TAILLE - sortie.taille) {
        (void)viderSortie();
    }
    return sortie.texte + sortie.taille;
}

void livrerMessage(bool erreurs, char* debut, char* fin) {
    if (sansCouleur) {
        fin = retirerEchappements(debut, fin);
    }
    TamponSortie& sortie = tamponSortie();
    const auto taille = static_cast<std::size_t>(fin - debut);
    if (debut == sortie.texte + sortie.taille) {
        sortie.taille += taille;
        if (terminal && std::memchr(debut, '\n', taille) != nullptr) {
            (void)viderSortie();
        }
        return;
    }
    (void)viderSortie(); // composed apart
    const int erreur = ecrireTout(erreurs ? STDERR_FILENO : STDOUT_FILENO, debut, taille);
    sortie.erreur = sortie.erreur != 0 || erreurs ? sortie.erreur : erreur;
}

bool viderSortie() {
    TamponSortie& sortie = tamponSortie();
    const int erreur = ecrireTout(STDOUT_FILENO, sortie.texte, sortie.taille);
    sortie.erreur = sortie.erreur != 0 ? sortie.erreur : erreur;
    sortie.taille = 0;
    return sortie.erreur == 0;
}

const char* raisonSysteme(int erreur) {
    static const bool prise = (std::setlocale(LC_CTYPE, ""), std::setlocale(LC_MESSAGES, ""), true);
    (void)prise;
    return std::strerror(erreur);
}

void signalerSysteme(const char* etiquette, int erreur) {
    signaler("%s: %s\n", etiquette, raisonSysteme(erreur));
}
