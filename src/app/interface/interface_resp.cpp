#include "interface/interface_resp.h"

#include "console/console.h"

void affichArticles(const int* refs, const float* poids, const float* volumes, const float* prix,
                    int nbArticles) {
    afficher("\t Liste des articles\n\n");
    afficher("\t Ref\t Poids\t Volume\t Prix\n");
    for (int i = 0; i < nbArticles; ++i) {
        afficher("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", refs[i], static_cast<double>(poids[i]),
                 static_cast<double>(volumes[i]), static_cast<double>(prix[i]));
    }
}
