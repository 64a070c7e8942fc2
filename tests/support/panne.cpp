// Preloaded into panier by the tests (LD_PRELOAD) to make chosen calls fail:
// - PANIER_PANNE_FSYNC and PANIER_PANNE_RENAME each hold "N" or "N-M", the numbers (from 1)
//   of the calls that fail with EIO; PANIER_PANNE_FSYNC_DOSSIER the same, counting only the
//   fsync calls on a directory;
// - PANIER_PANNE_ARRET_RENAME the same: before those renames the program stops itself
//   (SIGSTOP), to go on as it was once the test resumes it (SIGCONT);
// - PANIER_PANNE_FLOCK the same for flock, failing with ENOLCK (as on a network file system);
// - PANIER_PANNE_UNLINK a path: its removal fails with EIO;
// - PANIER_PANNE_LECTURE a path: a read of it that does not start at offset 0 fails with EIO.
// Any other call goes to the C library.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when this call (counted by *compteur) is one the variable variable names.
bool echoue(const char* variable, long* compteur) {
    const long numero = ++*compteur;
    const char* valeur = std::getenv(variable);
    if (valeur == nullptr) {
        return false;
    }
    char* fin = nullptr;
    const long premier = std::strtol(valeur, &fin, 10);
    const long dernier = *fin == '-' ? std::strtol(fin + 1, nullptr, 10) : premier;
    return numero >= premier && numero <= dernier;
}

template <typename Fonction> Fonction suivante(const char* nom) {
    return reinterpret_cast<Fonction>(::dlsym(RTLD_NEXT, nom));
}

// True when fd is open on the file the variable variable names (as a path from the working
// directory).
bool designe(const char* variable, int fd) {
    const char* valeur = std::getenv(variable);
    if (valeur == nullptr) {
        return false;
    }
    struct stat ouvert {};
    struct stat nomme {};
    return ::fstat(fd, &ouvert) == 0 && ::stat(valeur, &nomme) == 0 &&
           ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
}

long appelsFsync = 0;
long appelsFsyncDossier = 0;
long appelsRename = 0;
long appelsArretRename = 0;
long appelsFlock = 0;

} // namespace

extern "C" int fsync(int fd) {
    struct stat etat {};
    const bool dossier = ::fstat(fd, &etat) == 0 && S_ISDIR(etat.st_mode);
    if (echoue("PANIER_PANNE_FSYNC", &appelsFsync) ||
        (dossier && echoue("PANIER_PANNE_FSYNC_DOSSIER", &appelsFsyncDossier))) {
        errno = EIO;
        return -1;
    }
    static const auto vraie = suivante<int (*)(int)>("fsync");
    return vraie(fd);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int rename(const char* ancien, const char* nouveau) {
    if (echoue("PANIER_PANNE_ARRET_RENAME", &appelsArretRename)) {
        (void)::raise(SIGSTOP);
    }
    if (echoue("PANIER_PANNE_RENAME", &appelsRename)) {
        errno = EIO;
        return -1;
    }
    static const auto vraie = suivante<int (*)(const char*, const char*)>("rename");
    return vraie(ancien, nouveau);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int flock(int fd, int operation) {
    if (echoue("PANIER_PANNE_FLOCK", &appelsFlock)) {
        errno = ENOLCK;
        return -1;
    }
    static const auto vraie = suivante<int (*)(int, int)>("flock");
    return vraie(fd, operation);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int unlink(const char* chemin) {
    const char* panne = std::getenv("PANIER_PANNE_UNLINK");
    if (panne != nullptr && std::strcmp(panne, chemin) == 0) {
        errno = EIO;
        return -1;
    }
    static const auto vraie = suivante<int (*)(const char*)>("unlink");
    return vraie(chemin);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" ssize_t read(int fd, void* tampon, size_t taille) {
    static const auto vraie = suivante<ssize_t (*)(int, void*, size_t)>("read");
    if (std::getenv("PANIER_PANNE_LECTURE") != nullptr && ::lseek(fd, 0, SEEK_CUR) > 0 &&
        designe("PANIER_PANNE_LECTURE", fd)) {
        errno = EIO;
        return -1;
    }
    return vraie(fd, tampon, taille);
}
