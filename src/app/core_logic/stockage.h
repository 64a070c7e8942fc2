#pragma once

#include "core_logic/fichier.h"
#include "core_logic/tables.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// How the data files of donnee/ are kept safe: one session at a time, files opened for
// reading only when they are regular files, and saves that are all or nothing, even across
// a crash. A save writes hidden temporary files beside its targets and renames them over
// the targets only once every one is complete; a save of several files first records its
// pending renames in a journal, which the next start completes if the save was cut short.

inline constexpr const char* DOSSIER_DONNEES = "donnee";
inline constexpr const char* FICHIER_JOURNAL = "donnee/.journal";

// The session lock: an exclusive advisory lock (flock) on donnee/ itself, taken without
// waiting and held for the object's lifetime. No lock file is left: a crash releases it.
class VerrouDonnees {
  public:
    enum class Etat {
        Pris,      // this session holds donnee/
        Occupe,    // another process holds it
        Impossible // donnee/ cannot be opened or locked: nothing to guard
    };

    VerrouDonnees();
    ~VerrouDonnees();
    VerrouDonnees(const VerrouDonnees&) = delete;
    VerrouDonnees& operator=(const VerrouDonnees&) = delete;

    [[nodiscard]] Etat etat() const { return etat_; }

  private:
    int fd_;
    Etat etat_ = Etat::Impossible;
};

// Finishes what a crash left in donnee/: the renames a leftover journal records are done and
// the journal removed (with a notice on standard error), and leftover temporary files are
// removed. Returns 0, or the errno value of the failure when the journal cannot be
// completed; it then stays for a later start.
[[nodiscard]] int reprendreSauvegarde();

// Opens the data file chemin for reading if it is a regular file (or a link to one),
// without ever blocking. Otherwise returns null with errno set: EISDIR for a directory,
// EINVAL for a FIFO, a device or a socket.
[[nodiscard]] Fichier ouvrirDonnee(const char* chemin);

// Opens the data file chemin (ouvrirDonnee) and reads it with lire(fichier, suite), where
// suite points to *suite, or to a scratch value when suite is null. When it cannot be opened,
// calls signalerEchec (errno still telling why) and returns -1; a file that is there but
// cannot be read then counts as unread from its start, so that no save drops it.
template <typename Lire, typename Echec>
[[nodiscard]] int chargerDonnee(const char* chemin, PartieNonLue* suite, Echec signalerEchec,
                                Lire lire) {
    PartieNonLue ignoree;
    PartieNonLue* const nonLue = suite != nullptr ? suite : &ignoree;
    const Fichier fichier = ouvrirDonnee(chemin);
    if (!fichier) {
        *nonLue = errno == ENOENT ? PartieNonLue{} : PartieNonLue{0, 1};
        signalerEchec();
        return -1;
    }
    return lire(fichier.get(), nonLue);
}

// Who may read a rewritten file: as before (new files 0666 less the umask), or its owner only.
enum class Droits { Partages, Prives };

// Writes the new records of a file; false on a failed write.
using Ecriture = std::function<bool(std::FILE*)>;

// One save of one or several data files, all or nothing.
class Sauvegarde {
  public:
    enum class Issue {
        Faite,    // every target replaced
        Differee, // journal written, a rename failed: the next start finishes (notice given)
        Echec     // nothing replaced; errno tells why
    };

    Sauvegarde() = default;
    // Removes the temporary files of a save that was not made.
    ~Sauvegarde();
    Sauvegarde(const Sauvegarde&) = delete;
    Sauvegarde& operator=(const Sauvegarde&) = delete;

    // Writes the new text of chemin (what ecrire writes, then the part of the current file
    // that suite names, byte for byte) to a hidden temporary file beside chemin's final
    // target (links followed), synced and closed; replaces nothing yet. Returns false, with
    // errno set and nothing left behind, when chemin is not absent, a regular file or a link
    // to one, refuses writing, or the temporary file cannot be written whole.
    [[nodiscard]] bool preparer(const char* chemin, Droits droits, const Ecriture& ecrire,
                                const PartieNonLue& suite);

    // Puts every prepared file in place: one by a rename, several through the journal; then
    // syncs the directories. Unless Echec, writes the notice of every unread part kept.
    [[nodiscard]] Issue valider();

  private:
    struct Remplacement {
        std::string temporaire;
        std::string cible;  // the final target, links followed
        const char* chemin; // the data path, for the notices
        int numeroSuite;    // first record of the unread part kept, 0 for none
    };

    [[nodiscard]] bool ecrireJournal() const;
    void signalerSuites() const;

    std::vector<Remplacement> prets_;
};

// Replaces chemin on its own (lot null), or prepares it in *lot, whose caller validates it.
// Returns true when the file was replaced or prepared; false with errno set otherwise.
[[nodiscard]] bool enregistrerFichier(Sauvegarde* lot, const char* chemin, Droits droits,
                                      const Ecriture& ecrire, const PartieNonLue& suite = {});
