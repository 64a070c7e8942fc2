#include "console/balayage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// A stdio stream as a source.
Source sourceDe(std::FILE* flux) {
    return {[](void* etat) { return getc_unlocked(static_cast<std::FILE*>(etat)); },
            [](void* etat, int c) {
                if (c != EOF) {
                    (void)std::ungetc(c, static_cast<std::FILE*>(etat));
                }
            },
            flux};
}

int sauterBlancs(const Source& source) {
    int c = source.lire();
    while (c != EOF && std::isspace(c) != 0) {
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
    return c == EOF ? EOF : std::tolower(c);
}

// Scans the text of one real number, c being its first character. Like scanf, it takes
// the longest run of characters that starts a number, one character of look-ahead, and
// fails when that run is not a whole number ("1e", "0x", "-"). The character that ended
// the run is put back. With virgule, a comma serves as the decimal point (only one of the
// two can stand in a number); the text keeps a point for the conversion.
class ScanReel {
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
        while (c_ != EOF && (std::isalnum(c_) != 0 || c_ == '_')) {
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

template <typename Reel, typename Conversion>
Lecture lireReelDe(const Source& source, bool virgule, Reel* valeur, Conversion convertir) {
    const int c = sauterBlancs(source);
    if (c == EOF) {
        return Lecture::Fin;
    }
    ScanReel scan(source, c, virgule);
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

} // namespace

Lecture lireEntier(const Source& source, int* valeur) {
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

Lecture lireMot(const Source& source, std::string* mot) {
    int c = sauterBlancs(source);
    if (c == EOF) {
        return Lecture::Fin;
    }
    mot->clear();
    for (; c != EOF && std::isspace(c) == 0; c = source.lire()) {
        mot->push_back(static_cast<char>(c));
    }
    source.rendre(c);
    return Lecture::Ok;
}

Lecture lireReel(const Source& source, bool virgule, float* valeur) {
    return lireReelDe(source, virgule, valeur, versFloat);
}
Lecture lireReelDouble(const Source& source, bool virgule, double* valeur) {
    return lireReelDe(source, virgule, valeur, versDouble);
}

Lecture lireEntier(std::FILE* flux, int* valeur) {
    return lireEntier(sourceDe(flux), valeur);
}
Lecture lireReel(std::FILE* flux, float* valeur) {
    return lireReel(sourceDe(flux), false, valeur);
}
Lecture lireReelDouble(std::FILE* flux, double* valeur) {
    return lireReelDouble(sourceDe(flux), false, valeur);
}
Lecture lireMot(std::FILE* flux, std::string* mot) {
    return lireMot(sourceDe(flux), mot);
}
