#pragma once

#include <functional>

// Manager interface: the console dialogues of the manager session, and the catalogue
// listing that both sessions show.

// Prints the catalogue listing of the first nbArticles entries to standard output.
void affichArticles(const int* refs, const float* poids, const float* volumes, const float* prix,
                    int nbArticles);

// Runs the password login once: discards the rest of the interface-choice line, reads the
// next line as the password (without echo on a terminal) and compares it with the stored
// one. Returns 0 when it matches, -1 when the password file cannot be opened, -2 otherwise.
[[nodiscard]] int affichageConnexion();

// Runs the manager session: loads articles, clients and promotions, loops on the menu, and
// on choice 14 rewrites the three files together and says goodbye. Returns 0 once they are
// saved, 1 when the save failed and was given up.
[[nodiscard]] int global_resp();

// Shows the menu and reads a choice until it lies in 0 .. 14, stored through *choix; the
// rest of the line after an accepted choice stays in the input.
void menu_resp(int* choix);

// Prints the manager menu, greeting box included, to standard output.
void affiche_resp();

// Asks for a client number and shows that client, or says it is unknown.
void affichUnClient(const int* numeros, const float* cagnottes, const int* etats, int nbClients);

// Lists the first nbClients clients.
void affichClients(const int* numeros, const float* cagnottes, const int* etats, int nbClients);

// Asks until a number not among numeros[0 .. nbClients-1] is typed, stored through *numero.
void affichAjoutClient(const int* numeros, int nbClients, int* numero);

// Asks for an existing client and deletes it after confirmation, closing the gap in the
// three columns and decrementing *nbClients. An empty table is refused at once.
void suppressionClient(int* numeros, float* cagnottes, int* etats, int* nbClients);

// Asks for an existing client and, after confirmation, suspends (status 0) or re-activates
// (any other status) its kitty in etats. An empty table is refused at once.
void affichModifClient(const int* numeros, int* etats, int nbClients);

// Asks for a reference and shows that article, or says it is unknown.
void affichUnArticle(const int* refs, const float* poids, const float* volumes, const float* prix,
                     int nbArticles);

// Asks for a reference not among refs[0 .. nbArticles-1], then the weight, volume and price
// of the new article, written through the four pointers.
void affichAjoutArticle(int* ref, float* poids, float* volume, float* prix, const int* refs,
                        int nbArticles);

// Asks for the reference of the article to delete, written through *ref.
void affichSupprimerArticle(int* ref);

// Asks for a reference and the new weight, volume and price, written through the pointers.
void affichModifierArticle(int* ref, float* poids, float* volume, float* prix);

// Places a promotion: asks for an existing article and a percentage in 0 .. 100, reduces
// its price in prix and appends the reference and the whole percentage to the promotion
// columns, incrementing *nbPromotions. A full promotion table or an empty catalogue is
// refused at once.
void creerReduc(int* refsArticle, int* pourcentages, int* nbPromotions, int capacite,
                const int* refs, float* prix, int nbArticles);

// Asks until a reference among refsArticle[0 .. nbPromotions-1] is typed; writes the index
// of its first entry through *index and returns the reference. Needs nbPromotions > 0.
[[nodiscard]] int affichSuprReduc(const int* refsArticle, int nbPromotions, int* index);

// Password change dialogue: asks for confirmation, the new password twice and the shift,
// then saves it at once through verifModifMDP; reports the outcome. Returns the exit
// status the session owes it: 1 when the new password could not be confirmed on disk, else 0.
[[nodiscard]] int affichModifMDP();

// What becomes of a new password once read: given the word, its second entry and the shift,
// returns 0 when it was saved, anything else (reported) when not.
using EnregistrementMDP = std::function<int(char* nouveau, const char* confirmation, int decalage)>;

// The password change from the new password on: asks for the word (at most 20 characters)
// and its second entry, without echo on a terminal, and for the shift, then hands them to
// enregistrer. Returns 0 when saved; -1 when the word was too long or enregistrer failed,
// either said on standard output. The success line is the caller's.
[[nodiscard]] int affichNouveauMDP(const EnregistrementMDP& enregistrer);

// panier --init: in a working directory whose donnee/ is missing or holds none of the four
// data files (else refused at once), takes its lock and finishes an interrupted save when it
// exists, asks for the manager's password as the password change does and only then makes
// the shop (creerBoutique). Returns the exit status: 0 once it is made and on disk, else 1.
[[nodiscard]] int initialiser();
