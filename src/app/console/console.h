#pragma once

#include "console/sortie.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

// Text scanning with the rules of one scanf directive (C locale), console input that
// turns the end of standard input into an exception, and the program's two output
// channels. Every dialogue and every loader reads through here. Standard input is read
// through a buffer of this module's own, never through stdin: standard output is flushed
// before every read of it that could wait, so each prompt is visible whatever standard
// output is.

// Outcome of one conversion: a value, text that is not one (what was scanned is
// consumed, the character that ended it stays), or the end of the stream before any
// character of an item.
enum class Lecture { Ok, Invalide, Fin };

// Thrown when standard input ends or fails; main turns it into the end-of-input message
// and exit status 1, so no read loop can spin at end of input.
struct FinEntree : std::exception {
    [[nodiscard]] const char* what() const noexcept override;
};

// "%d": skips white space, reads an optionally signed decimal integer. A value outside
// the int range is Invalide, never wrapped. Writes *valeur only on Ok.
[[nodiscard]] Lecture lireEntier(std::FILE* flux, int* valeur);

// "%f" and "%lf": skips white space, reads a decimal or hexadecimal real, inf or nan,
// correctly rounded. Writes *valeur only on Ok (the value may be non-finite).
[[nodiscard]] Lecture lireReel(std::FILE* flux, float* valeur);
[[nodiscard]] Lecture lireReelDouble(std::FILE* flux, double* valeur);

// "%s": skips white space, reads one word of any length into *mot.
[[nodiscard]] Lecture lireMot(std::FILE* flux, std::string* mot);

// The same reads on standard input: true for a value, false for text that is not one.
// Throw FinEntree at end of input. The reals also take a comma for the decimal point
// ("12,50" is 12.5; "12,5,3" reads 12.5 and leaves ",3"); the data files keep the point.
[[nodiscard]] bool saisirEntier(int* valeur);
[[nodiscard]] bool saisirReel(float* valeur);
[[nodiscard]] bool saisirReelDouble(double* valeur);
[[nodiscard]] std::string saisirMot();

// Reads the rest of the current input line and returns it without its newline; a last
// line without newline counts. Throws FinEntree when input ends before any character.
[[nodiscard]] std::string saisirLigne();

// Discards standard input up to and including the next newline; throws FinEntree if
// input ends first.
void viderLigne();

// Forgets what standard input's buffer holds and its end of input, for a standard input
// that was replaced by another file (file descriptor 0 reopened).
void reprendreEntreeStandard();

// Bytes of standard input consumed by the reads so far, since the start or the last
// reprendreEntreeStandard.
[[nodiscard]] std::uint64_t positionEntreeStandard();

// True once a read of standard input has met its end.
[[nodiscard]] bool entreeStandardFinie();
