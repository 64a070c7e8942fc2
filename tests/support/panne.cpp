// Preloaded into panier by the tests (LD_PRELOAD) to make chosen calls fail with EIO:
// PANIER_PANNE_FSYNC and PANIER_PANNE_RENAME each hold "N" or "N-M", the numbers (from 1)
// of the calls that fail. Any other call goes to the C library.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>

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

long appelsFsync = 0;
long appelsRename = 0;

} // namespace

extern "C" int fsync(int fd) {
    if (echoue("PANIER_PANNE_FSYNC", &appelsFsync)) {
        errno = EIO;
        return -1;
    }
    static const auto vraie = suivante<int (*)(int)>("fsync");
    return vraie(fd);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int rename(const char* ancien, const char* nouveau) {
    if (echoue("PANIER_PANNE_RENAME", &appelsRename)) {
        errno = EIO;
        return -1;
    }
    static const auto vraie = suivante<int (*)(const char*, const char*)>("rename");
    return vraie(ancien, nouveau);
}
