#pragma once

#include "core_logic/remplacement.h"

#include <vector>

// A save of one or several data files, all or nothing, even across a crash: each file's new
// text is written complete beside it (remplacement.h), and only then are they put in place,
// one by a rename, several through the journal (journal.h). A save of one file is a lot of
// one. Nothing here prints: the callers tell what happened.
class Sauvegarde {
  public:
    // How far valider got when it fails.
    enum class Etape {
        Rien,     // nothing replaced: the save failed and can be tried again
        Journal,  // the journal holds the save, a rename failed: the next start completes it
        Remplacee // every file in place, but that it is on disk could not be confirmed
    };
    struct Bilan {
        int erreur = 0;               // 0: every file in place and durable
        Etape etape = Etape::Rien;    // meaningful when erreur is not 0
        const char* chemin = nullptr; // the file whose step failed (the journal's path too)
    };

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
    // journal (the table files only: a lot of several files with another, such as the
    // password file, fails with EINVAL); every folder it changes is synced before the step
    // that relies on it.
    [[nodiscard]] Bilan valider();

    // The files of the lot, in the order they were added.
    [[nodiscard]] const std::vector<Remplacement>& remplacements() const { return prets_; }

  private:
    std::vector<Remplacement> prets_;
    bool engagee_ = false; // the temporaries are in place or held by the journal
};

// One file of a new data folder: its name in the folder, who may read it, its text.
struct FichierNeuf {
    const char* nom;
    Droits droits;
    Ecriture ecrire;
};

// Creates the folder dossier holding fichiers[0 .. n-1], all or nothing, even across a crash:
// they are written and synced in the hidden folder ".NAME.panier-nouveau" beside it, which is
// synced and renamed to dossier, and their parent folder synced. The hidden folder is locked
// (VerrouDossier) from its creation, or its reuse when a crash left it, until the end: one
// another process holds gives EWOULDBLOCK, untouched. dossier must be absent or an empty
// folder (else EEXIST or ENOTEMPTY, and nothing changes). Returns 0 or an errno value; on a
// failure before the rename nothing is left (a start removes what a crash left). With
// enPlace, *enPlace tells whether the folder was renamed into place: a failure after it is
// only the last sync's.
[[nodiscard]] int creerDossier(const char* dossier, const FichierNeuf* fichiers, int n,
                               bool* enPlace = nullptr);
