#pragma once

#include "stockage/donnees.h"
#include "stockage/verrou.h"

#include <cstdint>
#include <string>
#include <vector>

// A save of data files, all or nothing even across a crash: each new text written whole and
// synced beside its final target, then put in place, several through the journal.

// A new text complete in its temporary and to be renamed over its target: a file of a save,
// or an entry of the journal.
struct Remplacement {
    std::string temporaire; // empty: an entry of the journal whose rename was already done
    std::string cible;      // the final target, links followed
    const char* chemin;     // the data path as the program names it
    std::uint64_t taille;   // bytes of the new text
    std::uint64_t somme;    // its checksum (sommeOctets)
    int numeroSuite;        // first record of the unread part kept at its end, 0 for none
};

// The one temporary name of cible, ".NAME.panier-nouveau" in its folder (a hidden NAME keeps
// its single dot), so that a start finds what a crash left without scanning a folder.
[[nodiscard]] std::string cheminTemporaire(const std::string& cible);

class Sauvegarde {
  public:
    Sauvegarde() = default;
    // Removes the temporary files of a save that was not made.
    ~Sauvegarde();
    Sauvegarde(const Sauvegarde&) = delete;
    Sauvegarde& operator=(const Sauvegarde&) = delete;

    // Writes texte to chemin's temporary, owned as the file it replaces (new: 0666 less the
    // umask; the password file 0600), and wipes it; 0, or why chemin cannot be replaced.
    [[nodiscard]] int ajouter(const char* chemin, std::string&& texte, int numeroSuite = 0);

    // Puts the lot in place, all or none, several through the journal; tells on standard error
    // a failed step ("path: reason"), a save left to the next start and the unread parts kept.
    [[nodiscard]] IssueSauvegarde valider();

  private:
    std::vector<Remplacement> prets_;
    bool engagee_ = false; // the temporaries are in place or held by the journal
};

// The notice of a save in place but not confirmed on disk; nothing for any other issue.
void signalerMiseSurDisque(const IssueSauvegarde& issue);

// Completes the save a journal records once every entry checks, then removes the leftover
// temporaries in folders verrous holds, all told; Differee while the journal stays.
[[nodiscard]] IssueSauvegarde reprendreSauvegarde(const Verrous& verrous);

// A start before anything is asked: the locks (on links' folders too with liens), then
// reprendreSauvegarde. Echec when the program cannot go on, a journal kept included.
[[nodiscard]] IssueSauvegarde ouvrirDonnees(Verrous* verrous, bool liens);

// True, said on standard error, when donnee/ holds any of the four data files, of any type
// (a broken link too): --init never replaces one.
[[nodiscard]] bool boutiqueExistante();

// Makes a shop: donnee/ made if missing and opened unless verrous was taken, then the empty
// tables and motDePasse saved as one lot if none of the four is there; all told.
[[nodiscard]] IssueSauvegarde creerBoutique(Verrous* verrous, const std::string& motDePasse);
