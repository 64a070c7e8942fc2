/*
 * Takes one non-blocking exclusive flock per distinct folder and keeps its descriptor open,
 * because closing it releases the lock. prendre records in dossiers_ each folder it tries, locked
 * or not, by device and inode; trouver searches that list, both to skip a folder reached twice and
 * to answer tient. The destructor closes the descriptors kept.
 */
#include "stockage/verrou.h"

#include "console/sortie.h"
#include "stockage/donnees.h"
#include "systeme/fichiers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The refusal (EWOULDBLOCK: held elsewhere) or the notice of a folder not locked, named
// donnee/ or, a link's folder, by its absolute path ending in "/".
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
    for (const Dossier& dossier : dossiers_) {
        if (dossier.fd >= 0) {
            ::close(dossier.fd);
        }
    }
}

bool Verrous::prendre(bool liens) {
    // Index 0 is donnee/ and index i is data file i - 1, hence the <=.
    for (std::size_t i = 0; i <= (liens ? FICHIERS_DONNEES.size() : 0); ++i) {
        const std::string dossier =
            i == 0 ? DOSSIER_DONNEES : dossierDe(cheminFinal(FICHIERS_DONNEES.at(i - 1)));
        // A missing folder (or a donnee that is no folder) holds nothing to protect.
        struct stat etat {};
        // A second flock through a new descriptor on the same folder would conflict with our own
        // lock and pass for another session. A loop of links gives an empty dossier.
        if (dossier.empty() || ::stat(dossier.c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode) ||
            trouver(etat) != nullptr) {
            continue;
        }
        const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int erreur = fd < 0 ? errno : ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
        if (fd >= 0 && erreur != 0) {
            ::close(fd);
        }
        // Recorded even when it failed, so a second link to this folder neither retries nor warns
        // again.
        dossiers_.push_back({etat.st_dev, etat.st_ino, erreur == 0 ? fd : -1});
        if (erreur != 0) {
            signalerVerrou(dossier, i == 0, erreur);
        }
        // Other errors only warn and the loop goes on; locks already taken stay until destruction.
        if (erreur == EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

const Verrous::Dossier* Verrous::trouver(const struct stat& etat) const {
    const auto dossier = std::find_if(dossiers_.begin(), dossiers_.end(), [&](const Dossier& d) {
        return d.peripherique == etat.st_dev && d.inode == etat.st_ino;
    });
    // Points into dossiers_, so a later push_back may invalidate it.
    return dossier == dossiers_.end() ? nullptr : &*dossier;
}

bool Verrous::tient(const std::string& dossier) const {
    struct stat etat {};
    // stat fails on an empty path, which dossierDe returns for a bare name.
    const Dossier* trouve =
        ::stat(dossier.empty() ? "." : dossier.c_str(), &etat) == 0 ? trouver(etat) : nullptr;
    return trouve != nullptr && trouve->fd >= 0;
}
