#include "console/entree.h"

#include "console/sortie.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

const char* FinEntree::what() const noexcept {
    return "fin de l'entrée standard";
}

namespace {

// What EntreeStandard::lire gives when a signal interrupted an interruptible wait.
constexpr int INTERROMPUE = EOF - 1;

// Standard input read with read(2) into a buffer of its own. Before a read that could
// wait (the buffer is empty and standard input is not a regular file), standard output is
// flushed, so that every prompt is on screen, in a pipe or in a file while the program
// waits for the answer; a script read from a file causes no flush at all.
class EntreeStandard {
  public:
    // Next byte, EOF from the end of input on (a read error counts as the end), or, with
    // interruptible, INTERROMPUE when a signal interrupted the wait for input.
    int lire(bool interruptible) {
        if (debut_ == fin_) {
            const int rempli = remplir(interruptible);
            if (rempli != 0) {
                return rempli;
            }
        }
        return static_cast<unsigned char>(tampon_[debut_++]);
    }

    // Puts back the byte the last lire returned: it is still in the buffer.
    void rendre(int c) {
        if (c != EOF && debut_ > 0) {
            --debut_;
        }
    }

    void oublier() {
        debut_ = 0;
        fin_ = 0;
        avant_ = 0;
        finAtteinte_ = false;
        attente_ = Attente::Inconnue;
    }

    [[nodiscard]] std::uint64_t position() const { return avant_ + debut_; }
    [[nodiscard]] unsigned long lectures() const { return lectures_; }
    [[nodiscard]] bool finAtteinte() const { return finAtteinte_; }

  private:
    enum class Attente { Inconnue, Jamais, Possible };

    // Fills the buffer: 0 once done, EOF at the end, INTERROMPUE (see lire).
    int remplir(bool interruptible) {
        if (finAtteinte_) {
            return EOF;
        }
        if (attente_ == Attente::Inconnue) {
            struct stat etat {};
            attente_ = ::fstat(STDIN_FILENO, &etat) == 0 && S_ISREG(etat.st_mode)
                           ? Attente::Jamais
                           : Attente::Possible;
        }
        if (attente_ == Attente::Possible) {
            (void)viderSortie();
        }
        for (;;) {
            // A secret's read waits in poll, which a signal always interrupts (Ctrl-Z, then
            // the prompt again), while the handler lets any other call go on.
            pollfd attente{STDIN_FILENO, POLLIN, 0};
            if (interruptible && ::poll(&attente, 1, -1) < 0 && errno == EINTR) {
                return INTERROMPUE;
            }
            const ssize_t lu = ::read(STDIN_FILENO, tampon_, sizeof tampon_);
            if (lu > 0) {
                avant_ += fin_;
                ++lectures_;
                debut_ = 0;
                fin_ = static_cast<std::size_t>(lu);
                return 0;
            }
            if (lu < 0 && errno == EINTR) {
                if (interruptible) {
                    return INTERROMPUE;
                }
                continue;
            }
            finAtteinte_ = true;
            return EOF;
        }
    }

    char tampon_[std::size_t{1} << 16]{};
    std::size_t debut_ = 0;
    std::size_t fin_ = 0;
    std::uint64_t avant_ = 0; // bytes of input before tampon_[0]
    unsigned long lectures_ = 0;
    bool finAtteinte_ = false;
    Attente attente_ = Attente::Inconnue;
};

// The one standard input of the process.
EntreeStandard& entreeStandard() {
    static EntreeStandard entree;
    return entree;
}

// A read of standard input for the scanners; an interrupted wait (interruptible only) ends
// the item as the end of input would and is remembered in interrompue.
struct Entree {
    bool interruptible = false;
    bool interrompue = false;
    [[nodiscard]] int lire() {
        const int c = entreeStandard().lire(interruptible);
        interrompue = interrompue || c == INTERROMPUE;
        return c == INTERROMPUE ? EOF : c;
    }
    [[nodiscard]] Source source() {
        return {[](void* etat) { return static_cast<Entree*>(etat)->lire(); },
                [](void* /*etat*/, int c) { entreeStandard().rendre(c); }, this};
    }
    // The outcome of a secret's read that gave lue.
    [[nodiscard]] Secret issue(Lecture lue) const {
        return interrompue ? Secret::Interrompu : lue == Lecture::Fin ? Secret::Fin : Secret::Lu;
    }
};

// The rest of the current line, without its newline, into *ligne: Fin when input ends
// before any character.
Lecture prendreLigne(Entree& entree, std::string* ligne) {
    ligne->clear();
    int c = entree.lire();
    if (c == EOF) {
        return Lecture::Fin;
    }
    for (; c != EOF && c != '\n'; c = entree.lire()) {
        ligne->push_back(static_cast<char>(c));
    }
    return Lecture::Ok;
}

bool saisie(Lecture resultat) {
    if (resultat == Lecture::Fin) {
        throw FinEntree{};
    }
    return resultat == Lecture::Ok;
}

} // namespace

bool saisirEntier(int* valeur) {
    Entree entree;
    return saisie(lireEntier(entree.source(), valeur));
}
bool saisirReel(float* valeur) {
    Entree entree;
    return saisie(lireReel(entree.source(), true, valeur));
}
bool saisirReelDouble(double* valeur) {
    Entree entree;
    return saisie(lireReelDouble(entree.source(), true, valeur));
}

std::string saisirMot() {
    Entree entree;
    std::string mot;
    (void)saisie(lireMot(entree.source(), &mot));
    return mot;
}

Secret saisirMotInterruptible(std::string* texte) {
    Entree entree{.interruptible = true};
    return entree.issue(lireMot(entree.source(), texte));
}

Secret saisirLigneInterruptible(std::string* texte) {
    Entree entree{.interruptible = true};
    return entree.issue(prendreLigne(entree, texte));
}

std::string saisirLigne() {
    Entree entree;
    std::string ligne;
    (void)saisie(prendreLigne(entree, &ligne));
    return ligne;
}

void viderLigne() {
    Entree entree;
    for (int c = entree.lire(); c != '\n' && c != EOF; c = entree.lire()) {
    }
}

void reprendreEntreeStandard() {
    entreeStandard().oublier();
}

std::uint64_t positionEntreeStandard() {
    return entreeStandard().position();
}

bool entreeStandardFinie() {
    return entreeStandard().finAtteinte();
}

unsigned long lecturesEntreeStandard() {
    return entreeStandard().lectures();
}
