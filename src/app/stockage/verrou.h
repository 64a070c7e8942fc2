#pragma once

#include "stockage/fichiers.h"

#include <array>
#include <string>
#include <sys/types.h>

// One session at a time: an exclusive, non-blocking flock on donnee/ itself and, for a
// session, on every other folder the data files' links lead into, held for the object's
// lifetime. No lock file is left: a crash releases them.
class Verrous {
  public:
    Verrous() = default;
    ~Verrous();
    Verrous(const Verrous&) = delete;
    Verrous& operator=(const Verrous&) = delete;

    // Locks donnee/, then with liens the folder of each data file's final target that is
    // another folder (by device and inode), each once; a missing folder is not locked. A
    // folder held by another process stops it: its refusal on standard error, false. One
    // that cannot be locked gets its notice, and it goes on.
    [[nodiscard]] bool prendre(bool liens);

    // Whether prendre was called.
    [[nodiscard]] bool pris() const { return pris_; }

    // Whether this process holds the lock on the folder dossier ("" the working directory).
    [[nodiscard]] bool tient(const std::string& dossier) const;

  private:
    // The index of the folder dossier among those prendre met, locked or not; -1 if none.
    [[nodiscard]] int trouver(const std::string& dossier) const;

    struct Dossier {
        dev_t peripherique;
        ino_t inode;
        int fd; // -1: not locked
    };
    std::array<Dossier, 1 + FICHIERS_DONNEES.size()> dossiers_{};
    std::size_t nombre_ = 0;
    bool pris_ = false;
};
