#pragma once

#include "core_logic/tables.h"
#include "stockage/sauvegarde.h"

#include <cstddef>
#include <cstdio>

// Client core logic: the validated console readers, the searches over int columns, the
// client file, the cart with its kitty arithmetic, its running totals and limit warnings,
// and the checkout verdict.

// Reads a non-negative int from standard input into *valeur, asking again after every
// refusal; discards the rest of the accepted line.
void verifInt(int* valeur);

// Reads a finite non-negative real from standard input into *valeur, asking again after
// every refusal; the rest of the accepted line stays in the input.
void verifFloat(float* valeur);

// First index i in 0 .. n-1 with colonne[i] == valeur, else -1 (n <= 0 gives -1 unread).
[[nodiscard]] int trouver_index_article(int valeur, const int* colonne, int n);

// The catalogue entry of cart reference ref among refs, else -1. Searched over the whole
// capacity: every cart reference was among the loaded entries when its line was added, so
// the first match is the article's own entry.
[[nodiscard]] int trouver_article_du_panier(int ref, const int* refs);

// The same search over the article references, written through *index; a miss also
// writes "Article non trouvé" to standard error.
void rechercheRefArticle(const int* refs, int valeur, int* index, int n);

// First index of client number valeur among numeros[0 .. n-1], else -1.
[[nodiscard]] int trouver_index_client(int valeur, const int* numeros, int n);

// Reads client records from fichier (the client file) into the columns, at most capacite
// entries, reporting an early stop on standard error; *suite tells where the records not
// loaded begin. Returns the number of entries.
[[nodiscard]] int lireClients(std::FILE* fichier, int* numeros, float* cagnottes, int* etats,
                              int capacite, PartieNonLue* suite);

// Loads the client file into the columns, at most capacite entries, and where its unread
// part begins into *suite (when given). Returns the number read, or -1 (reported) when the
// file cannot be opened or is not a regular file.
[[nodiscard]] int charger_clients(int* numeros, float* cagnottes, int* etats, int capacite,
                                  PartieNonLue* suite = nullptr);

// Loads the client file into *clients; a file that cannot be opened (reported by the
// loader) gives an empty register, never a count of -1.
void chargerRegistre(TableClients* clients);

// Writes the first nbClients entries to fichier in the client file's layout, balances to the
// cent. Returns false on a failed write.
[[nodiscard]] bool ecrireClients(std::FILE* fichier, const int* numeros, const float* cagnottes,
                                 const int* etats, int nbClients);

// Writes the new client file into lot, from the first nbClients entries, balances to the
// cent, followed by the unread part suite of the current file; replaces nothing yet.
// Returns true when it is ready; false, reported ("fopen: reason"), when it cannot be.
[[nodiscard]] bool sauvegarde_clients(const int* numeros, const float* cagnottes, const int* etats,
                                      int nbClients, const PartieNonLue& suite, Sauvegarde* lot);

// Saves the client file from *clients as a lot of its own (the checkout's save): every
// failure and notice told on standard error.
[[nodiscard]] IssueSauvegarde sauvegarderRegistre(const TableClients& clients);

// Kitty credit rate: a cart line credits the client's kitty with this share of its price.
inline constexpr double TAUX_CAGNOTTE = 0.1;

// The client's cart: lines 0 .. nbLignes-1 in the order they were added. A line holds a
// catalogue reference and a quantity (0 or more), never a price; the same reference may
// stand on several lines.
struct Panier {
    int refs[TAILLE_MAX]{};
    int quantites[TAILLE_MAX]{};
    int nbLignes = 0;
};

// The client session's settings; a budget of -1 (or anything not above 0) means none.
struct SessionClient {
    int numClient = 0;
    double budget = -1.0;   // euros; handed to the cart operations as a float
    float volumeMax = 0.0F; // litres
    float chargeMax = 0.0F; // kg
};

// Balance after a cart operation: cagnotte + taux × montant as one fused multiply-add in
// double precision, rounded once to float into *resultat. Returns false, *resultat left
// alone, when the result is not a finite float.
[[nodiscard]] bool ajuster_cagnotte(float cagnotte, double taux, float montant, float* resultat);

// Removes the first cart line holding ref (moving later lines down, *nbLignes - 1) and
// takes its credit back from numClient's balance. A reference or client that cannot be
// found changes nothing of what it would have been needed for.
void supprimer_article(int* refsPanier, int* quantites, int* nbLignes, int ref, int numClient,
                       const int* numeros, int nbClients, const int* refs, const float* prix,
                       float* cagnottes);

// Size of the limit-warning text (at most 199 bytes and its terminating zero) and of the
// buffer one warning is formatted into.
inline constexpr std::size_t TAILLE_ALERTES = 200;
inline constexpr std::size_t TAILLE_ALERTE = 100;

// Running totals of a cart and the limit warnings raised along its lines, as the summary
// and the checkout build them.
struct BilanPanier {
    float poidsTotal = 0.0F;  // kg
    float volumeTotal = 0.0F; // litres
    float prixTotal = 0.0F;   // euros
    char texteAlertes[TAILLE_ALERTES]{};
    bool alertesPerdues = false; // a warning did not fit: it and every later one are dropped
};

// Appends alerte to bilan->texteAlertes when the text stays within 199 bytes and no earlier
// warning was dropped; otherwise drops it and marks every later one as dropped too.
void ajouter_alerte(BilanPanier* bilan, const char* alerte);

// Adds up the cart lines in order (unit values times quantity, in float) and, after every
// line, tests load, volume and budget (when above 0) against the running totals, appending
// a warning for each breach. A reference missing from the catalogue is skipped. Prints
// nothing.
[[nodiscard]] BilanPanier bilan_panier(const int* refsPanier, int nbLignes, const int* refs,
                                       const float* poids, const float* volumes, const float* prix,
                                       const int* quantites, float volumeMax, float chargeMax,
                                       float budget);

// The checkout verdicts, in their order of precedence; the first that holds applies.
enum class VerdictPaiement {
    VolumeDepasse,        // the cart does not fit in the boot
    ChargeDepassee,       // the cart is above the maximum load
    SuspenduHorsBudget,   // suspended kitty, order over budget: not paid
    Suspendu,             // suspended kitty within budget: paid, kitty unused
    CagnotteInsuffisante, // over budget by more than the balance: not paid
    CagnotteSuffisante,   // over budget, the balance covers the excess: paid if deducted
    DansLeBudget,         // within budget or no budget: paid, any deduction is free
};

// The verdict of a cart of the given totals against the vehicle's limits, the budget (off
// when not above 0), the kitty status (1 suspended, any other value usable) and balance.
// Comparisons are strict: a total equal to its limit or to the budget is no breach.
[[nodiscard]] VerdictPaiement verdict_paiement(float poidsTotal, float volumeTotal, float prixTotal,
                                               float volumeMax, float chargeMax, float budget,
                                               int etat, float cagnotte);
