/*
 * Validates numbers typed at the console, moves client records between their file and parallel
 * columns, and does the arithmetic of the cart. One index stands for the same client in numeros,
 * cagnottes and etats, so a search in one column gives the place in the others; the catalogue
 * columns are used the same way. The functions keep no state between calls and work on the arrays
 * and counts passed to them. Totals built by bilan_panier have the form verdict_paiement compares
 * with the limits, and a removed cart line has its credit reversed through ajuster_cagnotte.
 */
#include "core_logic/client.h"

#include "console/entree.h"
#include "console/sortie.h"
#include "core_logic/fichier.h"
#include "interface/lectures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

// Zero passes the test; -1 is refused and the question is put again, so *valeur is assigned only
// once a value has been accepted.
void verifInt(int* valeur) {
    *valeur = demander<int>(
        {nullptr,
         {"\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ",
          Canal::Erreurs},
         Vidage::ApresMessage,
         true},
        saisirEntier, [](int lu) { return lu >= 0; });
}

void verifFloat(float* valeur) {
    // Not-a-number and infinity are refused like a negative value: neither may reach a
    // table, a balance or a file.
    *valeur = demander<float>(
        {nullptr,
         {"\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ",
          Canal::Erreurs},
         Vidage::ApresMessage},
        saisirReel, [](float lu) { return std::isfinite(lu) && lu >= 0.0F; });
}

// With duplicates the lowest index wins: looking for 7 in {7, 3, 7} gives 0.
int trouver_index_article(int valeur, const int* colonne, int n) {
    for (int i = 0; i < n; ++i) {
        if (colonne[i] == valeur) {
            return i;
        }
    }
    return -1;
}

int trouver_article_du_panier(int ref, const int* refs) {
    return trouver_index_article(ref, refs, TAILLE_MAX);
}

// *index is written before the test, so after a miss the caller holds -1 and must check it before
// using it as a subscript.
void rechercheRefArticle(const int* refs, int valeur, int* index, int n) {
    *index = trouver_index_article(valeur, refs, n);
    if (*index == -1) {
        signaler("\t Article non trouvé.\n");
    }
}

int trouver_index_client(int valeur, const int* numeros, int n) {
    return trouver_index_article(valeur, numeros, n);
}

// Each record goes through a local Client: the first function parses the three fields, and only
// the second writes the columns, at one shared index i.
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
            // Only the first field can report a normal end of file. Once a number has been read, a
            // missing balance or status makes the record unreadable, even when the file simply
            // stops there.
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
    return chargerDonnee(
        FICHIER_CLIENTS, suite, [] { signalerSysteme("fopen"); },
        [&](std::FILE* fichier, PartieNonLue* nonLue) {
            return lireClients(fichier, numeros, cagnottes, etats, capacite, nonLue);
        });
}

void chargerRegistre(TableClients* clients) {
    // A failed load returns -1, which max turns into 0, so loops and searches bounded by nbClients
    // see an empty register.
    clients->nbClients = std::max(0, charger_clients(clients->numeros, clients->cagnottes,
                                                     clients->etats, TAILLE_MAX, &clients->suite));
}

bool ecrireClients(std::FILE* fichier, const int* numeros, const float* cagnottes, const int* etats,
                   int nbClients) {
    for (int i = 0; i < nbClients; ++i) {
        // Balances are rounded to two decimals only in the file: 3.456 in memory is written as
        // 3.46, and the column keeps its own value. A negative result from fprintf ends the loop
        // at once.
        if (std::fprintf(fichier, "%d %.2f %d\n", numeros[i], static_cast<double>(cagnottes[i]),
                         etats[i]) < 0) {
            return false;
        }
    }
    return true;
}

bool sauvegarde_clients(const int* numeros, const float* cagnottes, const int* etats, int nbClients,
                        const PartieNonLue& suite, Sauvegarde* lot) {
    const int erreur = lot->ajouter(
        FICHIER_CLIENTS, Droits::Partages,
        [&](std::FILE* f) { return ecrireClients(f, numeros, cagnottes, etats, nbClients); },
        suite);
    if (erreur != 0) {
        // The failure comes back as a value, while signalerSysteme is given only a label; errno
        // must therefore hold the reason before the call.
        errno = erreur;
        signalerSysteme("fopen");
    }
    return erreur == 0;
}

IssueSauvegarde sauvegarderRegistre(const TableClients& clients) {
    Sauvegarde lot;
    if (!sauvegarde_clients(clients.numeros, clients.cagnottes, clients.etats, clients.nbClients,
                            clients.suite, &lot)) {
        // The bool from sauvegarde_clients carries no error number and the reason has already been
        // told, so a general EIO fills the field. Returning here also keeps a lot without its
        // client file from being validated.
        return {IssueSauvegarde::Etat::Echec, EIO};
    }
    return lot.valider();
}

// The balance comes in by value, so resultat may point to that same balance, as supprimer_article
// does. With 5.00, a rate of -0.1 and an amount of 30, the result is 2.00.
bool ajuster_cagnotte(float cagnotte, double taux, float montant, float* resultat) {
    // One rounding in double, then one to float: the balance is never brought to cents.
    const double somme =
        std::fma(taux, static_cast<double>(montant), static_cast<double>(cagnotte));
    // The range is tested while the sum is still a double, because converting a value beyond the
    // range of float is undefined behaviour.
    if (!std::isfinite(somme) || std::fabs(somme) > static_cast<double>(FLT_MAX)) {
        return false;
    }
    *resultat = static_cast<float>(somme);
    return true;
}

