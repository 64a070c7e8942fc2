#pragma once

#include "core_logic/sauvegarde.h"

// What the savers share: the outcome of a lot as the sessions see it, and its messages on
// standard error.

struct IssueSauvegarde {
    enum class Etat {
        Faite,        // every file in place and on disk
        Differee,     // held by the journal: the next start completes it (told)
        NonConfirmee, // every file in place, but not confirmed on disk
        Echec         // nothing changed (told); the save can be tried again
    };
    Etat etat = Etat::Echec;
    int erreur = 0; // NonConfirmee: the errno value of the failed sync or removal

    // True when the files hold the new data, at once or after the next start.
    [[nodiscard]] bool tenue() const { return etat != Etat::Echec; }
};

// "chemin: reason" on standard error, erreur an errno value: the file of a failed save and
// why.
void signalerEchecFichier(const char* chemin, int erreur);

// Validates lot and tells on standard error what the user must know: a failed step with its
// file and reason, a save left to the next start, then the unread parts kept at the end of
// their files. The failure to confirm the save on disk is left to signalerMiseSurDisque,
// after the save's own lines.
[[nodiscard]] IssueSauvegarde validerSauvegarde(Sauvegarde* lot);

// The notice of a save in place but not confirmed on disk; nothing for any other issue.
void signalerMiseSurDisque(const IssueSauvegarde& issue);
