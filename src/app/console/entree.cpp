#include "console/entree.h"

#include "console/sortie.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What lireOctet gives when a signal interrupted an interruptible wait.
constexpr int INTERROMPUE = EOF - 1;

// Standard input read with read(2) into a buffer of its own: tampon[debut, fin) is not taken
// yet. Before a read that could wait (the buffer is empty and standard input is not a regular
// file), standard output is flushed, so that every prompt is on screen, in a pipe or in a file
// while the program waits for the answer; a script read from a file causes no flush at all.
struct EntreeStandard {
    char tampon[std::size_t{1} << 16]{};
    std::size_t debut = 0;
    std::size_t fin = 0;
    std::uint64_t avant = 0; // bytes of input before tampon[0]
    unsigned long lectures = 0;
    bool finAtteinte = false;
    int peutAttendre = -1; // whether a read may wait: -1 not known yet, 0 no, 1 yes
};

// The one standard input of the process.
EntreeStandard& entreeStandard() {
    static EntreeStandard entree;
    return entree;
}

// Fills the empty buffer: 0 once done, EOF at the end (a read error counts as the end), or,
// with interruptible, INTERROMPUE when a signal interrupted the wait for input.
int remplir(bool interruptible) {
    EntreeStandard& entree = entreeStandard();
    if (entree.finAtteinte) {
        return EOF;
    }
    if (entree.peutAttendre < 0) {
        struct stat etat {};
        entree.peutAttendre = ::fstat(STDIN_FILENO, &etat) == 0 && S_ISREG(etat.st_mode) ? 0 : 1;
    }
    if (entree.peutAttendre == 1) {
        (void)viderSortie();
    }
    for (;;) {
        // A secret's read waits in ppoll, the one place its reader lets SIGTSTP in: a Ctrl-Z,
        // even one typed before the wait, ends it, and the prompt comes again.
        if (interruptible) {
            sigset_t pendantAttente{};
            ::sigprocmask(SIG_BLOCK, nullptr, &pendantAttente);
            sigdelset(&pendantAttente, SIGTSTP);
            pollfd attente{STDIN_FILENO, POLLIN, 0};
            if (::ppoll(&attente, 1, nullptr, &pendantAttente) < 0 && errno == EINTR) {
                return INTERROMPUE;
            }
        }
        const ssize_t lu = ::read(STDIN_FILENO, entree.tampon, sizeof entree.tampon);
        if (lu > 0) {
            entree.avant += entree.fin;
            ++entree.lectures;
            entree.debut = 0;
            entree.fin = static_cast<std::size_t>(lu);
            return 0;
        }
        if (lu < 0 && errno == EINTR) {
            continue;
        }
        entree.finAtteinte = true;
        return EOF;
    }
}

// Next byte of standard input, or what remplir gives when there is none.
int lireOctet(bool interruptible) {
    EntreeStandard& entree = entreeStandard();
    if (const int rempli = entree.debut == entree.fin ? remplir(interruptible) : 0; rempli != 0) {
        return rempli;
    }
    return static_cast<unsigned char>(entree.tampon[entree.debut++]);
}

// Puts back the byte lireOctet last gave: it is still in the buffer.
void rendreOctet(int c) {
    if (c != EOF && entreeStandard().debut > 0) {
        --entreeStandard().debut;
    }
}

// A read of standard input for the scanners; an interrupted wait (interruptible only) ends
// the item as the end of input would and is remembered in interrompue.
struct Entree {
    bool interruptible = false;
    bool interrompue = false;
    [[nodiscard]] int lire() {
        const int c = lireOctet(interruptible);
        interrompue = interrompue || c == INTERROMPUE;
        return c == INTERROMPUE ? EOF : c;
    }
    [[nodiscard]] Source source() {
        return {[](void* etat) { return static_cast<Entree*>(etat)->lire(); },
                [](void* /*etat*/, int c) { rendreOctet(c); }, this};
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
    return saisie(lireEntier(Entree().source(), valeur));
}
bool saisirReel(float* valeur) {
    return saisie(lireReel(Entree().source(), true, valeur));
}
bool saisirReelDouble(double* valeur) {
    return saisie(lireReelDouble(Entree().source(), true, valeur));
}

std::string saisirMot() {
    std::string mot;
    (void)saisie(lireMot(Entree().source(), &mot));
    return mot;
}

Secret saisirInterruptible(std::string* texte) {
    Entree entree{.interruptible = true};
    const Lecture lue = prendreLigne(entree, texte);
    return entree.interrompue ? Secret::Interrompu : lue == Lecture::Fin ? Secret::Fin : Secret::Lu;
}

std::string saisirLigne() {
    Entree entree;
    std::string ligne;
    (void)saisie(prendreLigne(entree, &ligne));
    return ligne;
}

void viderLigne() {
    for (int c = lireOctet(false); c != '\n' && c != EOF; c = lireOctet(false)) {
    }
}

void reprendreEntreeStandard() {
    entreeStandard() = EntreeStandard{};
}

std::uint64_t positionEntreeStandard() {
    return entreeStandard().avant + entreeStandard().debut;
}

bool entreeStandardFinie() {
    return entreeStandard().finAtteinte;
}

unsigned long lecturesEntreeStandard() {
    return entreeStandard().lectures;
}
