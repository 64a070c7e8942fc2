#include "stockage/verrou.h"

#include "console/sortie.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// The refusal (for EWOULDBLOCK: another process holds it) or the notice of a folder that
// could not be locked, named as donnee/ or, a link's folder, by its absolute path ending
// in "/".
void signalerVerrou(const std::string& dossier, bool donnees, int erreur) {
    std::array<char, PATH_MAX> absolu{};
    std::string nom = donnees ? std::string(DOSSIER_DONNEES) + "/"
                      : ::realpath(dossier.c_str(), absolu.data()) != nullptr ? absolu.data()
                                                                              : dossier;
    nom += nom.ends_with('/') ? "" : "/";
    if (erreur == EWOULDBLOCK) {
        signaler("\033[31mERREUR : Le dossier %s est utilisé par une autre session de panier ; "
                 "réessayez plus tard.\033[0m\n",
                 nom.c_str());
    } else {
        signaler("Attention : %s ne peut pas être verrouillé (%s) ; une autre session ouverte en "
                 "même temps pourrait perdre des modifications.\n",
                 nom.c_str(), raisonSysteme(erreur));
    }
}

} // namespace

Verrous::~Verrous() {
    for (std::size_t i = 0; i < nombre_; ++i) {
        if (dossiers_.at(i).fd >= 0) {
            ::close(dossiers_.at(i).fd);
        }
    }
}

bool Verrous::prendre(bool liens) {
    pris_ = true;
    for (std::size_t i = 0; i <= (liens ? FICHIERS_DONNEES.size() : 0); ++i) {
        const std::string cible = i == 0 ? "" : cheminFinal(FICHIERS_DONNEES.at(i - 1));
        const std::string dossier = i == 0 ? DOSSIER_DONNEES : dossierDe(cible);
        // A missing folder (or a donnee that is no folder) holds nothing to protect.
        struct stat etat {};
        if (dossier.empty() || ::stat(dossier.c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode) ||
            trouver(dossier) >= 0) {
            continue;
        }
        const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int erreur = fd < 0 ? errno : ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
        if (fd >= 0 && erreur != 0) {
            ::close(fd);
        }
        dossiers_.at(nombre_++) = {etat.st_dev, etat.st_ino, erreur == 0 ? fd : -1};
        if (erreur != 0) {
            signalerVerrou(dossier, i == 0, erreur);
        }
        if (erreur == EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

int Verrous::trouver(const std::string& dossier) const {
    struct stat etat {};
    if (::stat(dossier.empty() ? "." : dossier.c_str(), &etat) != 0) {
        return -1;
    }
    for (std::size_t i = 0; i < nombre_; ++i) {
        if (dossiers_.at(i).peripherique == etat.st_dev && dossiers_.at(i).inode == etat.st_ino) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Verrous::tient(const std::string& dossier) const {
    const int i = trouver(dossier);
    return i >= 0 && dossiers_.at(static_cast<std::size_t>(i)).fd >= 0;
}
