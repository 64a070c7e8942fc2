#pragma once

#include <cstddef>
#include <functional>

// Client interface: the console dialogues of the client session.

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

// Runs the whole client session: loads articles and clients, set-up, menu loop, and on
// choice 9 checkout, save of the client file and goodbye. Returns 0 then, or 1 when the
// save failed and was given up; returns -1, having written a message to standard error,
// asked nothing and written no file, when no client is registered.
[[nodiscard]] int global_client();

// Runs sauvegarder until it succeeds, asking after each failure (with the failure message on
// standard error) whether to try again. Returns true once saved, false when the user gives
// up.
[[nodiscard]] bool sauvegarderAvecReprise(const std::function<bool()>& sauvegarder);

// Set-up dialogue: reads a registered client number into *numClient, the budget into *budget
// only if the client wants one, then *volumeMax and *chargeMax.
void configurer_session_client(const int* numeros, int nbClients, double* budget, float* volumeMax,
                               float* chargeMax, int* numClient);

// Shows the menu and reads a choice (0 to 6 or 9) into *choix, asking until one is typed.
void menu_client(int* choix);

// Prints the greeting box and the client menu to standard output.
void affiche_client();

// Reads a catalogue reference and a quantity, credits numClient's kitty with its share of
// the line price, appends the line to the cart (*nbLignes + 1) and shows the summary.
// Refuses, asking nothing, a full cart or an empty catalogue, and refuses a line whose
// price or new balance would not be a finite float; the cart and balances are then unchanged.
void ajouter_article_au_panier(int numClient, const int* refs, const float* poids,
                               const float* volumes, const float* prix, const int* numeros,
                               float* cagnottes, int nbArticles, int nbClients, float volumeMax,
                               float chargeMax, int* refsPanier, int* quantites, int* nbLignes,
                               float budget);

// Reads a reference standing in the cart and removes its first line, taking its credit back
// (*nbLignes - 1). With an empty cart only a message is written.
void supprimer_article_du_panier(int* refsPanier, int* quantites, int* nbLignes, float* cagnottes,
                                 int numClient, const int* numeros, int nbClients, const int* refs,
                                 const float* prix);

// Reads a reference standing in the cart and a new quantity for its first line, adjusting
// numClient's kitty by the difference. With an empty cart only a message is written; a
// change whose line price or balance would not be a finite float is refused, unchanged.
void modifier_quantite_article_panier(const int* refsPanier, int* quantites, const int* nbLignes,
                                      float* cagnottes, int numClient, const float* prix,
                                      const int* refs, int nbClients, const int* numeros);

// Removes every cart line, first line first, taking each line's credit back; *nbLignes
// ends at 0.
void reinitialiser_panier(int* refsPanier, int* quantites, int* nbLignes, float* cagnottes,
                          int numClient, const int* numeros, int nbClients, const int* refs,
                          const float* prix);

// Prints the cart summary to standard output: one row per line, the totals, numClient's
// balance and the limit warnings. Changes nothing.
void affiche_recap_panier(const int* refsPanier, int nbLignes, const int* refs, const float* poids,
                          const float* volumes, const float* prix, const int* quantites,
                          const float* cagnottes, int numClient, const int* numeros, int nbClients,
                          float volumeMax, float chargeMax, float budget);

// Checkout: prints the totals and the payment verdict, and may deduct from numClient's
// kitty (cagnottes updated) after asking.
void quitter_application(const int* refsPanier, int nbLignes, const int* refs, const float* poids,
                         const float* volumes, const float* prix, const int* quantites,
                         float* cagnottes, int numClient, const int* numeros, int nbClients,
                         float budget, const int* etats, float volumeMax, float chargeMax);

// Subtracts montant from numClient's balance and reports the new one; refuses, with a
// message on standard error and the balance unchanged, an unknown client or a balance
// below montant.
void deduire_cagnotte(int numClient, float montant, const int* numeros, float* cagnottes,
                      int nbClients);

// Appends alerte to bilan->texteAlertes when the text stays within 199 bytes and no earlier
// warning was dropped; otherwise drops it and marks every later one as dropped too.
void ajouter_alerte(BilanPanier* bilan, const char* alerte);

// Adds up the cart lines in order (unit values times quantity, in float) and, after every
// line, tests load, volume and budget (when above 0) against the running totals, appending
// a warning for each breach. With afficherLignes it also prints each line's row.
[[nodiscard]] BilanPanier bilan_panier(const int* refsPanier, int nbLignes, const int* refs,
                                       const float* poids, const float* volumes, const float* prix,
                                       const int* quantites, float volumeMax, float chargeMax,
                                       float budget, bool afficherLignes);
