#pragma once

#include <cstdio>
#include <string>

// Text scanning with the rules of one scanf directive in the C locale, shared by the data
// files and standard input: a number or a word is taken from any source of characters.

// Outcome of one conversion: a value, text that is not one (what was scanned is consumed,
// the character that ended it stays), or the end of the stream before any character of an
// item.
enum class Lecture { Ok, Invalide, Fin };

// Where the scanners take their characters from: lire gives the next byte or EOF; rendre puts
// back the byte lire last gave (once). Plain function pointers over the source's state.
struct Source {
    int (*lireOctet)(void* etat);
    void (*rendreOctet)(void* etat, int c);
    void* etat;
    [[nodiscard]] int lire() const { return lireOctet(etat); }
    void rendre(int c) const { rendreOctet(etat, c); }
};

// True for the white space of the C locale, whatever the locale: space, \t, \n, \v, \f, \r.
[[nodiscard]] bool estBlanc(int c);

// "%d": skips white space, reads an optionally signed decimal integer. A value outside the
// int range is Invalide, never wrapped. Writes *valeur only on Ok.
[[nodiscard]] Lecture lireEntier(const Source& source, int* valeur);

// "%f" and "%lf": skips white space, reads a decimal or hexadecimal real, inf or nan,
// correctly rounded; with virgule a comma may stand for the decimal point. Writes *valeur
// only on Ok (the value may be non-finite).
[[nodiscard]] Lecture lireReel(const Source& source, bool virgule, float* valeur);
[[nodiscard]] Lecture lireReelDouble(const Source& source, bool virgule, double* valeur);

// "%s": skips white space, reads one word of any length into *mot.
[[nodiscard]] Lecture lireMot(const Source& source, std::string* mot);

// The same reads on a stdio stream (the data files), the decimal point alone.
[[nodiscard]] Lecture lireEntier(std::FILE* flux, int* valeur);
[[nodiscard]] Lecture lireReel(std::FILE* flux, float* valeur);
[[nodiscard]] Lecture lireMot(std::FILE* flux, std::string* mot);
