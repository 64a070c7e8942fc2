#include "console/sortie.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Standard output's buffer: texte[0, taille) waits to be written; erreur is the errno of the
// first failed write, 0 while none failed.
struct Tampon {
    static constexpr std::size_t TAILLE = std::size_t{1} << 16;
    char texte[TAILLE]{};
    std::size_t taille = 0;
    int erreur = 0;
};

Tampon& tampon() {
    static Tampon sortie; // constant-initialised: no guard on the way
    return sortie;
}

// The memory of a message composed apart from the buffer (see reserverMessage).
std::string& memoireAPart() {
    static std::string memoire;
    return memoire;
}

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
    const int erreur = ecrireTout(STDOUT_FILENO, texte, taille);
    tampon().erreur = tampon().erreur != 0 ? tampon().erreur : erreur;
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

char* ecrireReelLong(char* texte, double reel) {
    return std::to_chars(texte, texte + 320, reel, std::chars_format::fixed, 2).ptr;
}

char* reserverMessage(bool erreurs, std::size_t longueur) {
    Tampon& sortie = tampon();
    if (erreurs || longueur > Tampon::TAILLE) {
        memoireAPart().resize(longueur);
        return memoireAPart().data();
    }
    if (longueur > Tampon::TAILLE - sortie.taille) {
        (void)viderSortie();
    }
    return sortie.texte + sortie.taille;
}

void livrerMessage(bool erreurs, char* debut, char* fin) {
    Tampon& sortie = tampon();
    if (sansCouleur()) {
        fin = retirerEchappements(debut, fin);
    }
    const auto taille = static_cast<std::size_t>(fin - debut);
    if (debut != sortie.texte + sortie.taille) { // composed apart
        (void)viderSortie();
        if (erreurs) {
            (void)std::fwrite(debut, 1, taille, stderr); // unbuffered: one write
        } else {
            ecrireSortie(debut, taille);
        }
        return;
    }
    sortie.taille += taille;
    if (sortieSurTerminal() && std::memchr(debut, '\n', taille) != nullptr) {
        (void)viderSortie();
    }
}

bool viderSortie() {
    Tampon& sortie = tampon();
    ecrireSortie(sortie.texte, sortie.taille);
    sortie.taille = 0;
    return sortie.erreur == 0;
}

int erreurSortie() {
    return tampon().erreur;
}

std::size_t sortieEnAttente() {
    return tampon().taille;
}

void signalerSysteme(const char* etiquette) {
    const int erreur = errno; // writing standard output out may fail and change it
    (void)viderSortie();
    (void)std::fprintf(stderr, "%s: %s\n", etiquette, std::strerror(erreur));
}
