#include "core_logic/remplacement.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

namespace {

// Who a rewritten file belongs to and who may read it.
struct Proprietaire {
    mode_t mode;
    uid_t utilisateur; // -1 (as uid_t): the creator's
    gid_t groupe;
};

constexpr Proprietaire PRIVE{0600, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};

// The text an Ecriture writes, held in memory until it is written out in one go.
class TexteEnMemoire {
  public:
    TexteEnMemoire() = default;
    // The buffer is wiped before it is freed: it may hold the password.
    ~TexteEnMemoire() {
        volatile char* octet = texte_;
        for (std::size_t i = 0; i < taille_; ++i) {
            octet[i] = '\0';
        }
        std::free(texte_); // NOLINT(cppcoreguidelines-no-malloc): open_memstream's buffer
    }
    TexteEnMemoire(const TexteEnMemoire&) = delete;
    TexteEnMemoire& operator=(const TexteEnMemoire&) = delete;

    // Runs ecrire on a memory stream; 0, or the errno value of the failure.
    int remplir(const Ecriture& ecrire) {
        std::FILE* flux = ::open_memstream(&texte_, &taille_);
        if (flux == nullptr) {
            return errno;
        }
        const bool ecrit = ecrire(flux);
        const int erreur = errno;
        if (std::fclose(flux) != 0) {
            return errno;
        }
        return ecrit ? 0 : (erreur != 0 ? erreur : EIO);
    }
    [[nodiscard]] const char* octets() const { return texte_; }
    [[nodiscard]] std::size_t taille() const { return taille_; }

