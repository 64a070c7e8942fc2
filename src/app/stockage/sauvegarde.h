#pragma once

#include "stockage/fichiers.h"
#include "stockage/verrou.h"

#include <cstdint>
#include <string>
#include <vector>

// A save of one or several data files, all or nothing, even across a crash: each file's new
// text is written whole to its temporary beside its final target (links followed) and
// synced; only then are they put in place, one by a rename, several through the journal. The
// start's recovery and the making of a new shop go through the same steps.

// A file's new text, complete in its temporary file and to be renamed over its target: a
// file of a save, or an entry of the journal.
struct Remplacement {
    std::string temporaire; // empty: an entry of the journal whose rename was already done
    std::string cible;      // the final target, links followed
    const char* chemin;     // the data path as the program names it
    std::uint64_t taille;   // bytes of the new text
    std::uint64_t somme;    // its checksum (sommeOctets)
    int numeroSuite;        // first record of the unread part kept at its end, 0 for none
};

class Sauvegarde {
  public:
    Sauvegarde() = default;
    // Removes the temporary files of a save that was not made.
    ~Sauvegarde();
    Sauvegarde(const Sauvegarde&) = delete;
    Sauvegarde& operator=(const Sauvegarde&) = delete;

    // Writes texte, chemin's new text (ending from record numeroSuite on, when not 0, with the
    // part of the file its loader did not read), to its temporary with the target's mode,
    // owner and group where the system allows (a new file: 0666 less the umask; the password
    // file: 0600), and wipes texte; replaces nothing yet. Fails, chemin left out of the lot,
    // when chemin is not absent, a regular file or a link to one (EISDIR, EINVAL), refuses
    // writing, cannot be replaced, or texte cannot be written whole. 0 or the errno value.
    [[nodiscard]] int ajouter(const char* chemin, std::string&& texte, int numeroSuite = 0);

    // Puts every file of the lot in place, all or none: one by a rename, several (the three
    // tables, or the four data files) through the journal. Tells a failed step ("path:
    // reason"), a save left to the next start, then the unread parts kept, on standard error.
    [[nodiscard]] IssueSauvegarde valider();

  private:
    std::vector<Remplacement> prets_;
    bool engagee_ = false; // the temporaries are in place or held by the journal
};

// The notice of a save in place but not confirmed on disk; nothing for any other issue.
void signalerMiseSurDisque(const IssueSauvegarde& issue);

// Completes the save a leftover journal records, every entry checked before anything is
// renamed (as many as its count, each over its data file, its text as recorded), then removes
// the temporaries a crash left in the folders verrous holds; a save completed, not completed
// (and why) or not confirmed on disk is told on standard error. Faite also for no journal (nor
// a donnee/ this process may search); NonConfirmee when only the last sync failed; Differee
// while the journal stays for a later start.
[[nodiscard]] IssueSauvegarde reprendreSauvegarde(const Verrous& verrous);

// What a start does before anything is asked: takes the locks (on links' folders too with
// liens), their refusal or notice told, then reprendreSauvegarde. Echec when the program
// cannot go on (a journal kept included); NonConfirmee when the recovery is not on disk.
[[nodiscard]] IssueSauvegarde ouvrirDonnees(Verrous* verrous, bool liens);

// True, said on standard error, when donnee/ holds any of the four data files, whatever it
// is (a link, even a broken one, a directory): --init never replaces one.
[[nodiscard]] bool boutiqueExistante();

// Makes a new shop: unless verrous was taken, donnee/ made if missing (0777 less the umask)
// and opened (ouvrirDonnees); then, if it still holds none of the four files, they are saved
// as one lot: empty tables and motDePasse's file. A donnee/ made here is removed again when
// nothing was made. Every failure is told; Echec when nothing was made.
[[nodiscard]] IssueSauvegarde creerBoutique(Verrous* verrous, const std::string& motDePasse);
