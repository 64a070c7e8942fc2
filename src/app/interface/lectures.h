#pragma once

#include "core_logic/enregistrement.h"

#include <functional>

// The read loops that the dialogues of both interfaces share: a number looked up in a
// column, the yes/no answer, and the question that follows a failed save. What the
// dialogues keep different is passed in.

// The channel a refusal is written to.
enum class Canal { Sortie, Erreurs };

// A refusal: its text, where "%d" (at most once) stands for the number typed, and its
// channel.
struct Refus {
    const char* message;
    Canal canal;
};

// Whether the number asked for must be among the column's entries or must not be.
enum class Recherche { Present, Absent };

// Reads numbers with verifInt until one is (Present) or is not (Absent) among
// colonne[0 .. n-1], answering each miss with refus. Writes the accepted number through
// *numero and returns its first index (Present) or -1 (Absent).
[[nodiscard]] int lireDansColonne(const int* colonne, int n, Recherche voulu, Refus refus,
                                  int* numero);

// When the rest of a refused line is discarded: before its message is written or after.
enum class Vidage { AvantMessage, ApresMessage };

// Reads answers with "%d" until one is 0 or 1 and returns it; each refused answer gets refus
// and the rest of its line discarded, in the order vidage says. The rest of an accepted line
// stays in the input.
[[nodiscard]] int lireOuiNon(Refus refus, Vidage vidage);

// Runs sauvegarder until its save holds (done, or left to the next start), asking after each
// failure (with the failure message on standard error) whether to try again, read like the
// checkout's yes/no questions. Returns the last issue: Echec when the user gives up.
[[nodiscard]] IssueSauvegarde
sauvegarderAvecReprise(const std::function<IssueSauvegarde()>& sauvegarder);
