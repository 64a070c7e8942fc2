#pragma once

#include "stockage/verrou.h"

#include <cstdio>
#include <functional>
#include <string_view>

// A save of one or several data files, all or nothing, even across a crash: each file's new
// text is written whole to its temporary beside its final target (links followed) and
// synced; only then are they put in place, one by a rename, several through the journal
// (journal.h). The start's recovery and the making of a new shop go through the same steps.

// Who may read a rewritten file: as before (new files 0666 less the umask), or its owner only.
enum class Droits { Partages, Prives };

// Writes the new records of a file into the stream given; false on a failed write.
using Ecriture = std::function<bool(std::FILE*)>;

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

// 0 when rename(2) can put a file of this process over cible (absent or not): cible is on
// its folder's file system and not a mount point of its own (else EBUSY), and in a sticky
// folder belongs to the effective user, or the folder does, or the process may act for any
// owner (else EPERM).
[[nodiscard]] int verifierRemplacable(const std::string& cible);

// Writes texte as the new file temporaire (owner only), synced and closed, replacing a file
// found under that name; no file is left on a failure.
[[nodiscard]] int ecrireTemporaire(const std::string& temporaire, std::string_view texte);

class Sauvegarde {
  public:
    Sauvegarde() = default;
    // Removes the temporary files of a save that was not made.
    ~Sauvegarde();
    Sauvegarde(const Sauvegarde&) = delete;
    Sauvegarde& operator=(const Sauvegarde&) = delete;

    // Writes the new text of chemin (what ecrire writes, then the part of the current file
    // that suite names, byte for byte) to its temporary, with the target's mode, owner and
    // group where the system allows (droits for a new file); replaces nothing yet. Fails,
    // chemin left out of the lot, when chemin is not absent, a regular file or a link to one
    // (EISDIR, EINVAL), refuses writing, cannot be replaced (verifierRemplacable), or the
    // text cannot be written whole. Returns 0 or the errno value.
    [[nodiscard]] int ajouter(const char* chemin, Droits droits, const Ecriture& ecrire,
                              const PartieNonLue& suite = {});

    // Puts every file of the lot in place, all or none: one by a rename, several through the
    // journal (exactly the three tables, or the four data files). Tells on standard error a
    // failed step ("path: reason"), a save left to the next start, then the unread parts kept
    // at the end of their files; a save not confirmed on disk is signalerMiseSurDisque's.
    [[nodiscard]] IssueSauvegarde valider();

  private:
    std::vector<Remplacement> prets_;
    bool engagee_ = false; // the temporaries are in place or held by the journal
};

// "chemin: reason" on standard error, erreur an errno value: a file that failed and why.
void signalerEchecFichier(const char* chemin, int erreur);

// The notice of a save in place but not confirmed on disk; nothing for any other issue.
void signalerMiseSurDisque(const IssueSauvegarde& issue);

// What a start does before anything is asked: takes the locks (Verrous::prendre, on links'
// folders too with liens), completes a save a crash interrupted and removes the leftovers
// of the folders held, telling each on standard error. Echec when the program cannot go on;
// NonConfirmee when the completed save could not be confirmed on disk.
[[nodiscard]] IssueSauvegarde ouvrirDonnees(Verrous* verrous, bool liens);

// True, said on standard error, when donnee/ holds any of the four data files, whatever it
// is (a link, even a broken one, a directory): --init never replaces one.
[[nodiscard]] bool boutiqueExistante();

// Makes a new shop. Unless verrous was taken, donnee/ is made if missing (0777 less the
// umask; one made meanwhile is taken as it is) and opened (ouvrirDonnees); then, holding
// it, donnee/ is checked again to hold none of the four files and they are written as one
// save through the journal: empty tables and the password file (owner only) that
// motDePasse writes. A donnee/ made here is removed again when nothing was made. Every
// failure is told; Echec when nothing was made.
[[nodiscard]] IssueSauvegarde creerBoutique(Verrous* verrous, const Ecriture& motDePasse);
