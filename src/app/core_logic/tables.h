#pragma once

// The fixed-capacity tables both sessions own, column by column, and the data files
// they are loaded from. Paths are relative to the working directory.

// Capacity of every table and of the cart.
inline constexpr int TAILLE_MAX = 100;

inline constexpr const char* FICHIER_ARTICLES = "donnee/articles.txt";
inline constexpr const char* FICHIER_CLIENTS = "donnee/client.txt";
inline constexpr const char* FICHIER_PROMOTIONS = "donnee/promotion.txt";
inline constexpr const char* FICHIER_MDP = "donnee/mdp.txt";

// Article catalogue: entries 0 .. nbArticles-1 are valid, in file order.
struct TableArticles {
    int refs[TAILLE_MAX]{};      // article reference
    float poids[TAILLE_MAX]{};   // kg per unit
    float volumes[TAILLE_MAX]{}; // litres per unit
    float prix[TAILLE_MAX]{};    // euros per unit, promotions included
    int nbArticles = 0;
};

// Client register: kitty balance and status (0 active, 1 suspended) per client number.
struct TableClients {
    int numeros[TAILLE_MAX]{};
    float cagnottes[TAILLE_MAX]{};
    int etats[TAILLE_MAX]{};
    int nbClients = 0;
};

// Promotions placed on articles, in the order they were placed.
struct TablePromotions {
    int refsArticle[TAILLE_MAX]{};
    int pourcentages[TAILLE_MAX]{}; // whole percent
    int nbPromotions = 0;
};
