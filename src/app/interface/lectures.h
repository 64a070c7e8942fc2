#pragma once

#include "console/entree.h"
#include "console/sortie.h"
#include "stockage/sauvegarde.h"

#include <functional>
#include <type_traits>

// The one read-until-valid loop of every dialogue of both interfaces, and the loops built on
// it that both sessions share: a number looked up in a column, the yes/no answer, and the
// question that follows a failed save. What the dialogues keep different is passed as data.

// The channel a refusal is written to.
enum class Canal { Sortie, Erreurs };

// A refusal: its text, where "%d" (at most once) stands for the number typed, and its
// channel.
struct Refus {
    const char* message;
    Canal canal;
};

// When the rest of a refused line is discarded: before its message is written, after it, or
// not at all (the read took its line already).
enum class Vidage { AvantMessage, ApresMessage, Aucun };

// How one question is asked again: invite is printed before every read (nullptr when the
// caller's prompt, printed once, stands); a refused answer gets menu printed again (when
// given), then refus, with the rest of its line discarded as vidage says; an accepted answer
// leaves the rest of its line in the input, unless viderSiAccepte.
struct Question {
    const char* invite;
    Refus refus;
    Vidage vidage;
    bool viderSiAccepte = false;
    void (*menu)() = nullptr;
};

// Writes question's refusal of the answer numero, the rest of the line discarded around it.
void refuser(const Question& question, int numero);

// Reads values with lire (a saisir* of standard input: false for text that is not a value)
// until one that valide accepts, each other answer refused as question says; returns it.
// Throws FinEntree at end of input.
template <typename T, typename Valide>
T demander(const Question& question, bool (*lire)(T*), Valide valide) {
    T valeur{};
    for (;;) {
        if (question.invite != nullptr) {
            afficher("%s", question.invite);
        }
        if (lire(&valeur) && valide(valeur)) {
            if (question.viderSiAccepte) {
                viderLigne();
            }
            return valeur;
        }
        if constexpr (std::is_same_v<T, int>) {
            refuser(question, valeur);
        } else {
            refuser(question, 0);
        }
    }
}

// Whether the number asked for must be among the column's entries or must not be.
enum class Recherche { Present, Absent };

// Reads numbers with verifInt until one is (Present) or is not (Absent) among
// colonne[0 .. n-1], answering each miss with refus. Writes the accepted number through
// *numero and returns its first index (Present) or -1 (Absent).
[[nodiscard]] int saisirDansColonne(const int* colonne, int n, Recherche voulu, Refus refus,
                                    int* numero);

// Reads answers with "%d" until one is 0 or 1 and returns it; each refused answer gets refus
// and the rest of its line discarded, in the order vidage says. The rest of an accepted line
// stays in the input.
[[nodiscard]] int saisirOuiNon(Refus refus, Vidage vidage);

// Runs sauvegarder until its save holds (done, or left to the next start), asking after each
// failure (with the failure message on standard error) whether to try again, read like the
// checkout's yes/no questions. Returns the last issue: Echec when the user gives up.
[[nodiscard]] IssueSauvegarde
sauvegarderAvecReprise(const std::function<IssueSauvegarde()>& sauvegarder);
