#pragma once

#include "stockage/remplacement.h"
#include "stockage/verrou.h"

#include <vector>

// A save of one or several data files, all or nothing, even across a crash: each file's new
// text is written complete beside it (remplacement.h), and only then are they put in place,
// one by a rename, several through the journal (journal.h). What follows the lock at start,
// and the making of a new shop, go through the same steps.
class Sauvegarde {
  public:
    Sauvegarde() = default;
    // Removes the temporary files of a save that was not made.
    ~Sauvegarde();
    Sauvegarde(const Sauvegarde&) = delete;
    Sauvegarde& operator=(const Sauvegarde&) = delete;

    // Writes the new text of chemin into the lot (ecrireRemplacement); replaces nothing yet.
    // Returns 0, or the errno value of the failure, chemin then left out of the lot.
    [[nodiscard]] int ajouter(const char* chemin, Droits droits, const Ecriture& ecrire,
                              const PartieNonLue& suite = {});

    // Puts every file of the lot in place, all or none: one by a rename, several through the
    // journal (exactly the three tables, or the four data files); every folder it changes is
    // synced before the step that relies on it. Tells on standard error a failed step
    // ("path: reason"), a save left to the next start, then the unread parts kept at the end
    // of their files; the notice of a save not confirmed on disk is signalerMiseSurDisque's.
    [[nodiscard]] IssueSauvegarde valider();

  private:
    std::vector<Remplacement> prets_;
    bool engagee_ = false; // the temporaries are in place or held by the journal
};

// "chemin: reason" on standard error, erreur an errno value: the file of a failed save and
// why.
void signalerEchecFichier(const char* chemin, int erreur);

// The notice of a save in place but not confirmed on disk; nothing for any other issue.
void signalerMiseSurDisque(const IssueSauvegarde& issue);

// What a start does before anything is asked: takes the locks (Verrous::prendre, on links'
// folders too with liens), completes a save a crash interrupted and removes the leftovers of
// the folders held, telling each on standard error. Echec when the program cannot go on (a
// folder held by another process, or a journal that cannot be completed); NonConfirmee when
// a completed save could not be confirmed on disk.
[[nodiscard]] IssueSauvegarde ouvrirDonnees(Verrous* verrous, bool liens);

// True, said on standard error, when donnee/ holds any of the four data files, whatever it
// is (a link, even a broken one, a directory): --init never replaces one.
[[nodiscard]] bool boutiqueExistante();

// Makes a new shop: a missing donnee/ is made (0777 less the umask; one made meanwhile is
// taken as it is) and locked with ouvrirDonnees unless verrous was taken already; then,
// holding it, donnee/ is checked again to hold none of the four files, and they are written
// as one save through the journal: empty tables and the password file (owner only) that
// motDePasse writes. A donnee/ made here is removed again on a failure before the journal.
// Every failure is told; Echec when nothing was made.
[[nodiscard]] IssueSauvegarde creerBoutique(Verrous* verrous, const Ecriture& motDePasse);
