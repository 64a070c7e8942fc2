#include "core_logic/verrou.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

VerrouDonnees::VerrouDonnees() : fd_(::open(DOSSIER_DONNEES, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // A donnee that is no folder is no data folder: as if there were none.
        erreur_ = errno == ENOTDIR ? ENOENT : errno;
    }
}

VerrouDonnees::~VerrouDonnees() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

VerrouDossier::VerrouDossier(const char* dossier)
    : fd_(::open(dossier, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    struct stat ouvert {};
    struct stat nomme {};
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        erreur_ = errno;
    } else if (::fstat(fd_, &ouvert) != 0 || ::lstat(dossier, &nomme) != 0 ||
               ouvert.st_dev != nomme.st_dev || ouvert.st_ino != nomme.st_ino) {
        // Its holder removed (or renamed) it between the open and the lock.
        erreur_ = EWOULDBLOCK;
    }
}

VerrouDossier::~VerrouDossier() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}
