/*
 * Handles what follows a rejected answer or a failed save. The readers pass their checks to
 * demander, which calls refuser for each answer turned down, while the save loop asks a yes/no
 * question between attempts.
 */
#include "interface/lectures.h"

#include "console/entree.h"
#include "console/sortie.h"
#include "core_logic/client.h"

#include <string>

void refuser(const Question& question, int numero) {
    if (question.vidage == Vidage::AvantMessage) {
        viderLigne();
    }
    if (question.menu != nullptr) {
        question.menu();
    }
    std::string texte = question.refus.message;
    // The number is put in here and the result printed through "%s", so another percent sign in
    // the message is plain text.
    if (const std::size_t marque = texte.find("%d"); marque != std::string::npos) {
        texte.replace(marque, 2, std::to_string(numero));
    }
    if (question.refus.canal == Canal::Sortie) {
        afficher("%s", texte);
    } else {
        signaler("%s", texte);
    }
    if (question.vidage == Vidage::ApresMessage) {
        viderLigne();
    }
}

int saisirDansColonne(const int* colonne, int n, Recherche voulu, Refus refus, int* numero) {
    int index = -1;
    *numero = demander<int>(
        {refus, Vidage::Aucun},
        [](int* lu) {
            verifInt(lu);
            return true;
        },
        [&](int lu) {
            // The check also records its lookup: once demander returns, index belongs to the
            // accepted number. With index 2, Present accepts and Absent refuses; with -1, the
            // reverse.
            index = trouver_index_article(lu, colonne, n);
            return (index == -1) != (voulu == Recherche::Present);
        });
    return index;
}

int saisirOuiNon(Refus refus, Vidage vidage) {
    return demander<int>({refus, vidage}, saisirEntier,
                         [](int reponse) { return reponse == 0 || reponse == 1; });
}

IssueSauvegarde sauvegarderAvecReprise(const std::function<IssueSauvegarde()>& sauvegarder) {
    IssueSauvegarde issue = sauvegarder();
    // NonConfirmee and Differee also end the loop, so the caller must read etat to tell them from
    // Faite.
    while (!issue.tenue()) {
        signaler("\033[31mERREUR : La sauvegarde a échoué ; les fichiers de donnee/ n'ont pas été "
                 "modifiés.\033[0m\n");
        afficher("Réessayer la sauvegarde ? (1 pour Oui, 0 pour Non) : ");
        if (saisirOuiNon() == 0) {
            return issue;
        }
        issue = sauvegarder();
    }
    return issue;
}
