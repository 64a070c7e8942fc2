#include "core_logic/client.h"

#include "console/console.h"
#include "core_logic/fichier.h"

#include <cmath>

void verifInt(int* valeur) {
    while (!saisirEntier(valeur) || *valeur < 0) {
        signaler("\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ");
        viderLigne();
    }
    viderLigne();
}

void verifFloat(float* valeur) {
    // Not-a-number and infinity are refused like a negative value: neither may reach a
    // table, a balance or a file.
    while (!saisirReel(valeur) || !std::isfinite(*valeur) || *valeur < 0.0F) {
        signaler("\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ");
        viderLigne();
    }
}

int trouver_index_article(int valeur, const int* colonne, int n) {
    for (int i = 0; i < n; ++i) {
        if (colonne[i] == valeur) {
            return i;
        }
    }
    return -1;
}

void rechercheRefArticle(const int* refs, int valeur, int* index, int n) {
    *index = trouver_index_article(valeur, refs, n);
    if (*index == -1) {
        signaler("\t Article non trouvé.\n");
    }
}

int trouver_index_client(int valeur, const int* numeros, int n) {
    return trouver_index_article(valeur, numeros, n);
}

int charger_clients(int* numeros, float* cagnottes, int* etats, int capacite) {
    const Fichier fichier{std::fopen(FICHIER_CLIENTS, "r")};
    if (!fichier) {
        signalerSysteme("fopen");
        return -1;
    }
    int i = 0;
    for (;;) {
        int numero = 0;
        float cagnotte = 0.0F;
        int etat = 0;
        const Enregistrement debut = lireDebutEnregistrement(fichier.get(), &numero);
        if (debut == Enregistrement::Fin) {
            break;
        }
        if (debut == Enregistrement::Illisible || !lireChampReel(fichier.get(), &cagnotte) ||
            !lireChampEntier(fichier.get(), &etat)) {
            signalerEnregistrementIllisible(FICHIER_CLIENTS, i + 1);
            break;
        }
        if (i == capacite) {
            signaler("Tableau plein");
            break;
        }
        numeros[i] = numero;
        cagnottes[i] = cagnotte;
        etats[i] = etat;
        ++i;
    }
    return i;
}

void sauvegarde_clients(const int* numeros, const float* cagnottes, const int* etats,
                        int nbClients) {
    const bool reussi = remplacerFichier(FICHIER_CLIENTS, Droits::Partages, [&](std::FILE* f) {
        for (int i = 0; i < nbClients; ++i) {
            if (std::fprintf(f, "%d %.2f %d\n", numeros[i], static_cast<double>(cagnottes[i]),
                             etats[i]) < 0) {
                return false;
            }
        }
        return true;
    });
    if (!reussi) {
        signalerSysteme("fopen");
    }
}
