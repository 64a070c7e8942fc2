#pragma once

// The fixed-capacity tables both sessions own, column by column; their files are named in
// stockage/donnees.h.

#include "stockage/donnees.h"

// Where the records a loader left in its file begin: a loader stops before the end of its
// file at an unreadable record, a read error or a full table, and the next save of that
// table copies this part back after the records it writes, so that nothing is dropped.
struct PartieNonLue {
    long debut = -1; // offset of its first non-blank character; -1: the file was read whole
    int numero = 0;  // number of its first record, counted from 1
};

// Capacity of every table and of the cart.
inline constexpr int TAILLE_MAX = 100;

// Article catalogue: entries 0 .. nbArticles-1 are valid, in file order.
struct TableArticles {
    int refs[TAILLE_MAX]{};      // article reference
    float poids[TAILLE_MAX]{};   // kg per unit
    float volumes[TAILLE_MAX]{}; // litres per unit
    float prix[TAILLE_MAX]{};    // euros per unit, promotions included
    int nbArticles = 0;
    PartieNonLue suite{}; // what the loader did not read
};

// Client register: kitty balance and status (0 active, 1 suspended) per client number.
struct TableClients {
    int numeros[TAILLE_MAX]{};
    float cagnottes[TAILLE_MAX]{};
    int etats[TAILLE_MAX]{};
    int nbClients = 0;
    PartieNonLue suite{};
};

// Promotions placed on articles, in the order they were placed.
struct TablePromotions {
    int refsArticle[TAILLE_MAX]{};
    int pourcentages[TAILLE_MAX]{}; // whole percent
    int nbPromotions = 0;
    PartieNonLue suite{};
};

// Removes row i of the n rows of every column given: the rows after it move up one, in each
// column alike. The caller lowers its count.
template <typename... Colonnes> void retirerLigne(int i, int n, Colonnes*... colonnes) {
    for (int p = i; p + 1 < n; ++p) {
        ((colonnes[p] = colonnes[p + 1]), ...);
    }
}
