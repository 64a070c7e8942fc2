#pragma once

// Client interface: the console dialogues of the client session.

// Runs the whole client session: loads articles and clients, set-up, menu loop, and on
// choice 9 checkout, save of the client file and goodbye. Returns 0 once it is saved and on
// disk, else 1; -1, having written a message to standard error, asked nothing and written
// no file, when no client is registered.
[[nodiscard]] int global_client();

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
// kitty (cagnottes updated) after asking. When the payment is not made, the kitty credits
// of the cart are cancelled: numClient's balance goes back to cagnotteChargee, the balance
// loaded at the start of the session, and a line says so.
void quitter_application(const int* refsPanier, int nbLignes, const int* refs, const float* poids,
                         const float* volumes, const float* prix, const int* quantites,
                         float* cagnottes, int numClient, const int* numeros, int nbClients,
                         float budget, const int* etats, float volumeMax, float chargeMax,
                         float cagnotteChargee);

// Subtracts montant from numClient's balance and reports the new one; refuses, with a
// message on standard error and the balance unchanged, an unknown client or a balance
// below montant.
void deduire_cagnotte(int numClient, float montant, const int* numeros, float* cagnottes,
                      int nbClients);