void supprimer_article(int* refsPanier, int* quantites, int* nbLignes, int ref, int numClient,
                       const int* numeros, int nbClients, const int* refs, const float* prix,
                       float* cagnottes) {
    const int article = trouver_article_du_panier(ref, refs);
    const int ligne = trouver_index_article(ref, refsPanier, *nbLignes);
    if (ligne == -1) {
        return;
    }
    // The quantity has to be read before retirerLigne, which moves later lines down over this
    // slot; the credit below depends on it.
    const int quantite = quantites[ligne];
    retirerLigne(ligne, *nbLignes, refsPanier, quantites);
    --*nbLignes;

    // The line is already gone at this point, so an unknown client or article stops only the
    // credit reversal, not the removal.
    const int client = trouver_index_client(numClient, numeros, nbClients);
    if (article == -1 || client == -1) {
        return;
    }
    // A price of 2.50 and a quantity of 4 give 10.00, so 1.00 leaves the balance.
    const float prixLigne = prix[article] * static_cast<float>(quantite);
    // The credit taken back was accepted as finite when the line was added or changed; a
    // reversal could only leave the float range with negative prices in the articles file,
    // and the balance then stays as it is rather than become infinite.
    (void)ajuster_cagnotte(cagnottes[client], -TAUX_CAGNOTTE, prixLigne, &cagnottes[client]);
}

void ajouter_alerte(BilanPanier* bilan, const char* alerte) {
    const std::size_t longueur = std::strlen(bilan->texteAlertes);
    const std::size_t ajout = std::strlen(alerte);
    // The limit leaves one byte for the terminating zero: after 150 bytes, a warning of 49 fits
    // and one of 50 is dropped. The flag is tested first so that a shorter, later warning can't
    // slip in after a lost one.
    if (bilan->alertesPerdues || longueur + ajout > TAILLE_ALERTES - 1) {
        bilan->alertesPerdues = true;
        return;
    }
    // The extra byte copies the terminator, which the next strlen relies on.
    std::memcpy(bilan->texteAlertes + longueur, alerte, ajout + 1);
}

BilanPanier bilan_panier(const int* refsPanier, int nbLignes, const int* refs, const float* poids,
                         const float* volumes, const float* prix, const int* quantites,
                         float volumeMax, float chargeMax, float budget) {
    BilanPanier bilan{};
    char alerte[TAILLE_ALERTE]{};
    // A breach is repeated for each later line whose totals still exceed the limit. With a maximum
    // load of 10 kg and lines of 6, 5 and 2 kg, the totals are 6, 11 and 13, giving warnings of
    // 1.00 and then 3.00 kg.
    for (int ligne = 0; ligne < nbLignes; ++ligne) {
        const int article = trouver_article_du_panier(refsPanier[ligne], refs);
        if (article == -1) {
            continue; // cannot happen in a session: the addition accepts catalogue references
        }
        const float quantite = static_cast<float>(quantites[ligne]);
        bilan.poidsTotal += poids[article] * quantite;
        bilan.volumeTotal += volumes[article] * quantite;
        bilan.prixTotal += prix[article] * quantite;

        // The limits are tested after every line, against the running totals.
        if (bilan.poidsTotal > chargeMax) {
            (void)std::snprintf(alerte, sizeof alerte,
                                "Dépassement de la charge autorisée de %.2f kg.\n",
                                static_cast<double>(bilan.poidsTotal - chargeMax));
            ajouter_alerte(&bilan, alerte);
        }
        if (bilan.volumeTotal > volumeMax) {
            (void)std::snprintf(alerte, sizeof alerte,
                                "Dépassement du volume autorisé de %.2f litres.\n",
                                static_cast<double>(bilan.volumeTotal - volumeMax));
            ajouter_alerte(&bilan, alerte);
        }
        if (budget > 0.0F && bilan.prixTotal > budget) {
            (void)std::snprintf(alerte, sizeof alerte,
                                "Dépassement du budget autorisé de %.2f euros.\n",
                                static_cast<double>(bilan.prixTotal - budget));
            ajouter_alerte(&bilan, alerte);
        }
    }
    return bilan;
}

VerdictPaiement verdict_paiement(float poidsTotal, float volumeTotal, float prixTotal,
                                 float volumeMax, float chargeMax, float budget, int etat,
                                 float cagnotte) {
    // A cart that does not fit in the vehicle, by volume first, then by load.
    if (volumeTotal > volumeMax) {
        return VerdictPaiement::VolumeDepasse;
    }
    if (poidsTotal > chargeMax) {
        return VerdictPaiement::ChargeDepassee;
    }
    const bool horsBudget = budget > 0.0F && prixTotal > budget;
    // Suspension is settled before the balance is looked at, so a suspended kitty can't cover an
    // excess, however large it is.
    if (etat == 1) {
        return horsBudget ? VerdictPaiement::SuspenduHorsBudget : VerdictPaiement::Suspendu;
    }
    if (!horsBudget) {
        return VerdictPaiement::DansLeBudget;
    }
    // For a price of 120 and a budget of 100 the excess is 20: a balance of 15 is insufficient,
    // one of exactly 20 is enough.
    return cagnotte < prixTotal - budget ? VerdictPaiement::CagnotteInsuffisante
                                         : VerdictPaiement::CagnotteSuffisante;
}
