#include "core_logic/verrou.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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
