#include "interface/lectures.h"

#include "console/console.h"
#include "core_logic/client.h"

#include <cstring>
#include <string>

namespace {

void ecrireRefus(const Refus& refus, int numero) {
    const auto ecrire = [&](const char* avant, const char* apres) {
        if (refus.canal == Canal::Sortie) {
            afficher("%s%d%s", avant, numero, apres);
        } else {
            signaler("%s%d%s", avant, numero, apres);
        }
    };
    const char* marque = std::strstr(refus.message, "%d");
    if (marque == nullptr) {
        if (refus.canal == Canal::Sortie) {
            afficher("%s", refus.message);
        } else {
            signaler("%s", refus.message);
        }
        return;
    }
    const std::string avant(refus.message, marque);
    ecrire(avant.c_str(), marque + 2);
}

} // namespace

int lireDansColonne(const int* colonne, int n, Recherche voulu, Refus refus, int* numero) {
    verifInt(numero);
    int index = trouver_index_article(*numero, colonne, n);
    while ((index == -1) == (voulu == Recherche::Present)) {
        ecrireRefus(refus, *numero);
        verifInt(numero);
        index = trouver_index_article(*numero, colonne, n);
    }
    return index;
}

int lireOuiNon(Refus refus, Vidage vidage) {
    int reponse = 0;
    while (!saisirEntier(&reponse) || (reponse != 0 && reponse != 1)) {
        if (vidage == Vidage::AvantMessage) {
            viderLigne();
        }
        ecrireRefus(refus, reponse);
        if (vidage == Vidage::ApresMessage) {
            viderLigne();
        }
    }
    return reponse;
}

IssueSauvegarde sauvegarderAvecReprise(const std::function<IssueSauvegarde()>& sauvegarder) {
    IssueSauvegarde issue = sauvegarder();
    while (!issue.tenue()) {
        signaler("\033[31mERREUR : La sauvegarde a échoué ; les fichiers de donnee/ n'ont pas été "
                 "modifiés.\033[0m\n");
        afficher("Réessayer la sauvegarde ? (1 pour Oui, 0 pour Non) : ");
        if (lireOuiNon({"\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ",
                        Canal::Erreurs},
                       Vidage::AvantMessage) == 0) {
            return issue;
        }
        issue = sauvegarder();
    }
    return issue;
}
