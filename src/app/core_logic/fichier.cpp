#include "core_logic/fichier.h"

#include "console/console.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

Enregistrement lireDebutEnregistrement(std::FILE* fichier, int* valeur) {
    switch (lireEntier(fichier, valeur)) {
    case Lecture::Ok:
        return Enregistrement::Lu;
    case Lecture::Fin:
        return Enregistrement::Fin;
    case Lecture::Invalide:
        break;
    }
    return Enregistrement::Illisible;
}

bool lireChampEntier(std::FILE* fichier, int* valeur) {
    return lireEntier(fichier, valeur) == Lecture::Ok;
}

bool lireChampReel(std::FILE* fichier, float* valeur) {
    float lu = 0.0F;
    if (lireReel(fichier, &lu) != Lecture::Ok || !std::isfinite(lu)) {
        return false;
    }
    *valeur = lu;
    return true;
}

void signalerEnregistrementIllisible(const char* chemin, int numero) {
    signaler("Attention : %s : enregistrement %d illisible, la suite du fichier est ignorée.\n",
             chemin, numero);
}

namespace {

// Mode for the new file: the old file's, or 0666 less the umask for a first file.
mode_t modePartage(const char* chemin) {
    struct stat etat {};
    if (::stat(chemin, &etat) == 0) {
        return etat.st_mode & 07777;
    }
    const mode_t masque = ::umask(0);
    ::umask(masque);
    return 0666 & ~masque;
}

// True unless chemin exists and refuses to be opened for writing (a directory, a
// read-only file): such a target is never replaced behind its owner's back.
bool ouvrableEnEcriture(const char* chemin) {
    const int fd = ::open(chemin, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT;
    }
    ::close(fd);
    return true;
}

} // namespace

bool remplacerFichier(const char* chemin, Droits droits,
                      const std::function<bool(std::FILE*)>& ecrire) {
    if (!ouvrableEnEcriture(chemin)) {
        return false;
    }
    const std::string cible(chemin);
    const std::size_t barre = cible.rfind('/');
    const std::string dossier = barre == std::string::npos ? "" : cible.substr(0, barre + 1);
    const std::string nom = barre == std::string::npos ? cible : cible.substr(barre + 1);
    std::string temporaire = dossier + "." + nom + ".XXXXXX";

    const int fd = ::mkstemp(temporaire.data());
    if (fd < 0) {
        return false;
    }
    const mode_t mode = droits == Droits::Prives ? mode_t{0600} : modePartage(chemin);
    std::FILE* flux = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (flux == nullptr) {
        const int erreur = errno;
        ::close(fd);
        ::unlink(temporaire.c_str());
        errno = erreur;
        return false;
    }
    bool reussi =
        ecrire(flux) && std::fflush(flux) == 0 && std::ferror(flux) == 0 && ::fsync(fd) == 0;
    reussi = std::fclose(flux) == 0 && reussi;
    reussi = reussi && std::rename(temporaire.c_str(), chemin) == 0;
    if (!reussi) {
        const int erreur = errno; // the reason of the failure, for the caller's report
        ::unlink(temporaire.c_str());
        errno = erreur;
    }
    return reussi;
}
