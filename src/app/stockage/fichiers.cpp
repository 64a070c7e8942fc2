/*
 * Gives the save and recovery code its low-level file operations. Path functions work on text,
 * except cheminFinal, which reads links on disk. A save resolves its target first, then derives
 * the temporary's name from it, so that both share a folder, and syncs that folder around the
 * renames.
 */
#include "stockage/fichiers.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

int ouvrirRegulier(const char* chemin, int drapeaux) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(chemin, drapeaux | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat etat {};
    // The error is kept in a local because close below may overwrite errno. The type is checked on
    // the open descriptor, so it describes the very file returned.
    const int erreur = fd < 0                    ? errno
                       : ::fstat(fd, &etat) != 0 ? errno
                       : S_ISREG(etat.st_mode)   ? 0
                       : S_ISDIR(etat.st_mode)   ? EISDIR
                                                 : EINVAL;
    if (fd >= 0 && erreur != 0) {
        ::close(fd);
    }
    errno = erreur;
    return erreur == 0 ? fd : -1;
}

void effacerSecret(char* texte, std::size_t taille) {
    // Writes through a volatile pointer must be carried out, even when the buffer is never read
    // again.
    volatile char* octet = texte;
    for (std::size_t i = 0; i < taille; ++i) {
        octet[i] = '\0';
    }
}

std::uint64_t sommeOctets(std::uint64_t somme, const char* octets, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Without the cast, a byte above 127 could be sign-extended and alter the upper bits. The
        // product wraps modulo 2^64, and feeding a text in several blocks gives the same sum as
        // feeding it whole.
        somme = (somme ^ static_cast<unsigned char>(octets[i])) * 1099511628211ULL;
    }
    return somme;
}

std::string dossierDe(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? std::string() : chemin.substr(0, barre + 1);
}

std::string cheminFinal(const char* chemin) {
    std::string courant = chemin;
    // The bound ends a cycle of links, which would otherwise loop forever.
    for (int saut = 0; saut < 40; ++saut) {
        std::array<char, PATH_MAX> lien{};
        const ssize_t longueur = ::readlink(courant.c_str(), lien.data(), lien.size());
        if (longueur <= 0 || static_cast<std::size_t>(longueur) >= lien.size()) {
            return courant; // not a link (or absent): the end of the chain
        }
        const std::string_view cible(lien.data(), static_cast<std::size_t>(longueur));
        // A relative link starts from the folder holding it: "donnee/a.txt" pointing to "../b.txt"
        // becomes "donnee/../b.txt". An absolute one replaces the whole path.
        courant = cible.front() == '/' ? std::string() : dossierDe(courant);
        courant.append(cible);
    }
    errno = ELOOP;
    return {};
}

std::string cheminTemporaire(const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    const std::string_view nom = std::string_view(cible).substr(dossier.size());
    std::string temporaire = dossier;
    // "donnee/mdp.txt" gives "donnee/.mdp.txt.panier-nouveau", and "donnee/.journal" gives
    // "donnee/.journal.panier-nouveau".
    temporaire.append(".")
        .append(nom.substr(nom.starts_with('.') ? 1 : 0))
        .append(".panier-nouveau");
    return temporaire;
}

int synchroniserDossiers(const std::vector<std::string>& chemins) {
    std::vector<std::string> faits;
    for (const std::string& chemin : chemins) {
        std::string dossier = dossierDe(chemin);
        if (std::find(faits.begin(), faits.end(), dossier) != faits.end()) {
            continue;
        }
        const int fd =
            ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Syncing a file does not cover its name: a rename or unlink lasts through a power cut
        // only once the folder itself is synced.
        const int erreur = fd < 0 ? errno : ::fsync(fd) == 0 ? 0 : errno;
        if (fd >= 0) {
            ::close(fd);
        }
        if (erreur != 0) {
            return erreur;
        }
        faits.push_back(std::move(dossier));
    }
    return 0;
}
