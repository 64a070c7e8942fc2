#include "stockage/sauvegarde.h"

#include "console/sortie.h"
#include "stockage/journal.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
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

// Creates temporaire, owned as proprietaire says, holding texte, synced and closed; a file
// found under that name is replaced, and none is left on a failure.
int creerFichier(const std::string& temporaire, const Proprietaire& proprietaire,
                 std::string_view texte) {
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
    int erreur =
        ::fchmod(fd, proprietaire.mode) != 0 ? errno : ecrireTout(fd, texte.data(), texte.size());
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

// Who the new text of cible (a final target) belongs to: as the file it replaces, which must
// be a regular file open to writing and replaceable (verifierRemplacable), or new (0666
// less the umask). Returns 0 or the errno value that refuses it.
int proprietaireDe(const std::string& cible, Proprietaire* proprietaire) {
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
        *proprietaire = {etat.st_mode & 07777, etat.st_uid, etat.st_gid};
    } else if (errno == ENOENT) {
        const mode_t masque = ::umask(0);
        ::umask(masque);
        proprietaire->mode = 0666 & ~masque;
    } else {
        return errno;
    }
    return verifierRemplacable(cible);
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
    return creerFichier(temporaire, PRIVE, texte);
}

Sauvegarde::~Sauvegarde() {
    if (!engagee_) {
        for (const Remplacement& remplacement : prets_) {
            (void)::unlink(remplacement.temporaire.c_str());
        }
    }
}

int Sauvegarde::ajouter(const char* chemin, std::string texte, const PartieNonLue& suite) {
    Remplacement remplacement{
        "", cheminFinal(chemin), chemin, 0, 0, suite.debut < 0 ? 0 : suite.numero};
    Proprietaire proprietaire = PRIVE;
    int erreur =
        remplacement.cible.empty() ? errno : proprietaireDe(remplacement.cible, &proprietaire);
    if (std::strcmp(chemin, FICHIER_MDP) == 0) {
        proprietaire.mode = 0600; // the password file is its owner's alone
    }
    if (erreur == 0 && suite.debut >= 0) {
        erreur = lireFichier(chemin, 0, suite.debut, texte.max_size(), &texte);
    }
    if (erreur == 0) {
        remplacement.temporaire = cheminTemporaire(remplacement.cible);
        remplacement.taille = texte.size();
        remplacement.somme = sommeOctets(texte);
        erreur = creerFichier(remplacement.temporaire, proprietaire, texte);
    }
    if (erreur == 0) {
        prets_.push_back(std::move(remplacement));
    }
    effacerSecret(texte.data(), texte.size());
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

IssueSauvegarde creerBoutique(Verrous* verrous, const std::string& motDePasse) {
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
        int erreur = 0;
        for (std::size_t i = 0; i < FICHIERS_DONNEES.size() && erreur == 0; ++i) {
            const char* const chemin = FICHIERS_DONNEES.at(i);
            erreur = lot.ajouter(chemin, std::strcmp(chemin, FICHIER_MDP) == 0 ? motDePasse : "");
            if (erreur != 0) {
                signalerEchecFichier(chemin, erreur);
            }
        }
        issue = erreur == 0 ? lot.valider() : IssueSauvegarde{Etat::Echec, EIO};
    }
    if (issue.etat == Etat::Echec && cree && verrous->tient(DOSSIER_DONNEES)) {
        (void)::rmdir(DOSSIER_DONNEES); // emptied by the lot's end: no journal is left
    } else if (issue.etat == Etat::Faite && nouveau != 0) {
        issue = {Etat::NonConfirmee, nouveau};
    }
    return issue;
}
