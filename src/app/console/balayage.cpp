#include "console/balayage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

bool estBlanc(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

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

// Case as in the C locale, whatever the locale (digits are the same in all).
int minuscule(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int sauterBlancs(const Source& source) {
    int c = source.lire();
    while (estBlanc(c)) {
        c = source.lire();
    }
    return c;
}

// The text of one real number being scanned as scanf scans it: the longest run of characters
// that starts a number, c being the one character of look-ahead. With virgule, a comma serves
// as the decimal point (only one of the two can stand in a number); texte keeps a point.
struct ScanReel {
    const Source& source;
    int c;
    bool virgule;
    std::string texte;

    // Takes c into the text and reads the next character.
    void prendre() {
        texte.push_back(c == ',' ? '.' : static_cast<char>(c));
        c = source.lire();
    }

    // Takes the letters of mot, in any case; false at the first one that differs.
    bool suivre(const char* mot) {
        for (; *mot != '\0'; ++mot) {
            if (minuscule(c) != *mot) {
                return false;
            }
            prendre();
        }
        return true;
    }

    // Takes the digits of the base (hexadecimal or decimal); returns how many were taken.
    int chiffres(bool hexa) {
        int n = 0;
        for (; (hexa ? std::isxdigit(c) : std::isdigit(c)) != 0; ++n) {
            prendre();
        }
        return n;
    }
};

// Scans a decimal or hexadecimal number without its sign; false when the run is not a whole
// number ("1e", "0x", ".").
bool scannerNombre(ScanReel& scan) {
    bool hexa = false;
    int mantisse = 0;
    if (scan.c == '0') {
        scan.prendre();
        hexa = minuscule(scan.c) == 'x';
        mantisse = hexa ? 0 : 1; // the 0 is a digit, but for the one of 0x
        if (hexa) {
            scan.prendre();
        }
    }
    mantisse += scan.chiffres(hexa);
    if (scan.c == '.' || (scan.virgule && scan.c == ',')) {
        scan.prendre();
        mantisse += scan.chiffres(hexa);
    }
    if (mantisse == 0) {
        return false;
    }
    if (minuscule(scan.c) != (hexa ? 'p' : 'e')) {
        return true;
    }
    scan.prendre();
    if (scan.c == '+' || scan.c == '-') {
        scan.prendre();
    }
    return scan.chiffres(false) > 0;
}

// Scans a real: an optional sign, then inf, infinity, nan, nan(chars) or a number. False when
// the run is not a whole real ("-", "in", "nan(x"); the character that ended it is put back.
bool scannerReel(ScanReel& scan) {
    if (scan.c == '+' || scan.c == '-') {
        scan.prendre();
    }
    bool complet = false;
    if (minuscule(scan.c) == 'i') {
        complet = scan.suivre("inf") && (minuscule(scan.c) != 'i' || scan.suivre("inity"));
    } else if (minuscule(scan.c) != 'n') {
        complet = scannerNombre(scan);
    } else if (scan.suivre("nan")) {
        complet = scan.c != '(';
        if (!complet) {
            do {
                scan.prendre();
            } while (std::isdigit(scan.c) != 0 ||
                     (minuscule(scan.c) >= 'a' && minuscule(scan.c) <= 'z') || scan.c == '_');
            complet = scan.c == ')';
            if (complet) {
                scan.prendre();
            }
        }
    }
    scan.source.rendre(scan.c);
    return complet;
}

template <typename Reel> Lecture lireReelDe(const Source& source, bool virgule, Reel* valeur) {
    const int c = sauterBlancs(source);
    if (c == EOF) {
        return Lecture::Fin;
    }
    ScanReel scan{source, c, virgule, {}};
    if (!scannerReel(scan)) {
        return Lecture::Invalide;
    }
    if constexpr (std::is_same_v<Reel, float>) {
        *valeur = std::strtof(scan.texte.c_str(), nullptr);
    } else {
        *valeur = std::strtod(scan.texte.c_str(), nullptr);
    }
    return Lecture::Ok;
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
    if (std::isdigit(c) == 0) {
        source.rendre(c);
        return Lecture::Invalide;
    }
    // Accumulated in 64 bits and capped just past the int range, so that any run of
    // digits is consumed and an out-of-range value is refused rather than wrapped.
    constexpr std::int64_t plafond = std::int64_t{INT_MAX} + 2;
    std::int64_t absolu = 0;
    for (; std::isdigit(c) != 0; c = source.lire()) {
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
    for (; c != EOF && !estBlanc(c); c = source.lire()) {
        mot->push_back(static_cast<char>(c));
    }
    source.rendre(c);
    return Lecture::Ok;
}

Lecture lireReel(const Source& source, bool virgule, float* valeur) {
    return lireReelDe(source, virgule, valeur);
}
Lecture lireReelDouble(const Source& source, bool virgule, double* valeur) {
    return lireReelDe(source, virgule, valeur);
}

Lecture lireEntier(std::FILE* flux, int* valeur) {
    return lireEntier(sourceDe(flux), valeur);
}
Lecture lireReel(std::FILE* flux, float* valeur) {
    return lireReel(sourceDe(flux), false, valeur);
}
Lecture lireMot(std::FILE* flux, std::string* mot) {
    return lireMot(sourceDe(flux), mot);
}
