#include "stockage/sauvegarde.h"

#include "console/sortie.h"
#include "stockage/journal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

// The text an Ecriture writes, held in memory until it is written out in one go; wiped
// before it is freed, as it may hold the password.
class TexteEnMemoire {
  public:
    TexteEnMemoire() = default;
    ~TexteEnMemoire() {
        effacerSecret(texte_, taille_);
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
    [[nodiscard]] std::string_view texte() const { return {texte_, taille_}; }

  private:
    char* texte_ = nullptr;
    std::size_t taille_ = 0;
};

// Writes the n bytes of octets to fd, adding them to *taille and *somme.
int ajouter(int fd, const char* octets, std::size_t n, std::uint64_t* taille,
            std::uint64_t* somme) {
    *taille += n;
    *somme = sommeOctets(*somme, octets, n);
    return ecrireTout(fd, octets, n);
}

// Creates temporaire, owned as proprietaire says, holding texte and then the part of the
// regular file source after offset debut (none for a negative debut); synced and closed. A
// file found under that name is replaced. Its size and checksum go to *taille and *somme.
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
    *taille = 0;
    *somme = SOMME_VIDE;
    int erreur = ::fchmod(fd, proprietaire.mode) != 0 ? errno : 0;
    if (erreur == 0) {
        erreur = ajouter(fd, texte.data(), texte.size(), taille, somme);
    }
    if (erreur == 0 && debut >= 0) {
        const int suite = ouvrirRegulier(source, O_RDONLY);
        erreur = suite < 0 ? errno : ::lseek(suite, debut, SEEK_SET) < 0 ? errno : 0;
        if (erreur == 0) {
            erreur = lireJusquAuBout(suite, [&](const char* octets, std::size_t n) {
                return ajouter(fd, octets, n, taille, somme);
            });
        }
        if (suite >= 0) {
            ::close(suite);
        }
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

int ecrireTemporaire(const std::string& temporaire, std::string_view texte) {
    std::uint64_t taille = 0;
    std::uint64_t somme = 0;
    return creerFichier(temporaire, PRIVE, texte, nullptr, -1, &taille, &somme);
}

Sauvegarde::~Sauvegarde() {
    if (!engagee_) {
        for (const Remplacement& remplacement : prets_) {
            (void)::unlink(remplacement.temporaire.c_str());
        }
    }
}

int Sauvegarde::ajouter(const char* chemin, Droits droits, const Ecriture& ecrire,
                        const PartieNonLue& suite) {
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
        const int fd = ouvrirRegulier(cible.c_str(), O_WRONLY | O_NOFOLLOW);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        proprietaire = {etat.st_mode & 07777, etat.st_uid, etat.st_gid};
    } else if (errno == ENOENT) {
        const mode_t masque = ::umask(0);
        ::umask(masque);
        proprietaire.mode = 0666 & ~masque;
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
    const int erreur = creerFichier(remplacement.temporaire, proprietaire, texte.texte(), chemin,
                                    suite.debut, &remplacement.taille, &remplacement.somme);
    if (erreur == 0) {
        prets_.push_back(std::move(remplacement));
    }
    return erreur;
}

IssueSauvegarde Sauvegarde::valider() {
    using Etat = IssueSauvegarde::Etat;
    const bool journal = prets_.size() > 1;
    if (const int erreur = journal ? ecrireJournal(prets_) : 0; erreur != 0) {
        signalerEchecFichier(FICHIER_JOURNAL, erreur);
        return {Etat::Echec, erreur};
    }
    // With a journal, the next start completes the save with the temporaries, which stay.
    const IssueSauvegarde issue = mettreEnPlace(prets_, journal);
    engagee_ = issue.tenue();
    if (issue.etat == Etat::Echec) {
        signalerEchecFichier(prets_.front().chemin, issue.erreur);
        return issue;
    }
    if (issue.etat == Etat::Differee) {
        signaler("Attention : donnee/ : la sauvegarde sera terminée au prochain démarrage.\n");
    }
    for (const Remplacement& remplacement : prets_) {
        if (remplacement.numeroSuite > 0) {
            signaler("Attention : %s : la partie non lue du fichier, à partir de "
                     "l'enregistrement %d, est conservée à la fin.\n",
                     remplacement.chemin, remplacement.numeroSuite);
        }
    }
    return issue;
}

void signalerEchecFichier(const char* chemin, int erreur) {
    signaler("%s: %s\n", chemin, raisonSysteme(erreur));
}

void signalerMiseSurDisque(const IssueSauvegarde& issue) {
    if (issue.etat == IssueSauvegarde::Etat::NonConfirmee) {
        signaler("Attention : donnee/ : la sauvegarde est faite, mais sa mise sur disque n'a pas "
                 "pu être confirmée (%s).\n",
                 raisonSysteme(issue.erreur));
    }
}

IssueSauvegarde ouvrirDonnees(Verrous* verrous, bool liens) {
    if (!verrous->prendre(liens)) {
        return {IssueSauvegarde::Etat::Echec, EWOULDBLOCK};
    }
    bool trouve = false;
    IssueSauvegarde reprise = reprendreSauvegarde(*verrous, &trouve);
    if (reprise.etat == IssueSauvegarde::Etat::Differee) {
        signaler("\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être terminée "
                 "(%s).\033[0m\n",
                 raisonSysteme(reprise.erreur));
        signaler("Le journal donnee/.journal et les fichiers temporaires sont conservés ; le "
                 "prochain démarrage terminera la sauvegarde une fois la cause corrigée.\n");
        return {IssueSauvegarde::Etat::Echec, reprise.erreur};
    }
    if (trouve) {
        signaler("Attention : donnee/ : une sauvegarde interrompue a été terminée.\n");
    }
    signalerMiseSurDisque(reprise);
    return reprise;
}

bool boutiqueExistante() {
    const bool existe =
        std::any_of(FICHIERS_DONNEES.begin(), FICHIERS_DONNEES.end(), [](const char* chemin) {
            struct stat etat {};
            return ::lstat(chemin, &etat) == 0;
        });
    if (existe) {
        signaler("\033[31mERREUR : donnee/ contient déjà les fichiers d'une boutique ; --init "
                 "ne remplace rien.\033[0m\n");
    }
    return existe;
}

IssueSauvegarde creerBoutique(Verrous* verrous, const Ecriture& motDePasse) {
    using Etat = IssueSauvegarde::Etat;
    const bool cree = !verrous->pris() && ::mkdir(DOSSIER_DONNEES, 0777) == 0;
    if (const int erreur = errno; !verrous->pris() && !cree && erreur != EEXIST) {
        signalerEchecFichier(DOSSIER_DONNEES, erreur);
        return {Etat::Echec, erreur};
    }
    // A folder not known to be on disk makes the shop's durability unconfirmed, not failed.
    const int nouveau = cree ? synchroniserDossiers({DOSSIER_DONNEES}) : 0;
    if (!verrous->pris()) {
        if (const IssueSauvegarde ouverture = ouvrirDonnees(verrous, false); !ouverture.tenue()) {
            return ouverture;
        }
    }
    IssueSauvegarde issue{Etat::Echec, EEXIST};
    if (!boutiqueExistante()) {
        Sauvegarde lot;
        const Ecriture vide = [](std::FILE* /*flux*/) { return true; };
        bool prets = true;
        for (const char* chemin : FICHIERS_DONNEES) {
            const bool mdp = std::strcmp(chemin, FICHIER_MDP) == 0;
            const int erreur = lot.ajouter(chemin, mdp ? Droits::Prives : Droits::Partages,
                                           mdp ? motDePasse : vide);
            if (erreur != 0) {
                signalerEchecFichier(chemin, erreur);
                prets = false;
                break;
            }
        }
        issue = prets ? lot.valider() : IssueSauvegarde{Etat::Echec, EIO};
    }
    if (issue.etat == Etat::Echec && cree && verrous->tient(DOSSIER_DONNEES)) {
        (void)::rmdir(DOSSIER_DONNEES); // emptied by the lot's end: no journal is left
    } else if (issue.etat == Etat::Faite && nouveau != 0) {
        issue = {Etat::NonConfirmee, nouveau};
    }
    return issue;
}
