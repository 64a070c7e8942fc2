/*
 * Turns the result of validating a lot into the outcome a session acts on, and tells the user
 * about it. validerSauvegarde reports failures, deferred saves and kept unread parts; an
 * unconfirmed write is only returned, for the caller to pass to signalerMiseSurDisque afterwards.
 */
#include "core_logic/enregistrement.h"

#include "console/sortie.h"

void signalerEchecFichier(const char* chemin, int erreur) {
    signaler("%s: %s\n", chemin, raisonSysteme(erreur));
}

IssueSauvegarde validerSauvegarde(Sauvegarde* lot) {
    using Etat = IssueSauvegarde::Etat;
    const Sauvegarde::Bilan bilan = lot->valider();
    IssueSauvegarde issue{Etat::Faite, 0};
    if (bilan.erreur != 0) {
        // The stage reached decides what an error means: only Rien returns early, since in the
        // other two cases the new data is held.
        switch (bilan.etape) {
        case Sauvegarde::Etape::Rien:
            signalerEchecFichier(bilan.chemin, bilan.erreur);
            return {Etat::Echec, bilan.erreur};
        case Sauvegarde::Etape::Journal:
            signaler("Attention : donnee/ : la sauvegarde sera terminée au prochain démarrage.\n");
            issue = {Etat::Differee, bilan.erreur};
            break;
        case Sauvegarde::Etape::Remplacee:
            issue = {Etat::NonConfirmee, bilan.erreur};
            break;
        }
    }
    // Reached only when the save holds, so no unread part is announced as kept after a failed one.
    for (const Remplacement& remplacement : lot->remplacements()) {
        if (remplacement.numeroSuite > 0) {
            signaler("Attention : %s : la partie non lue du fichier, à partir de "
                     "l'enregistrement %d, est conservée à la fin.\n",
                     remplacement.chemin, remplacement.numeroSuite);
        }
    }
    return issue;
}

void signalerMiseSurDisque(const IssueSauvegarde& issue) {
    if (issue.etat == IssueSauvegarde::Etat::NonConfirmee) {
        signaler("Attention : donnee/ : la sauvegarde est faite, mais sa mise sur disque n'a pas "
                 "pu être confirmée (%s).\n",
                 raisonSysteme(issue.erreur));
    }
}
