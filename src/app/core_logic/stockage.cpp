#include "core_logic/stockage.h"

#include "console/console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// First line of a journal; the pairs "temporary NUL target NUL" follow.
constexpr std::string_view ENTETE_JOURNAL = "panier journal 1\n";

// The data files whose temporaries a start may have to remove.
constexpr std::array<const char*, 5> FICHIERS = {FICHIER_ARTICLES, FICHIER_CLIENTS,
                                                 FICHIER_PROMOTIONS, FICHIER_MDP, FICHIER_JOURNAL};

// Length of the random suffix mkstemp gives a temporary file.
constexpr std::size_t LONGUEUR_SUFFIXE = 6;

// Restores errno when it goes out of scope, for clean-up on a failure path.
class GarderErrno {
  public:
    GarderErrno() = default;
    ~GarderErrno() { errno = erreur_; }
    GarderErrno(const GarderErrno&) = delete;
    GarderErrno& operator=(const GarderErrno&) = delete;

  private:
    int erreur_ = errno;
};

// "a/b/c" gives "a/b/" and "c"; a name without a slash lives in "".
std::string dossierDe(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? std::string() : chemin.substr(0, barre + 1);
}
std::string nomDe(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

// The start of the names of cible's temporary files: its folder, then ".NAME.panier-" (a
// hidden NAME keeps its single dot), a name no one else is likely to give a file.
std::string prefixeTemporaire(const std::string& cible) {
    const std::string nom = nomDe(cible);
    std::string prefixe = dossierDe(cible);
    prefixe.append(".").append(nom, nom.starts_with('.') ? 1 : 0).append(".panier-");
    return prefixe;
}

// The file chemin names once every symbolic link is followed (it may not exist); an empty
// text, errno ELOOP, for a loop of links.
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

// Makes the entries of dossier ("" for the working directory) durable.
bool synchroniserDossier(const std::string& dossier) {
    const int fd =
        ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool reussi = ::fsync(fd) == 0;
    const GarderErrno garde;
    ::close(fd);
    return reussi;
}

// Copies what follows offset debut in the data file chemin to flux, byte for byte.
bool copierSuite(const char* chemin, long debut, std::FILE* flux) {
    const Fichier source = ouvrirDonnee(chemin);
    if (!source || std::fseek(source.get(), debut, SEEK_SET) != 0) {
        return false;
    }
    std::array<char, 1 << 16> tampon{};
    for (;;) {
        const std::size_t lus = std::fread(tampon.data(), 1, tampon.size(), source.get());
        if (lus > 0 && std::fwrite(tampon.data(), 1, lus, flux) != lus) {
            return false;
        }
        if (lus < tampon.size()) {
            return std::ferror(source.get()) == 0;
        }
    }
}

// Who a rewritten file belongs to and who may read it.
struct Proprietaire {
    mode_t mode;
    uid_t utilisateur; // -1 (as uid_t): the creator's
    gid_t groupe;
};

// Writes a new hidden file ".NAME.panier-XXXXXX" beside cible, owned as proprietaire says:
// what ecrire writes, flushed, synced and closed. Returns its path, or nothing (errno set,
// no file left).
std::optional<std::string> ecrireTemporaire(const std::string& cible,
                                            const Proprietaire& proprietaire,
                                            const Ecriture& ecrire) {
    std::string temporaire = prefixeTemporaire(cible);
    temporaire.append(LONGUEUR_SUFFIXE, 'X');
    const int fd = ::mkostemp(temporaire.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // The owner is kept where the system lets the session do so (not as another user).
    (void)::fchown(fd, proprietaire.utilisateur, proprietaire.groupe);
    std::FILE* flux = ::fchmod(fd, proprietaire.mode) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (flux == nullptr) {
        const GarderErrno garde;
        ::close(fd);
        ::unlink(temporaire.c_str());
        return std::nullopt;
    }
    bool reussi =
        ecrire(flux) && std::fflush(flux) == 0 && std::ferror(flux) == 0 && ::fsync(fd) == 0;
    int erreur = errno;
    if (std::fclose(flux) != 0 && reussi) {
        reussi = false;
        erreur = errno;
    }
    if (!reussi) {
        ::unlink(temporaire.c_str());
        errno = erreur;
        return std::nullopt;
    }
    return temporaire;
}

// Mode of a new file: 0666 less the umask.
mode_t modeNouveauFichier() {
    const mode_t masque = ::umask(0);
    ::umask(masque);
    return 0666 & ~masque;
}

// Removes the temporary files ".NAME.panier-XXXXXX" a cut-short save may have left beside
// each data file's final target.
void supprimerTemporaires() {
    for (const char* fichier : FICHIERS) {
        const std::string cible = cheminFinal(fichier);
        if (cible.empty()) {
            continue;
        }
        const std::string dossier = dossierDe(cible);
        const std::string prefixe = nomDe(prefixeTemporaire(cible));
        DIR* flux = ::opendir(dossier.empty() ? "." : dossier.c_str());
        if (flux == nullptr) {
            continue;
        }
        for (const dirent* entree = ::readdir(flux); entree != nullptr; entree = ::readdir(flux)) {
            const std::string_view nom = entree->d_name;
            if (nom.size() == prefixe.size() + LONGUEUR_SUFFIXE && nom.starts_with(prefixe)) {
                ::unlink((dossier + std::string(nom)).c_str());
            }
        }
        ::closedir(flux);
    }
}

// The pairs (temporary, target) of a journal's text; nothing when it is not one, or names a
// file other than a target's own temporary.
std::optional<std::vector<std::pair<std::string, std::string>>>
lireJournal(const std::string& texte) {
    if (!texte.starts_with(ENTETE_JOURNAL)) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> paires;
    std::size_t position = ENTETE_JOURNAL.size();
    while (position < texte.size()) {
        const std::size_t finTemporaire = texte.find('\0', position);
        const std::size_t finCible = finTemporaire == std::string::npos
                                         ? std::string::npos
                                         : texte.find('\0', finTemporaire + 1);
        if (finCible == std::string::npos) {
            return std::nullopt;
        }
        std::string temporaire = texte.substr(position, finTemporaire - position);
        std::string cible = texte.substr(finTemporaire + 1, finCible - finTemporaire - 1);
        // Only a temporary file of the target itself may be renamed over it.
        const std::string prefixe = prefixeTemporaire(cible);
        if (temporaire.size() != prefixe.size() + LONGUEUR_SUFFIXE ||
            !temporaire.starts_with(prefixe)) {
            return std::nullopt;
        }
        paires.emplace_back(std::move(temporaire), std::move(cible));
        position = finCible + 1;
    }
    return paires;
}

// The whole text of a regular file; nothing, errno set, when it cannot be read.
std::optional<std::string> lireTout(const char* chemin) {
    const Fichier fichier = ouvrirDonnee(chemin);
    if (!fichier) {
        return std::nullopt;
    }
    std::string texte;
    std::array<char, 4096> tampon{};
    for (std::size_t lus = 0;
         (lus = std::fread(tampon.data(), 1, tampon.size(), fichier.get())) > 0;) {
        texte.append(tampon.data(), lus);
    }
    if (std::ferror(fichier.get()) != 0) {
        return std::nullopt;
    }
    return texte;
}

} // namespace

VerrouDonnees::VerrouDonnees() : fd_(::open(DOSSIER_DONNEES, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        etat_ = Etat::Pris;
    } else if (errno == EWOULDBLOCK) {
        etat_ = Etat::Occupe;
    }
}

VerrouDonnees::~VerrouDonnees() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int reprendreSauvegarde() {
    struct stat etat {};
    if (::lstat(FICHIER_JOURNAL, &etat) == 0) {
        const auto texte = lireTout(FICHIER_JOURNAL);
        if (!texte) {
            return errno;
        }
        const auto paires = lireJournal(*texte);
        if (!paires) {
            return EINVAL;
        }
        std::vector<std::string> dossiers{DOSSIER_DONNEES};
        for (const auto& [temporaire, cible] : *paires) {
            // A temporary already gone was renamed before the interruption.
            if (::rename(temporaire.c_str(), cible.c_str()) != 0 &&
                (errno != ENOENT || ::access(temporaire.c_str(), F_OK) == 0)) {
                return errno;
            }
            dossiers.push_back(dossierDe(cible));
        }
        for (const std::string& dossier : dossiers) {
            if (!synchroniserDossier(dossier)) {
                return errno;
            }
        }
        if (::unlink(FICHIER_JOURNAL) != 0 || !synchroniserDossier(DOSSIER_DONNEES)) {
            return errno;
        }
        signaler("Attention : donnee/ : une sauvegarde interrompue a été terminée.\n");
    } else if (errno != ENOENT) {
        return errno;
    }
    supprimerTemporaires();
    return 0;
}

Fichier ouvrirDonnee(const char* chemin) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(chemin, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Fichier{};
    }
    struct stat etat {};
    const bool lu = ::fstat(fd, &etat) == 0;
    if (!lu || !S_ISREG(etat.st_mode)) {
        const int erreur = !lu ? errno : S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = erreur;
        return Fichier{};
    }
    std::FILE* flux = ::fdopen(fd, "r");
    if (flux == nullptr) {
        const GarderErrno garde;
        ::close(fd);
    }
    return Fichier{flux};
}

