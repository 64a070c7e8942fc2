#include "console/sortie.h"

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

// Writes texte[0, taille) to standard output; text that cannot be written is lost, the first
// failure's errno kept.
void ecrireSortie(const char* texte, std::size_t taille) {
    const int erreur = ecrireTout(STDOUT_FILENO, texte, taille);
    tamponSortie().erreur = tamponSortie().erreur != 0 ? tamponSortie().erreur : erreur;
}

// What is done to a message once composed, read once: colour escapes left out (NO_COLOR set
// and not empty), standard output written out after a line (a terminal).
struct Retouches {
    bool sansCouleur;
    bool terminal;
};
const Retouches& retouches() {
    static const Retouches lues = [] {
        const char* const sansCouleur = std::getenv("NO_COLOR");
        return Retouches{sansCouleur != nullptr && *sansCouleur != '\0',
                         ::isatty(STDOUT_FILENO) != 0};
    }();
    return lues;
}

// Removes every colour escape (ESC [ digits and semicolons m) from [debut, fin) in place and
// returns the new end.
char* retirerEchappements(char* debut, const char* fin) {
    char* net = debut;
    for (const char* c = debut; c < fin; ++c) {
        const char* m = c + 2;
        if (*c == '\033' && m <= fin && c[1] == '[') {
            while (m < fin && ((*m >= '0' && *m <= '9') || *m == ';')) {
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

} // namespace

int ecrireTout(int fd, const char* texte, std::size_t taille) {
    while (taille > 0) {
        const ssize_t ecrit = ::write(fd, texte, taille);
        if (ecrit > 0) {
            texte += ecrit;
            taille -= static_cast<std::size_t>(ecrit);
        } else if (ecrit == 0 || errno != EINTR) {
            return ecrit < 0 ? errno : EIO; // 0 bytes written: no reason given
        }
    }
    return 0;
}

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
    sortie.direct = !retouches().sansCouleur && !retouches().terminal;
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
    if (retouches().sansCouleur) {
        fin = retirerEchappements(debut, fin);
    }
    TamponSortie& sortie = tamponSortie();
    const auto taille = static_cast<std::size_t>(fin - debut);
    if (debut == sortie.texte + sortie.taille) {
        sortie.taille += taille;
        if (retouches().terminal && std::memchr(debut, '\n', taille) != nullptr) {
            (void)viderSortie();
        }
        return;
    }
    (void)viderSortie(); // composed apart
    if (erreurs) {
        (void)std::fwrite(debut, 1, taille, stderr); // unbuffered: one write
    } else {
        ecrireSortie(debut, taille);
    }
}

bool viderSortie() {
    TamponSortie& sortie = tamponSortie();
    ecrireSortie(sortie.texte, sortie.taille);
    sortie.taille = 0;
    return sortie.erreur == 0;
}

int erreurSortie() {
    return tamponSortie().erreur;
}

std::size_t sortieEnAttente() {
    return tamponSortie().taille;
}

const char* raisonSysteme(int erreur) {
    static const bool prise = (std::setlocale(LC_CTYPE, ""), std::setlocale(LC_MESSAGES, ""), true);
    (void)prise;
    return std::strerror(erreur);
}

void signalerSysteme(const char* etiquette) {
    signaler("%s: %s\n", etiquette, raisonSysteme(errno)); // errno read before any write
}
