/*
 * Opens the path first and judges the open descriptor afterwards with fstat, so the type checked
 * belongs to the very file the returned stream will read.
 */
#include "core_logic/ouverture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Fichier ouvrirDonnee(const char* chemin) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Fichier{};
    }
    struct stat etat {};
    const bool lu = ::fstat(fd, &etat) == 0;
    int erreur = !lu ? errno : S_ISREG(etat.st_mode) ? 0 : S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
    std::FILE* flux = erreur == 0 ? ::fdopen(fd, "r") : nullptr;
    if (flux == nullptr) {
        erreur = erreur != 0 ? erreur : errno;
        ::close(fd);
        // close may overwrite errno, so the reason is put back last for the caller.
        errno = erreur;
    }
    return Fichier{flux};
}