Sauvegarde::~Sauvegarde() {
    const GarderErrno garde;
    for (const Remplacement& remplacement : prets_) {
        ::unlink(remplacement.temporaire.c_str());
    }
}

bool Sauvegarde::preparer(const char* chemin, Droits droits, const Ecriture& ecrire,
                          const PartieNonLue& suite) {
    const std::string cible = cheminFinal(chemin);
    if (cible.empty()) {
        return false;
    }
    Proprietaire proprietaire{0600, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
    struct stat etat {};
    if (::lstat(cible.c_str(), &etat) == 0) {
        if (!S_ISREG(etat.st_mode)) {
            errno = S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        // A file its owner made read-only is not replaced behind the owner's back.
        const int fd = ::open(cible.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        proprietaire = {etat.st_mode & 07777, etat.st_uid, etat.st_gid};
    } else if (errno == ENOENT) {
        proprietaire.mode = modeNouveauFichier();
    } else {
        return false;
    }
    if (droits == Droits::Prives) {
        proprietaire.mode = 0600;
    }
    const auto temporaire = ecrireTemporaire(cible, proprietaire, [&](std::FILE* flux) {
        return ecrire(flux) && (suite.debut < 0 || copierSuite(chemin, suite.debut, flux));
    });
    if (!temporaire) {
        return false;
    }
    prets_.push_back({*temporaire, cible, chemin, suite.debut < 0 ? 0 : suite.numero});
    return true;
}

bool Sauvegarde::ecrireJournal() const {
    // The temporaries must outlive a power cut once the journal does: their folders other
    // than donnee/ are synced first (donnee/ is synced with the journal itself).
    for (const Remplacement& remplacement : prets_) {
        const std::string dossier = dossierDe(remplacement.temporaire);
        if (dossier != std::string(DOSSIER_DONNEES) + "/" && !synchroniserDossier(dossier)) {
            return false;
        }
    }
    const Proprietaire prive{0600, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
    const auto temporaire = ecrireTemporaire(FICHIER_JOURNAL, prive, [this](std::FILE* flux) {
        bool reussi = std::fwrite(ENTETE_JOURNAL.data(), 1, ENTETE_JOURNAL.size(), flux) ==
                      ENTETE_JOURNAL.size();
        for (const Remplacement& remplacement : prets_) {
            reussi =
                reussi &&
                std::fwrite(remplacement.temporaire.c_str(), 1, remplacement.temporaire.size() + 1,
                            flux) == remplacement.temporaire.size() + 1 &&
                std::fwrite(remplacement.cible.c_str(), 1, remplacement.cible.size() + 1, flux) ==
                    remplacement.cible.size() + 1;
        }
        return reussi;
    });
    if (!temporaire) {
        return false;
    }
    if (::rename(temporaire->c_str(), FICHIER_JOURNAL) != 0) {
        const GarderErrno garde;
        ::unlink(temporaire->c_str());
        return false;
    }
    if (!synchroniserDossier(DOSSIER_DONNEES)) {
        // Not known to be durable: the save is given up, so no later start may complete it.
        const GarderErrno garde;
        ::unlink(FICHIER_JOURNAL);
        return false;
    }
    return true;
}

void Sauvegarde::signalerSuites() const {
    for (const Remplacement& remplacement : prets_) {
        if (remplacement.numeroSuite > 0) {
            signaler("Attention : %s : la partie non lue du fichier, à partir de "
                     "l'enregistrement %d, est conservée à la fin.\n",
                     remplacement.chemin, remplacement.numeroSuite);
        }
    }
}

Sauvegarde::Issue Sauvegarde::valider() {
    if (prets_.size() == 1) {
        const Remplacement& seul = prets_.front();
        if (::rename(seul.temporaire.c_str(), seul.cible.c_str()) != 0) {
            return Issue::Echec;
        }
        // The file itself is synced: only the durability of its name is at stake here, and
        // the rename is done, so a failure is not a failed save.
        (void)synchroniserDossier(dossierDe(seul.cible));
    } else if (!prets_.empty()) {
        if (!ecrireJournal()) {
            return Issue::Echec;
        }
        std::vector<std::string> dossiers;
        for (const Remplacement& remplacement : prets_) {
            if (::rename(remplacement.temporaire.c_str(), remplacement.cible.c_str()) != 0) {
                // The journal holds the save: the next start completes it with the
                // temporaries, which therefore stay.
                signaler("Attention : donnee/ : la sauvegarde sera terminée au prochain "
                         "démarrage.\n");
                signalerSuites();
                prets_.clear();
                return Issue::Differee;
            }
            dossiers.push_back(dossierDe(remplacement.cible));
        }
        std::sort(dossiers.begin(), dossiers.end());
        dossiers.erase(std::unique(dossiers.begin(), dossiers.end()), dossiers.end());
        for (const std::string& dossier : dossiers) {
            (void)synchroniserDossier(dossier);
        }
        // Should the removal not last, the next start finds every temporary gone and has
        // nothing left to do.
        (void)::unlink(FICHIER_JOURNAL);
        (void)synchroniserDossier(DOSSIER_DONNEES);
    }
    signalerSuites();
    prets_.clear();
    return Issue::Faite;
}

bool enregistrerFichier(Sauvegarde* lot, const char* chemin, Droits droits, const Ecriture& ecrire,
                        const PartieNonLue& suite) {
    if (lot != nullptr) {
        return lot->preparer(chemin, droits, ecrire, suite);
    }
    Sauvegarde seul;
    return seul.preparer(chemin, droits, ecrire, suite) &&
           seul.valider() != Sauvegarde::Issue::Echec;
}