  private:
    char* texte_ = nullptr;
    std::size_t taille_ = 0;
};

// Writes the n bytes of octets to fd, adding them to *somme.
int ecrireTout(int fd, const char* octets, std::size_t n, std::uint64_t* somme) {
    *somme = sommeOctets(*somme, octets, n);
    while (n > 0) {
        const ssize_t ecrits = ::write(fd, octets, n);
        if (ecrits < 0 && errno == EINTR) {
            continue;
        }
        if (ecrits <= 0) {
            return ecrits < 0 ? errno : EIO;
        }
        octets += ecrits;
        n -= static_cast<std::size_t>(ecrits);
    }
    return 0;
}

// Reads fd to its end, adding each block's length to *taille and handing it to traiter,
// which returns 0 or an errno value that stops the reading; 0 or the failed step's errno.
template <typename Traitement>
int lireJusquAuBout(int fd, std::uint64_t* taille, Traitement traiter) {
    std::array<char, 1 << 16> tampon{};
    while (true) {
        const ssize_t lus = ::read(fd, tampon.data(), tampon.size());
        if (lus < 0 && errno == EINTR) {
            continue;
        }
        if (lus <= 0) {
            return lus < 0 ? errno : 0;
        }
        *taille += static_cast<std::uint64_t>(lus);
        if (const int erreur = traiter(tampon.data(), static_cast<std::size_t>(lus)); erreur != 0) {
            return erreur;
        }
    }
}

// Copies what follows offset debut in the regular file chemin to fd, byte for byte, adding
// its bytes to *taille and *somme.
int copierSuite(const char* chemin, long debut, int fd, std::uint64_t* taille,
                std::uint64_t* somme) {
    const int source = ::open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (source < 0) {
        return errno;
    }
    struct stat etat {};
    int erreur = ::fstat(source, &etat) != 0 ? errno : S_ISREG(etat.st_mode) ? 0 : EINVAL;
    if (erreur == 0 && ::lseek(source, debut, SEEK_SET) < 0) {
        erreur = errno;
    }
    if (erreur == 0) {
        erreur = lireJusquAuBout(source, taille, [&](const char* octets, std::size_t n) {
            return ecrireTout(fd, octets, n, somme);
        });
    }
    ::close(source);
    return erreur;
}

// Creates temporaire, owned as proprietaire says, holding texte and then the part of source
// after offset debut (none for a negative debut); synced and closed. A temporary a crash left
// under that name is replaced. Its size and checksum go to *taille and *somme.
int creerFichier(const std::string& temporaire, const Proprietaire& proprietaire,
                 std::string_view texte, const char* source, long debut, std::uint64_t* taille,
                 std::uint64_t* somme) {
    const int drapeaux = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(temporaire.c_str(), drapeaux, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(temporaire.c_str()) == 0) {
        fd = ::open(temporaire.c_str(), drapeaux, 0600);
    }
    if (fd < 0) {
        return errno;
    }
    // The owner is kept where the system lets the session do so (not as another user).
    (void)::fchown(fd, proprietaire.utilisateur, proprietaire.groupe);
    *taille = texte.size();
    *somme = SOMME_VIDE;
    int erreur = ::fchmod(fd, proprietaire.mode) != 0 ? errno : 0;
    if (erreur == 0) {
        erreur = ecrireTout(fd, texte.data(), texte.size(), somme);
    }
    if (erreur == 0 && debut >= 0) {
        erreur = copierSuite(source, debut, fd, taille, somme);
    }
    if (erreur == 0 && ::fsync(fd) != 0) {
        erreur = errno;
    }
    if (::close(fd) != 0 && erreur == 0) {
        erreur = errno;
    }
    if (erreur != 0) {
        ::unlink(temporaire.c_str());
    }
    return erreur;
}

// Mode of a new file: 0666 less the umask.
mode_t modeNouveauFichier() {
    const mode_t masque = ::umask(0);
    ::umask(masque);
    return 0666 & ~masque;
}

// True when the process may act on files of any owner (CAP_FOWNER).
bool agitPourTous() {
#ifdef __linux__
    __user_cap_header_struct entete{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> donnees{};
    if (::syscall(SYS_capget, &entete, donnees.data()) == 0) {
        return (donnees[0].effective & (1U << CAP_FOWNER)) != 0;
    }
#endif
    return ::geteuid() == 0;
}

// True when chemin is the root of a mount of its own (a bind mount on the same file system
// included), as far as the system tells.
bool estPointDeMontage(const std::string& chemin) {
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx etat {};
    if (::statx(AT_FDCWD, chemin.c_str(), AT_SYMLINK_NOFOLLOW, 0, &etat) == 0 &&
        (etat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (etat.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
#else
    (void)chemin;
#endif
    return false;
}

} // namespace

std::string dossierDe(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? std::string() : chemin.substr(0, barre + 1);
}

std::string cheminFinal(const char* chemin) {
    std::string courant = chemin;
    for (int saut = 0; saut < 40; ++saut) {
        std::array<char, PATH_MAX> lien{};
        const ssize_t longueur = ::readlink(courant.c_str(), lien.data(), lien.size());
        if (longueur <= 0 || static_cast<std::size_t>(longueur) >= lien.size()) {
            return courant; // not a link (or absent): the end of the chain
        }
        const std::string_view cible(lien.data(), static_cast<std::size_t>(longueur));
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
    temporaire.append(".")
        .append(nom.substr(nom.starts_with('.') ? 1 : 0))
        .append(".panier-nouveau");
    return temporaire;
}

std::uint64_t sommeOctets(std::uint64_t somme, const char* octets, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        somme = (somme ^ static_cast<unsigned char>(octets[i])) * 1099511628211ULL;
    }
    return somme;
}

int mesurerFichier(const std::string& chemin, std::uint64_t* taille, std::uint64_t* somme) {
    const int fd =
        ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    struct stat etat {};
    int erreur = ::fstat(fd, &etat) != 0 ? errno : S_ISREG(etat.st_mode) ? 0 : EINVAL;
    *taille = 0;
    *somme = SOMME_VIDE;
    if (erreur == 0) {
        erreur = lireJusquAuBout(fd, taille, [somme](const char* octets, std::size_t n) {
            *somme = sommeOctets(*somme, octets, n);
            return 0;
        });
    }
    ::close(fd);
    return erreur;
}

int verifierRemplacable(const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    struct stat etatDossier {};
    struct stat etatCible {};
    if (::stat(dossier.empty() ? "." : dossier.c_str(), &etatDossier) != 0) {
        return errno;
    }
    if (::lstat(cible.c_str(), &etatCible) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (etatCible.st_dev != etatDossier.st_dev || estPointDeMontage(cible)) {
        return EBUSY;
    }
    const uid_t moi = ::geteuid();
    if ((etatDossier.st_mode & S_ISVTX) != 0 && etatCible.st_uid != moi &&
        etatDossier.st_uid != moi && !agitPourTous()) {
        return EPERM;
    }
    return 0;
}

int synchroniserDossier(const std::string& dossier) {
    const int fd =
        ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int erreur = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return erreur;
}

int synchroniserDossiersDe(const std::vector<std::string>& chemins) {
    std::vector<std::string> faits;
    for (const std::string& chemin : chemins) {
        std::string dossier = dossierDe(chemin);
        if (std::find(faits.begin(), faits.end(), dossier) != faits.end()) {
            continue;
        }
        if (const int erreur = synchroniserDossier(dossier); erreur != 0) {
            return erreur;
        }
        faits.push_back(std::move(dossier));
    }
    return 0;
}

int ecrireRemplacement(const char* chemin, Droits droits, const Ecriture& ecrire,
                       const PartieNonLue& suite, Remplacement* resultat) {
    const std::string cible = cheminFinal(chemin);
    if (cible.empty()) {
        return errno;
    }
    Proprietaire proprietaire = PRIVE;
    struct stat etat {};
    if (::lstat(cible.c_str(), &etat) == 0) {
        if (!S_ISREG(etat.st_mode)) {
            return S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
        }
        // A file its owner made read-only is not replaced behind the owner's back.
        const int fd = ::open(cible.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        proprietaire = {etat.st_mode & 07777, etat.st_uid, etat.st_gid};
    } else if (errno == ENOENT) {
        proprietaire.mode = modeNouveauFichier();
    } else {
        return errno;
    }
    if (droits == Droits::Prives) {
        proprietaire.mode = 0600;
    }
    if (const int erreur = verifierRemplacable(cible); erreur != 0) {
        return erreur;
    }
    TexteEnMemoire texte;
    if (const int erreur = texte.remplir(ecrire); erreur != 0) {
        return erreur;
    }
    Remplacement remplacement{cheminTemporaire(cible),           cible, chemin, 0, 0,
                              suite.debut < 0 ? 0 : suite.numero};
    const int erreur = creerFichier(remplacement.temporaire, proprietaire,
                                    std::string_view(texte.octets(), texte.taille()), chemin,
                                    suite.debut, &remplacement.taille, &remplacement.somme);
    if (erreur == 0) {
        *resultat = std::move(remplacement);
    }
    return erreur;
}

int ecrireTemporaire(const std::string& temporaire, const std::string& texte) {
    std::uint64_t taille = 0;
    std::uint64_t somme = 0;
    return creerFichier(temporaire, PRIVE, texte, nullptr, -1, &taille, &somme);
}

int ecrireFichierNeuf(const std::string& chemin, Droits droits, const Ecriture& ecrire) {
    TexteEnMemoire texte;
    if (const int erreur = texte.remplir(ecrire); erreur != 0) {
        return erreur;
    }
    Proprietaire proprietaire = PRIVE;
    if (droits == Droits::Partages) {
        proprietaire.mode = modeNouveauFichier();
    }
    std::uint64_t taille = 0;
    std::uint64_t somme = 0;
    return creerFichier(chemin, proprietaire, std::string_view(texte.octets(), texte.taille()),
                        nullptr, -1, &taille, &somme);
}
