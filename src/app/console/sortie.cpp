#include "console/sortie.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool sansCouleur() {
    static const bool reponse = [] {
        const char* valeur = std::getenv("NO_COLOR");
        return valeur != nullptr && *valeur != '\0';
    }();
    return reponse;
}

bool sortieSurTerminal() {
    static const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    return terminal;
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

// Writes texte[0, taille) to standard output; text that cannot be written is lost, the first
// failure's errno kept.
void ecrireSortie(const char* texte, std::size_t taille) {
    while (taille > 0) {
        const ssize_t ecrit = ::write(STDOUT_FILENO, texte, taille);
        if (ecrit > 0) {
            texte += ecrit;
            taille -= static_cast<std::size_t>(ecrit);
        } else if (ecrit == 0 || errno != EINTR) {
            int& erreur = tamponSortie().erreur;
            erreur = erreur != 0 ? erreur : ecrit < 0 ? errno : EIO; // 0 bytes: no reason given
            return;
        }
    }
}

} // namespace

char* ecrireReelLong(char* texte, double reel) {
    return std::to_chars(texte, texte + 320, reel, std::chars_format::fixed, 2).ptr;
}

char* copierPourcents(char* vers, const char* format, Morceau morceau) {
    const char* const fin = format + morceau.debut + morceau.taille;
    for (const char* c = format + morceau.debut; c < fin; c += *c == '%' ? 2 : 1) {
        *vers++ = *c;
    }
    return vers;
}

bool retoucherMessages() {
    return sansCouleur() || sortieSurTerminal();
}

void Message::livrerRetouche(char* fin) {
    if (sansCouleur()) {
        fin = retirerEchappements(debut, fin);
    }
    const auto taille = static_cast<std::size_t>(fin - debut);
    if (debut == aPart_.data()) {
        (void)viderSortie();
        if (erreurs_) {
            (void)std::fwrite(debut, 1, taille, stderr); // unbuffered: one write
        } else {
            ecrireSortie(debut, taille);
        }
        return;
    }
    tamponSortie().taille += taille;
    if (sortieSurTerminal() && std::memchr(debut, '\n', taille) != nullptr) {
        (void)viderSortie();
    }
}

bool viderSortie() {
    Tampon& sortie = tamponSortie();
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

void signalerSysteme(const char* etiquette) {
    const int erreur = errno; // writing standard output out may fail and change it
    (void)viderSortie();
    (void)std::fprintf(stderr, "%s: %s\n", etiquette, std::strerror(erreur));
}
