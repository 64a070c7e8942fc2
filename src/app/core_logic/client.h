#pragma once

#include "core_logic/tables.h"

// Client core logic: the validated console readers, the searches over int columns, and
// the client file.

// Reads a non-negative int from standard input into *valeur, asking again after every
// refusal; discards the rest of the accepted line.
void verifInt(int* valeur);

// Reads a finite non-negative real from standard input into *valeur, asking again after
// every refusal; the rest of the accepted line stays in the input.
void verifFloat(float* valeur);

// First index i in 0 .. n-1 with colonne[i] == valeur, else -1 (n <= 0 gives -1 unread).
[[nodiscard]] int trouver_index_article(int valeur, const int* colonne, int n);

// The same search over the article references, written through *index; a miss also
// writes "Article non trouvé" to standard error.
void rechercheRefArticle(const int* refs, int valeur, int* index, int n);

// First index of client number valeur among numeros[0 .. n-1], else -1.
[[nodiscard]] int trouver_index_client(int valeur, const int* numeros, int n);

// Loads the client file into the columns, at most capacite entries. Returns the number
// read, or -1 (reported) when the file cannot be opened.
[[nodiscard]] int charger_clients(int* numeros, float* cagnottes, int* etats, int capacite);

// Rewrites the client file from the first nbClients entries, balances to the cent; on
// failure the old file stays whole and the failure is reported.
void sauvegarde_clients(const int* numeros, const float* cagnottes, const int* etats,
                        int nbClients);
