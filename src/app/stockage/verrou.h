#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

// One session at a time: a non-blocking exclusive flock on donnee/ and the other folders the
// data files' links lead into, held for the object's life; a crash releases them.
class Verrous {
  public:
    Verrous() = default;
    ~Verrous();
    Verrous(const Verrous&) = delete;
    Verrous& operator=(const Verrous&) = delete;

    // Locks donnee/, then with liens each other existing folder of a data file's final target,
    // once each; false, told, when one is held elsewhere (one that cannot be locked is told).
    [[nodiscard]] bool prendre(bool liens);

    // Whether prendre found donnee/ a folder.
    [[nodiscard]] bool pris() const { return !dossiers_.empty(); }

    // Whether this process holds the lock on the folder dossier ("" the working directory).
    [[nodiscard]] bool tient(const std::string& dossier) const;

  private:
    struct Dossier {
        dev_t peripherique;
        ino_t inode;
        int fd; // -1: not locked
    };
    // The folder of etat among those prendre met, locked or not; null if none.
    [[nodiscard]] const Dossier* trouver(const struct stat& etat) const;

    std::vector<Dossier> dossiers_;
};
