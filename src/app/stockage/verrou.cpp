#include "stockage/verrou.h"

#include "console/sortie.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The folder dossier as the messages name it: donnee/, or a link's folder by its absolute
// path, ending in "/".
std::string nomDuDossier(const std::string& dossier, bool donnees) {
    if (donnees) {
        return std::string(DOSSIER_DONNEES) + "/";
    }
    std::array<char, PATH_MAX> absolu{};
    const char* nom =
        ::realpath(dossier.c_str(), absolu.data()) != nullptr ? absolu.data() : dossier.c_str();
    std::string texte = nom;
    return texte.ends_with('/') ? texte : texte + "/";
}

} // namespace

Verrous::~Verrous() {
    for (std::size_t i = 0; i < nombre_; ++i) {
        ::close(tenus_.at(i).fd);
    }
}

bool Verrous::prendre(bool liens) {
    pris_ = true;
    std::vector<std::string> dossiers = {DOSSIER_DONNEES};
    for (const char* fichier : FICHIERS_DONNEES) {
        const std::string cible = liens ? cheminFinal(fichier) : std::string();
        if (!cible.empty()) {
            const std::string dossier = dossierDe(cible);
            dossiers.push_back(dossier.empty() ? "." : dossier);
        }
    }
    std::vector<std::pair<dev_t, ino_t>> vus;
    for (std::size_t i = 0; i < dossiers.size(); ++i) {
        // A missing folder (or a donnee that is no folder) holds nothing to protect.
        struct stat etat {};
        if (::stat(dossiers[i].c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode)) {
            continue;
        }
        const std::pair<dev_t, ino_t> identite{etat.st_dev, etat.st_ino};
        if (std::find(vus.begin(), vus.end(), identite) != vus.end()) {
            continue;
        }
        vus.push_back(identite);
        const int fd = ::open(dossiers[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int erreur = fd < 0                                ? errno
                           : ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno
                           : ::fstat(fd, &etat) != 0             ? errno
                                                                 : 0;
        if (erreur == 0) {
            tenus_.at(nombre_++) = {fd, etat.st_dev, etat.st_ino};
            continue;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        const std::string nom = nomDuDossier(dossiers[i], i == 0);
        if (erreur == EWOULDBLOCK) {
            signaler("\033[31mERREUR : Le dossier %s est utilisé par une autre session de panier "
                     "; réessayez plus tard.\033[0m\n",
                     nom.c_str());
            return false;
        }
        signaler("Attention : %s ne peut pas être verrouillé (%s) ; une autre session ouverte en "
                 "même temps pourrait perdre des modifications.\n",
                 nom.c_str(), std::strerror(erreur));
    }
    return true;
}

bool Verrous::tient(const std::string& dossier) const {
    struct stat etat {};
    if (::stat(dossier.empty() ? "." : dossier.c_str(), &etat) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < nombre_; ++i) {
        if (tenus_.at(i).peripherique == etat.st_dev && tenus_.at(i).inode == etat.st_ino) {
            return true;
        }
    }
    return false;
}
