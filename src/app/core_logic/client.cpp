#include "core_logic/client.h"

#include "console/console.h"
#include "core_logic/fichier.h"
#include "core_logic/stockage.h"

#include <algorithm>
#include <cfloat>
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

int lireClients(std::FILE* fichier, int* numeros, float* cagnottes, int* etats, int capacite,
                PartieNonLue* suite) {
    struct Client {
        int numero;
        float cagnotte;
        int etat;
    };
    return lireTable<Client>(
        fichier, FICHIER_CLIENTS, capacite, Plein::Signale, suite,
        [](std::FILE* f, Client* client) {
            const Enregistrement debut = lireDebutEnregistrement(f, &client->numero);
            if (debut != Enregistrement::Lu) {
                return debut;
            }
            return lireChampReel(f, &client->cagnotte) && lireChampEntier(f, &client->etat)
                       ? Enregistrement::Lu
                       : Enregistrement::Illisible;
        },
        [&](int i, const Client& client) {
            numeros[i] = client.numero;
            cagnottes[i] = client.cagnotte;
            etats[i] = client.etat;
        });
}

int charger_clients(int* numeros, float* cagnottes, int* etats, int capacite, PartieNonLue* suite) {
    const Fichier fichier = ouvrirDonnee(FICHIER_CLIENTS);
    if (!fichier) {
        signalerSysteme("fopen");
        return -1;
    }
    PartieNonLue ignoree;
    return lireClients(fichier.get(), numeros, cagnottes, etats, capacite,
                       suite != nullptr ? suite : &ignoree);
}

void chargerRegistre(TableClients* clients) {
    clients->nbClients = std::max(0, charger_clients(clients->numeros, clients->cagnottes,
                                                     clients->etats, TAILLE_MAX, &clients->suite));
}

bool ecrireClients(std::FILE* fichier, const int* numeros, const float* cagnottes, const int* etats,
                   int nbClients) {
    for (int i = 0; i < nbClients; ++i) {
        if (std::fprintf(fichier, "%d %.2f %d\n", numeros[i], static_cast<double>(cagnottes[i]),
                         etats[i]) < 0) {
            return false;
        }
    }
    return true;
}

bool sauvegarde_clients(const int* numeros, const float* cagnottes, const int* etats, int nbClients,
                        const PartieNonLue& suite, Sauvegarde* lot) {
    const bool reussi = enregistrerFichier(
        lot, FICHIER_CLIENTS, Droits::Partages,
        [&](std::FILE* f) { return ecrireClients(f, numeros, cagnottes, etats, nbClients); },
        suite);
    if (!reussi) {
        signalerSysteme("fopen");
    }
    return reussi;
}

bool ajuster_cagnotte(float cagnotte, double taux, float montant, float* resultat) {
    // One rounding in double, then one to float: the balance is never brought to cents.
    const double somme =
        std::fma(taux, static_cast<double>(montant), static_cast<double>(cagnotte));
    if (!std::isfinite(somme) || std::fabs(somme) > static_cast<double>(FLT_MAX)) {
        return false;
    }
    *resultat = static_cast<float>(somme);
    return true;
}

void supprimer_article(int* refsPanier, int* quantites, int* nbLignes, int ref, int numClient,
                       const int* numeros, int nbClients, const int* refs, const float* prix,
                       float* cagnottes) {
    // Every cart reference was found among the loaded articles when its line was added,
    // so the first match over the whole capacity is the article's own entry.
    const int article = trouver_index_article(ref, refs, TAILLE_MAX);
    const int ligne = trouver_index_article(ref, refsPanier, *nbLignes);
    if (ligne == -1) {
        return;
    }
    const int quantite = quantites[ligne];
    for (int i = ligne; i + 1 < *nbLignes; ++i) {
        refsPanier[i] = refsPanier[i + 1];
        quantites[i] = quantites[i + 1];
    }
    --*nbLignes;

    const int client = trouver_index_client(numClient, numeros, nbClients);
    if (article == -1 || client == -1) {
        return;
    }
    const float prixLigne = prix[article] * static_cast<float>(quantite);
    // The credit taken back was accepted as finite when the line was added or changed; a
    // reversal could only leave the float range with negative prices in the articles file,
    // and the balance then stays as it is rather than become infinite.
    (void)ajuster_cagnotte(cagnottes[client], -TAUX_CAGNOTTE, prixLigne, &cagnottes[client]);
}
