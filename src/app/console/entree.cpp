// The input side of the console: the scanf-style scanners, over any std::FILE* or over
// standard input, whose buffer this file owns so that it knows when a read would wait.

#include "console/console.h"
#include "console/entree_standard.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

const char* FinEntree::what() const noexcept {
    return "fin de l'entrée standard";
}

namespace {

// Standard input read with read(2) into a buffer of its own. Before a read that could
// wait (the buffer is empty and standard input is not a regular file), standard output is
// flushed, so that every prompt is on screen, in a pipe or in a file while the program
// waits for the answer; a script read from a file causes no flush at all.
class EntreeStandard {
  public:
    // Next byte, or EOF from the end of input on (a read error counts as the end).
    int lire() {
        if (debut_ == fin_ && !remplir()) {
            return EOF;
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
    void interruptible(bool oui) { interruptible_ = oui; }

  private:
    enum class Attente { Inconnue, Jamais, Possible };

    bool remplir() {
        if (finAtteinte_) {
            return false;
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
            if (interruptible_ && ::poll(&attente, 1, -1) < 0 && errno == EINTR) {
                throw EntreeInterrompue{};
            }
            const ssize_t lu = ::read(STDIN_FILENO, tampon_, sizeof tampon_);
            if (lu > 0) {
                avant_ += fin_;
                ++lectures_;
                debut_ = 0;
                fin_ = static_cast<std::size_t>(lu);
                return true;
            }
            if (lu < 0 && errno == EINTR) {
                if (interruptible_) {
                    throw EntreeInterrompue{};
                }
                continue;
            }
            finAtteinte_ = true;
            return false;
        }
    }

    char tampon_[std::size_t{1} << 16]{};
    std::size_t debut_ = 0;
    std::size_t fin_ = 0;
    std::uint64_t avant_ = 0; // bytes of input before tampon_[0]
    unsigned long lectures_ = 0;
    bool finAtteinte_ = false;
    bool interruptible_ = false;
    Attente attente_ = Attente::Inconnue;
};

// The one standard input of the process.
EntreeStandard& entreeStandard() {
    static EntreeStandard entree;
    return entree;
}

// Where the scanners take their characters from: a stdio stream (the data files) or
// standard input. rendre puts back the character just read; one is always granted.
struct Flux {
    std::FILE* flux;
    [[nodiscard]] int lire() const { return getc_unlocked(flux); }
    void rendre(int c) const {
        if (c != EOF) {
            (void)std::ungetc(c, flux);
        }
    }
};

struct Entree {
    EntreeStandard& entree;
    [[nodiscard]] int lire() const { return entree.lire(); }
    void rendre(int c) const { entree.rendre(c); }
};

template <typename Source> int sauterBlancs(const Source& source) {
    int c = source.lire();
    while (c == ' ' || (c >= '\t' && c <= '\r')) { // the C locale's white space, in any locale
        c = source.lire();
    }
    return c;
}

bool estChiffre(int c) {
    return c >= '0' && c <= '9';
}
bool estChiffreHexa(int c) {
    return c != EOF && std::isxdigit(c) != 0;
}
int minuscule(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; // ASCII only, in any locale
}

// Scans the text of one real number, c being its first character. Like scanf, it takes
// the longest run of characters that starts a number, one character of look-ahead, and
// fails when that run is not a whole number ("1e", "0x", "-"). The character that ended
// the run is put back. With virgule, a comma serves as the decimal point (only one of the
// two can stand in a number); the text keeps a point for the conversion.
template <typename Source> class ScanReel {
  public:
    ScanReel(const Source& source, int c, bool virgule)
        : source_(source), c_(c), virgule_(virgule) {}

    [[nodiscard]] bool scanner() {
        if (c_ == '+' || c_ == '-') {
            prendre();
        }
        const bool complet = minuscule(c_) == 'i'   ? infini()
                             : minuscule(c_) == 'n' ? pasUnNombre()
                                                    : nombre();
        source_.rendre(c_);
        return complet;
    }

    [[nodiscard]] const std::string& texte() const { return texte_; }

  private:
    void prendre() {
        texte_.push_back(c_ == ',' ? '.' : static_cast<char>(c_));
        c_ = source_.lire();
    }

    // Takes the letters of mot, in any case; false at the first one that differs.
    bool suivre(const char* mot) {
        for (; *mot != '\0'; ++mot) {
            if (minuscule(c_) != *mot) {
                return false;
            }
            prendre();
        }
        return true;
    }

    bool infini() {
        if (!suivre("inf")) {
            return false;
        }
        return minuscule(c_) != 'i' || suivre("inity");
    }

    bool pasUnNombre() {
        if (!suivre("nan")) {
            return false;
        }
        if (c_ != '(') {
            return true;
        }
        prendre();
        while (estChiffre(c_) || (minuscule(c_) >= 'a' && minuscule(c_) <= 'z') || c_ == '_') {
            prendre();
        }
        if (c_ != ')') {
            return false;
        }
        prendre();
        return true;
    }

    // Digits accepted by estDeLaBase; returns how many were taken.
    template <typename Classe> int chiffres(Classe estDeLaBase) {
        int n = 0;
        while (estDeLaBase(c_)) {
            prendre();
            ++n;
        }
        return n;
    }

    bool nombre() {
        bool hexa = false;
        int mantisse = 0;
        if (c_ == '0') {
            prendre();
            if (minuscule(c_) == 'x') {
                prendre();
                hexa = true;
            } else {
                mantisse = 1;
            }
        }
        const auto base = hexa ? estChiffreHexa : estChiffre;
        mantisse += chiffres(base);
        if (c_ == '.' || (virgule_ && c_ == ',')) {
            prendre();
            mantisse += chiffres(base);
        }
        if (mantisse == 0) {
            return false;
        }
        if (minuscule(c_) != (hexa ? 'p' : 'e')) {
            return true;
        }
        prendre();
        if (c_ == '+' || c_ == '-') {
            prendre();
        }
        return chiffres(estChiffre) > 0;
    }

    const Source& source_;
    int c_;
    bool virgule_;
    std::string texte_;
};

template <typename Source> Lecture lireEntierDe(const Source& source, int* valeur) {
    int c = sauterBlancs(source);
    if (c == EOF) {
        return Lecture::Fin;
    }
    const bool negatif = c == '-';
    if (c == '+' || c == '-') {
        c = source.lire();
    }
    if (!estChiffre(c)) {
        source.rendre(c);
        return Lecture::Invalide;
    }
    // Accumulated in 64 bits and capped just past the int range, so that any run of
    // digits is consumed and an out-of-range value is refused rather than wrapped.
    constexpr std::int64_t plafond = std::int64_t{INT_MAX} + 2;
    std::int64_t absolu = 0;
    for (; estChiffre(c); c = source.lire()) {
        absolu = std::min(plafond, absolu * 10 + (c - '0'));
    }
    source.rendre(c);
    const std::int64_t nombre = negatif ? -absolu : absolu;
    if (nombre < INT_MIN || nombre > INT_MAX) {
        return Lecture::Invalide;
    }
    *valeur = static_cast<int>(nombre);
    return Lecture::Ok;
}

template <typename Source, typename Reel, typename Conversion>
Lecture lireReelDe(const Source& source, bool virgule, Reel* valeur, Conversion convertir) {
    const int c = sauterBlancs(source);
    if (c == EOF) {
        return Lecture::Fin;
    }
    ScanReel<Source> scan(source, c, virgule);
    if (!scan.scanner()) {
        return Lecture::Invalide;
    }
    *valeur = convertir(scan.texte().c_str(), nullptr);
    return Lecture::Ok;
}

float versFloat(const char* texte, char** fin) {
    return std::strtof(texte, fin);
}
double versDouble(const char* texte, char** fin) {
    return std::strtod(texte, fin);
}

template <typename Source> Lecture lireMotDe(const Source& source, std::string* mot) {
    int c = sauterBlancs(source);
    if (c == EOF) {
        return Lecture::Fin;
    }
    mot->clear();
    for (; c != EOF && c != ' ' && (c < '\t' || c > '\r'); c = source.lire()) {
        mot->push_back(static_cast<char>(c));
    }
    source.rendre(c);
    return Lecture::Ok;
}

bool saisie(Lecture resultat) {
    if (resultat == Lecture::Fin) {
        throw FinEntree{};
    }
    return resultat == Lecture::Ok;
}

Entree entree() {
    return Entree{entreeStandard()};
}

} // namespace

Lecture lireEntier(std::FILE* flux, int* valeur) {
    return lireEntierDe(Flux{flux}, valeur);
}

Lecture lireReel(std::FILE* flux, float* valeur) {
    return lireReelDe(Flux{flux}, false, valeur, versFloat);
}

Lecture lireReelDouble(std::FILE* flux, double* valeur) {
    return lireReelDe(Flux{flux}, false, valeur, versDouble);
}

Lecture lireMot(std::FILE* flux, std::string* mot) {
    return lireMotDe(Flux{flux}, mot);
}

bool saisirEntier(int* valeur) {
    return saisie(lireEntierDe(entree(), valeur));
}
bool saisirReel(float* valeur) {
    return saisie(lireReelDe(entree(), true, valeur, versFloat));
}
bool saisirReelDouble(double* valeur) {
    return saisie(lireReelDe(entree(), true, valeur, versDouble));
}

std::string saisirMot() {
    std::string mot;
    (void)saisie(lireMotDe(entree(), &mot));
    return mot;
}

std::string saisirLigne() {
    EntreeStandard& source = entreeStandard();
    std::string ligne;
    int c = source.lire();
    if (c == EOF) {
        throw FinEntree{};
    }
    for (; c != EOF && c != '\n'; c = source.lire()) {
        ligne.push_back(static_cast<char>(c));
    }
    return ligne;
}

void viderLigne() {
    EntreeStandard& source = entreeStandard();
    for (int c = source.lire(); c != '\n'; c = source.lire()) {
        if (c == EOF) {
            throw FinEntree{};
        }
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

LectureInterruptible::LectureInterruptible() {
    entreeStandard().interruptible(true);
}

LectureInterruptible::~LectureInterruptible() {
    entreeStandard().interruptible(false);
}
