#pragma once

#include "console/balayage.h"

#include <cstdint>
#include <exception>
#include <string>

// Standard input, read through a buffer of this module's own, never through stdin: standard
// output is written out before every read of it that could wait, so each prompt is visible
// whatever standard output is, while a script read from a file causes no flush at all.

// Thrown when standard input ends or fails; main turns it into the end-of-input message and
// exit status 1, so no read loop can spin at end of input.
struct FinEntree : std::exception {
    [[nodiscard]] const char* what() const noexcept override { return "fin de l'entrée standard"; }
};

// The scanners on standard input: true for a value, false for text that is not one. Throw
// FinEntree at end of input. The reals also take a comma for the decimal point ("12,50" is
// 12.5; "12,5,3" reads 12.5 and leaves ",3"); the data files keep the point.
[[nodiscard]] bool saisirEntier(int* valeur);
[[nodiscard]] bool saisirReel(float* valeur);
[[nodiscard]] bool saisirReelDouble(double* valeur);
[[nodiscard]] std::string saisirMot();

// Reads the rest of the current input line and returns it without its newline; a last line
// without newline counts. Throws FinEntree when input ends before any character.
[[nodiscard]] std::string saisirLigne();

// Outcome of a read of a secret: a value, the end of input, or a wait for input that a
// signal interrupted (what was read before it stays consumed).
enum class Secret { Lu, Fin, Interrompu };

// saisirLigne for a secret: the line in *texte, or why there is none.
[[nodiscard]] Secret saisirInterruptible(std::string* texte);

// Discards standard input up to and including the next newline, or to its end: a last line
// without newline counts as a line (the next read then meets the end of input).
void viderLigne();

// Forgets what standard input's buffer holds and its end of input, for a standard input that
// was replaced by another file (file descriptor 0 reopened).
void reprendreEntreeStandard();

// Bytes of standard input consumed by the reads so far, since the start or the last
// reprendreEntreeStandard.
[[nodiscard]] std::uint64_t positionEntreeStandard();

// True once a read of standard input has met its end.
[[nodiscard]] bool entreeStandardFinie();

// Number of read(2) calls made on standard input so far: a change across a read shows that
// it waited for the keyboard.
[[nodiscard]] unsigned long lecturesEntreeStandard();
