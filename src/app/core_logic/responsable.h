#pragma once

#include "core_logic/tables.h"
#include "stockage/sauvegarde.h"

#include <cstddef>
#include <cstdio>

// Manager core logic: the articles and promotions files, and the letter-shifted password
// file.

// Reads article records from fichier (the articles file) into the columns, at most capacite
// entries, reporting an early stop on standard error; *suite tells where the records not
// loaded begin. Returns the number of entries.
[[nodiscard]] int lireArticles(std::FILE* fichier, int* refs, float* poids, float* volumes,
                               float* prix, int capacite, PartieNonLue* suite);

// Loads the articles file into the columns, at most capacite entries, and where its unread
// part begins into *suite (when given). Returns the number read, or -1 (reported) when the
// file cannot be opened or is not a regular file.
[[nodiscard]] int chargementArticles(int* refs, float* poids, float* volumes, float* prix,
                                     int capacite, PartieNonLue* suite = nullptr);

// Loads the articles file into *articles; a file that cannot be opened (reported by the
// loader) gives an empty catalogue, never a count of -1.
void chargerCatalogue(TableArticles* articles);

// Writes the first nbArticles entries to fichier in the articles file's layout, reals to the
// cent. Returns false on a failed write.
[[nodiscard]] bool ecrireArticles(std::FILE* fichier, const int* refs, const float* poids,
                                  const float* volumes, const float* prix, int nbArticles);

// Writes the new articles file into lot, from the first nbArticles entries, reals to the
// cent, followed by the unread part suite of the current file; replaces nothing yet. Returns
// true when it is ready; false, reported with the file and the reason, when it cannot be.
[[nodiscard]] bool sauvegardArticles(const int* refs, const float* poids, const float* volumes,
                                     const float* prix, int nbArticles, const PartieNonLue& suite,
                                     Sauvegarde* lot);

// Reads promotion records from fichier (the promotions file), at most capacite entries (a
// full table stops silently, a broken record or a read error is reported); *suite tells
// where the records not loaded begin. Returns the number of entries.
[[nodiscard]] int lirePromotions(std::FILE* fichier, int* refsArticle, int* pourcentages,
                                 int capacite, PartieNonLue* suite);

// Loads the promotions file, at most capacite entries, and where its unread part begins
// into *suite (when given). Returns the number read, or -1 (reported) when the file cannot
// be opened or is not a regular file.
[[nodiscard]] int chargementReduc(int* refsArticle, int* pourcentages, int capacite,
                                  PartieNonLue* suite = nullptr);

// Loads the promotions file into *promotions; a file that cannot be opened (reported by the
// loader) gives an empty table, never a count of -1.
void chargerPromotions(TablePromotions* promotions);

// Writes the first nbPromotions entries to fichier in the promotions file's layout. Returns
// false on a failed write.
[[nodiscard]] bool ecrirePromotions(std::FILE* fichier, const int* refsArticle,
                                    const int* pourcentages, int nbPromotions);

// Writes the new promotions file into lot, from the first nbPromotions entries, followed by
// the unread part suite of the current file; replaces nothing yet. Returns true when it is
// ready; false, reported with the file and the reason, when it cannot be.
[[nodiscard]] bool sauvegardeReduc(const int* refsArticle, const int* pourcentages,
                                   int nbPromotions, const PartieNonLue& suite, Sauvegarde* lot);

// Shifts every ASCII letter of texte forward by decalage places in its own case, in place;
// other bytes are left as they are.
void chiffrementCesar(char* texte, int decalage);

// The same forward shift: the login shifts the typed password as the stored one was.
void dechiffrerCesar(char* texte, int decalage);

// Compares the typed password with the stored one, shifting saisie in place by the stored
// shift. Returns 0 on a match, -2 on a mismatch, -1 when the password file cannot be
// opened or does not hold a word and a number.
[[nodiscard]] int decodageMDP(char* saisie);

// Writes into flux the password file's text: motDePasse shifted by decalage (in a copy,
// wiped afterwards) and the shift. False on a failed write.
[[nodiscard]] bool ecrireMotDePasse(std::FILE* flux, const char* motDePasse, int decalage);

// Shifts motDePasse in place and writes it with its shift as the password file (owner
// only), the save's outcome into *issue when given. Returns 0, or -1 (reported) when the
// file cannot be written; the old file then stays whole.
[[nodiscard]] int enregistrerMotDePasse(char* motDePasse, int decalage,
                                        IssueSauvegarde* issue = nullptr);

// True when confirmation is exactly nouveau; false, said on standard error, otherwise.
[[nodiscard]] bool memesMotsDePasse(const char* nouveau, const char* confirmation);

// Saves nouveau with enregistrerMotDePasse (its outcome into *issue when given) if it equals
// confirmation. Returns 0 when saved, -1 (reported) when the entries differ or the file
// cannot be written.
[[nodiscard]] int verifModifMDP(char* nouveau, const char* confirmation, int decalage,
                                IssueSauvegarde* issue = nullptr);

// Adds a client: asks for a new number (affichAjoutClient) and appends it with a kitty of 0
// and status 0, incrementing *nbClients. A full table is refused before anything is asked.
void ajouterClient(int* numeros, float* cagnottes, int* etats, int* nbClients);

// Asks for a new article (affichAjoutArticle) and appends it, incrementing *nbArticles.
// Returns 0, or -2 (reported, table unchanged) when *nbArticles has reached capacite.
int ajouterArticle(int* refs, float* poids, float* volumes, float* prix, int* nbArticles,
                   int capacite);

// Asks for a reference (affichSupprimerArticle) and deletes that article, closing the gap in
// the four columns and decrementing *nbArticles; an unknown reference changes nothing.
void supprimerArticle(int* refs, float* poids, float* volumes, float* prix, int* nbArticles);

// Asks for a reference and three new values (affichModifierArticle) and replaces that
// article's weight, volume and price; an unknown reference changes nothing.
void modifierArticle(const int* refs, float* poids, float* volumes, float* prix, int nbArticles);

// Removes a promotion chosen with affichSuprReduc (its first entry), closing the gap and
// decrementing *nbPromotions, then restores the article's price with retrouvePrix when the
// article still exists. An empty promotion table is refused at once.
void suppressionReduc(int* refsArticle, int* pourcentages, int* nbPromotions, const int* refs,
                      float* prix, int nbArticles);

// Prints "BLABLA<pourcentage>" and returns the price before a promotion of pourcentage,
// computed in double and rounded to float; prixReduit itself when the percentage is 100 or
// the result would not be a finite float.
[[nodiscard]] float retrouvePrix(int pourcentage, float prixReduit);
