/*
 * Wraps the system calls on files so that failures come back as errno values and interrupted reads
 * and writes are retried. lireFichier opens through ouvrirRegulier, which turns away anything but
 * a regular file before a byte is read. cheminFinal relies on dossierDe to place each relative
 * link target in the folder of its link.
 */
#include "systeme/fichiers.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ouvrirRegulier(const char* chemin, int drapeaux) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(chemin, drapeaux | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat etat {};
    // The type is checked on the open descriptor, so it is that of the very file opened.
    const int erreur = fd < 0                    ? errno
                       : ::fstat(fd, &etat) != 0 ? errno
                       : S_ISREG(etat.st_mode)   ? 0
                       : S_ISDIR(etat.st_mode)   ? EISDIR
                                                 : EINVAL;
    if (fd >= 0 && erreur != 0) {
        ::close(fd);
    }
    // Set after close, which may change errno; success leaves it 0.
    errno = erreur;
    return erreur == 0 ? fd : -1;
}

int lireFichier(const char* chemin, int drapeaux, long debut, std::size_t max, std::string* texte) {
    const int fd = ouvrirRegulier(chemin, O_RDONLY | drapeaux);
    if (fd < 0) {
        return errno;
    }
    struct stat etat {};
    // The whole file size is compared with max, even when debut skips part of it.
    int erreur = ::fstat(fd, &etat) != 0                           ? errno
                 : static_cast<std::uintmax_t>(etat.st_size) > max ? EFBIG
                 : debut > 0 && ::lseek(fd, debut, SEEK_SET) < 0   ? errno
                                                                   : 0;
    const std::size_t avant = texte->size();
    std::array<char, 1 << 16> tampon{};
    for (ssize_t lus = 1; erreur == 0 && lus != 0;) {
        lus = ::read(fd, tampon.data(), tampon.size());
        if (lus > 0) {
            texte->append(tampon.data(), static_cast<std::size_t>(lus));
        }
        // EINTR leaves erreur at 0 and lus at -1, so the loop reads again. The bytes added are
        // counted too, as the file may grow after fstat; on error they stay in *texte.
        erreur = lus < 0 && errno != EINTR ? errno : texte->size() - avant > max ? EFBIG : 0;
    }
    ::close(fd);
    return erreur;
}

int ecrireTout(int fd, const char* texte, std::size_t taille) {
    while (taille > 0) {
        const ssize_t ecrit = ::write(fd, texte, taille);
        if (ecrit > 0) {
            texte += ecrit;
            taille -= static_cast<std::size_t>(ecrit);
        } else if (ecrit == 0 || errno != EINTR) {
            return ecrit < 0 ? errno : EIO; // 0 bytes written: no reason given
        }
    }
    return 0;
}

std::string dossierDe(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    // The slash is kept so that a name can be appended directly: "/b" gives "/".
    return barre == std::string::npos ? std::string() : chemin.substr(0, barre + 1);
}

std::string cheminFinal(const char* chemin) {
    std::string courant = chemin;
    // A chain of 40 links counts as a loop, even if it would end.
    for (int saut = 0; saut < 40; ++saut) {
        std::array<char, PATH_MAX> lien{};
        const ssize_t longueur = ::readlink(courant.c_str(), lien.data(), lien.size());
        if (longueur <= 0 || static_cast<std::size_t>(longueur) >= lien.size()) {
            return courant; // not a link (or absent): the end of the chain
        }
        const std::string_view cible(lien.data(), static_cast<std::size_t>(longueur));
        // From "d/a", target "../x/b" gives "d/../x/b", while "/x/b" replaces the whole path.
        courant = cible.front() == '/' ? std::string() : dossierDe(courant);
        courant.append(cible);
    }
    errno = ELOOP;
    return {};
}
