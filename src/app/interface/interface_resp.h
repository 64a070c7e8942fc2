#pragma once

// Manager interface: the console dialogues of the manager session, and the catalogue
// listing that both sessions show.

// Prints the catalogue listing of the first nbArticles entries to standard output.
void affichArticles(const int* refs, const float* poids, const float* volumes, const float* prix,
                    int nbArticles);
