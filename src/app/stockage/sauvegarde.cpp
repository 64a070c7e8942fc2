#include "stockage/sauvegarde.h"

#include "console/sortie.h"
#include "console/terminal.h"
#include "systeme/fichiers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The checksum of a text: FNV-1a over 64 bits.
std::uint64_t sommeOctets(std::string_view texte) {
    std::uint64_t somme = 14695981039346656037ULL;
    for (const char octet : texte) {
        somme = (somme ^ static_cast<unsigned char>(octet)) * 1099511628211ULL;
    }
    return somme;
}

// Syncs the folder dossier ("" the working directory), so that its entries are durable.
int synchroniser(const std::string& dossier) {
    const int fd =
        ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int erreur = fd < 0 ? errno : ::fsync(fd) == 0 ? 0 : errno;
    if (fd >= 0) {
        ::close(fd);
    }
    return erreur;
}

// Syncs the folder of each target of lot, then with donnees donnee/, each once in that order;
// stops at the first failure.
int synchroniserDossiers(const std::vector<Remplacement>& lot, bool donnees) {
    std::vector<std::string> dossiers;
    dossiers.reserve(lot.size() + 1);
    for (const Remplacement& remplacement : lot) {
        dossiers.push_back(dossierDe(remplacement.cible));
    }
    dossiers.resize(dossiers.size() + (donnees ? 1 : 0), dossierDe(FICHIER_JOURNAL));
    int erreur = 0;
    for (auto dossier = dossiers.begin(); erreur == 0 && dossier != dossiers.end(); ++dossier) {
        erreur =
            std::find(dossiers.begin(), dossier, *dossier) != dossier ? 0 : synchroniser(*dossier);
    }
    return erreur;
}

// Who a rewritten file belongs to and who may read it.
struct Proprietaire {
    mode_t mode;
    uid_t utilisateur; // -1 (as uid_t): the creator's
    gid_t groupe;
};

constexpr Proprietaire PRIVE{0600, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};

// Creates temporaire, a file found under that name removed first (else why it cannot be),
// owned as proprietaire says, holding texte, synced and closed; none is left on a failure.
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
    erreur = erreur != 0 ? erreur : ::fsync(fd) != 0 ? errno : 0;
    erreur = ::close(fd) != 0 && erreur == 0 ? errno : erreur;
    if (erreur != 0) {
        ::unlink(temporaire.c_str());
    }
    return erreur;
}

// True when the process may act on files of any owner (CAP_FOWNER in its effective set; root
// when the capabilities cannot be read).
bool agitPourTous() {
    __user_cap_header_struct entete{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> donnees{};
    return ::syscall(SYS_capget, &entete, donnees.data()) == 0
               ? (donnees[0].effective & (1U << CAP_FOWNER)) != 0
               : ::geteuid() == 0;
}

// 0 when rename(2) can put a file of this process over cible (absent or not): not over a mount
// point (EBUSY) or an append-only or immutable file (EPERM), nor, in a sticky folder not the
// user's, over another's file without CAP_FOWNER.
int verifierRemplacable(const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    struct stat etatDossier {};
    struct stat etatCible {};
    struct statx montage {};
    if (::stat(dossier.empty() ? "." : dossier.c_str(), &etatDossier) != 0) {
        return errno;
    }
    if (::lstat(cible.c_str(), &etatCible) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    // As the system tells them (a bind mount's root on the same file system included).
    const std::uint64_t attributs =
        ::statx(AT_FDCWD, cible.c_str(), AT_SYMLINK_NOFOLLOW, 0, &montage) == 0
            ? montage.stx_attributes_mask & montage.stx_attributes
            : 0;
    if ((attributs & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) != 0) {
        return EPERM;
    }
    if (etatCible.st_dev != etatDossier.st_dev || (attributs & STATX_ATTR_MOUNT_ROOT) != 0) {
        return EBUSY;
    }
    const uid_t moi = ::geteuid();
    if ((etatDossier.st_mode & S_ISVTX) != 0 && etatCible.st_uid != moi &&
        etatDossier.st_uid != moi && !agitPourTous()) {
        return EPERM;
    }
    return 0;
}

// Who the new text of cible (a final target) belongs to: as the regular file it replaces,
// which must be open to writing and replaceable, or new (0666 less the umask). 0 or errno.
int proprietaireDe(const std::string& cible, Proprietaire* proprietaire) {
    struct stat etat {};
    if (::lstat(cible.c_str(), &etat) != 0) {
        if (errno != ENOENT) {
            return errno;
        }
        const mode_t masque = ::umask(0);
        ::umask(masque);
        proprietaire->mode = 0666 & ~masque;
    } else if (!S_ISREG(etat.st_mode)) {
        return S_ISDIR(etat.st_mode) ? EISDIR : EINVAL;
    } else if (::faccessat(AT_FDCWD, cible.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno; // a file its owner made read-only is not replaced behind the owner's back
    } else {
        *proprietaire = {etat.st_mode & 07777, etat.st_uid, etat.st_gid};
    }
    return verifierRemplacable(cible);
}

// The largest journal a start reads; a larger one is refused unread (EFBIG).
constexpr std::size_t TAILLE_MAX_JOURNAL = 4096;

// A journal: "panier journal 3 N\n" (N 3 or 4), then N entries "SIZE CHECKSUM TARGET\0" (16 hex
// digits) in FICHIERS_DONNEES's order; before the count, "panier journal 2\n" began one of 3.
constexpr std::array<std::string_view, 3> ENTETES = {"panier journal 2\n", "panier journal 3 3\n",
                                                     "panier journal 3 4\n"};

// Whether all of chiffres is one number in base, put in *nombre.
bool lireNombre(std::string_view chiffres, int base, std::uint64_t* nombre) {
    const char* const fin = chiffres.data() + chiffres.size();
    const auto [arret, erreur] = std::from_chars(chiffres.data(), fin, *nombre, base);
    return erreur == std::errc() && arret == fin;
}

// The entries of a journal's text into *entrees: 0, or EINVAL unless they are as many as its
// count says, each over the final target of FICHIERS_DONNEES[i] in turn.
int lireEntrees(std::string_view texte, std::vector<Remplacement>* entrees) {
    const auto* const entete = std::find_if(ENTETES.begin(), ENTETES.end(),
                                            [texte](auto e) { return texte.starts_with(e); });
    if (entete == ENTETES.end()) {
        return EINVAL;
    }
    const std::size_t compte = entete == &ENTETES.back() ? 4 : 3;
    texte.remove_prefix(entete->size());
    while (!texte.empty() && entrees->size() < compte) {
        const std::string_view ligne = texte.substr(0, texte.find('\0'));
        const std::size_t espace = ligne.find(' ');
        Remplacement entree{};
        if (ligne.size() == texte.size() || espace == std::string_view::npos ||
            ligne.size() <= espace + 18 || ligne[espace + 17] != ' ' ||
            !lireNombre(ligne.substr(0, espace), 10, &entree.taille) ||
            !lireNombre(ligne.substr(espace + 1, 16), 16, &entree.somme)) {
            return EINVAL;
        }
        entree.chemin = FICHIERS_DONNEES.at(entrees->size());
        entree.cible = ligne.substr(espace + 18);
        if (entree.cible != cheminFinal(entree.chemin)) {
            return EINVAL;
        }
        entree.temporaire = cheminTemporaire(entree.cible);
        entrees->push_back(std::move(entree));
        texte.remove_prefix(ligne.size() + 1);
    }
    return texte.empty() && entrees->size() == compte ? 0 : EINVAL;
}

// Reads the journal, at most TAILLE_MAX_JOURNAL bytes, into *entrees; ENOENT when there is
// none for this process: no donnee/ folder, or one it may not search (nor change).
int lireJournal(std::vector<Remplacement>* entrees) {
    std::string texte;
    const int erreur = lireFichier(FICHIER_JOURNAL, O_NOFOLLOW, 0, TAILLE_MAX_JOURNAL, &texte);
    struct stat etat {};
    if (erreur == ENOTDIR || (erreur == EACCES && ::lstat(FICHIER_JOURNAL, &etat) != 0 &&
                              errno == EACCES)) { // donnee/ itself may not be searched
        return ENOENT;
    }
    return erreur != 0 ? erreur : lireEntrees(texte, entrees);
}

// Whether the regular file chemin (a last link not followed) holds exactly the new text of
// entree: 0 when it does, EINVAL when it does not, else why it cannot be read.
int verifierTexte(const std::string& chemin, const Remplacement& entree) {
    std::string texte;
    const int erreur = lireFichier(chemin.c_str(), O_NOFOLLOW, 0, entree.taille, &texte);
    const bool meme = texte.size() == entree.taille && sommeOctets(texte) == entree.somme;
    return erreur == 0 && meme ? 0 : erreur == 0 || erreur == EFBIG ? EINVAL : erreur;
}

// Whether entree's rename can be done (its temporary holds the recorded text, else EINVAL), or
// was done (its temporary gone, then cleared, and its target holding it, else ENOENT).
int verifierEntree(Remplacement* entree) {
    struct stat etat {};
    if (::lstat(entree->temporaire.c_str(), &etat) != 0) {
        const int erreur = errno != ENOENT ? errno : verifierTexte(entree->cible, *entree);
        entree->temporaire.clear();
        return erreur == EINVAL ? ENOENT : erreur;
    }
    if (::lstat(entree->cible.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode)) {
        return EISDIR;
    }
    const int erreur = verifierTexte(entree->temporaire, *entree);
    return erreur != 0 ? erreur : verifierRemplacable(entree->cible);
}

// Removes the temporaries a crash may have left beside each data file's final target and the
// journal, in the folders this process holds: elsewhere one may be a save in progress.
void supprimerTemporaires(const Verrous& verrous) {
    for (std::size_t i = 0; i <= FICHIERS_DONNEES.size(); ++i) {
        const std::string cible =
            cheminFinal(i < FICHIERS_DONNEES.size() ? FICHIERS_DONNEES.at(i) : FICHIER_JOURNAL);
        if (!cible.empty() && verrous.tient(dossierDe(cible))) {
            (void)::unlink(cheminTemporaire(cible).c_str());
        }
    }
}

// Records prets in the journal (written, the folders of the temporaries synced, renamed, synced);
// none written that a start would refuse (EINVAL, EFBIG), none left on a failure.
int ecrireJournal(const std::vector<Remplacement>& prets) {
    std::string texte(ENTETES.at(prets.size() == 4 ? 2 : 1));
    for (const Remplacement& remplacement : prets) {
        std::array<char, 64> nombres{};
        const int n = std::snprintf(nombres.data(), nombres.size(), "%llu %016llx ",
                                    static_cast<unsigned long long>(remplacement.taille),
                                    static_cast<unsigned long long>(remplacement.somme));
        texte.append(nombres.data(), static_cast<std::size_t>(n));
        texte.append(remplacement.cible).push_back('\0');
    }
    const std::string temporaire = cheminTemporaire(FICHIER_JOURNAL);
    // Only a journal that a start accepts is written.
    std::vector<Remplacement> relues;
    int erreur = texte.size() > TAILLE_MAX_JOURNAL ? EFBIG : lireEntrees(texte, &relues);
    if (erreur == 0) {
        erreur = creerFichier(temporaire, PRIVE, texte);
    }
    if (erreur != 0) {
        return erreur;
    }
    // The temporaries, and the journal's own, must outlive a power cut once the journal does.
    erreur = synchroniserDossiers(prets, true);
    if (erreur == 0 && ::rename(temporaire.c_str(), FICHIER_JOURNAL) != 0) {
        erreur = errno;
    }
    if (erreur != 0) {
        (void)::unlink(temporaire.c_str());
    } else if (erreur = synchroniser(dossierDe(FICHIER_JOURNAL)); erreur != 0) {
        // Not known to be durable: the save is given up, so no later start may complete it.
        (void)::unlink(FICHIER_JOURNAL);
    }
    return erreur;
}

// Renames each temporary of lot over its target, syncs, then removes the journal if any: a failed
// rename Echec (Differee with the journal), a failed sync or removal NonConfirmee.
IssueSauvegarde mettreEnPlace(const std::vector<Remplacement>& lot, bool journal) {
    using Etat = IssueSauvegarde::Etat;
    for (const Remplacement& remplacement : lot) {
        if (!remplacement.temporaire.empty() &&
            ::rename(remplacement.temporaire.c_str(), remplacement.cible.c_str()) != 0) {
            return {journal ? Etat::Differee : Etat::Echec, errno};
        }
    }
    // Until the renames are known to be on disk the journal stays, to redo them.
    int erreur = synchroniserDossiers(lot, journal);
    if (erreur == 0 && journal) {
        erreur = ::unlink(FICHIER_JOURNAL) != 0 ? errno : synchroniser(dossierDe(FICHIER_JOURNAL));
    }
    return {erreur == 0 ? Etat::Faite : Etat::NonConfirmee, erreur};
}

// Saves a new shop's four files as one lot, the tables empty and motDePasse's file, each
// failure told; a lot that failed has left no temporary when it returns.
IssueSauvegarde sauvegarderBoutique(const std::string& motDePasse) {
    Sauvegarde lot;
    for (const char* chemin : FICHIERS_DONNEES) {
        const int erreur =
            lot.ajouter(chemin, chemin == FICHIER_MDP ? std::string(motDePasse) : "");
        if (erreur != 0) {
            signalerSysteme(chemin, erreur);
            return {IssueSauvegarde::Etat::Echec, erreur};
        }
    }
    return lot.valider();
}

} // namespace

std::string cheminTemporaire(const std::string& cible) {
    const std::string dossier = dossierDe(cible);
    const std::string_view nom = std::string_view(cible).substr(dossier.size());
    return dossier + "." + std::string(nom.substr(nom.starts_with('.') ? 1 : 0)) +
           ".panier-nouveau";
}

Sauvegarde::~Sauvegarde() {
    if (!engagee_) {
        for (const Remplacement& remplacement : prets_) {
            (void)::unlink(remplacement.temporaire.c_str());
        }
    }
}

int Sauvegarde::ajouter(const char* chemin, std::string&& texte, int numeroSuite) {
    const std::string cible = cheminFinal(chemin);
    Proprietaire proprietaire = PRIVE;
    int erreur = cible.empty() ? errno : proprietaireDe(cible, &proprietaire);
    if (std::strcmp(chemin, FICHIER_MDP) == 0) {
        proprietaire.mode = 0600; // the password file is its owner's alone
    }
    const std::string temporaire = cheminTemporaire(cible);
    erreur = erreur != 0 ? erreur : creerFichier(temporaire, proprietaire, texte);
    if (erreur == 0) {
        prets_.push_back(
            {temporaire, cible, chemin, texte.size(), sommeOctets(texte), numeroSuite});
    }
    effacerSecret(texte.data(), texte.size());
    return erreur;
}

IssueSauvegarde Sauvegarde::valider() {
    using Etat = IssueSauvegarde::Etat;
    const bool journal = prets_.size() > 1;
    if (const int erreur = journal ? ecrireJournal(prets_) : 0; erreur != 0) {
        signalerSysteme(FICHIER_JOURNAL, erreur);
        return {Etat::Echec, erreur};
    }
    // With a journal, the next start completes the save with the temporaries, which stay.
    const IssueSauvegarde issue = mettreEnPlace(prets_, journal);
    engagee_ = issue.tenue();
    if (issue.etat == Etat::Echec) {
        signalerSysteme(prets_.front().chemin, issue.erreur);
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

void signalerMiseSurDisque(const IssueSauvegarde& issue) {
    if (issue.etat == IssueSauvegarde::Etat::NonConfirmee) {
        signaler("Attention : donnee/ : la sauvegarde est faite, mais sa mise sur disque n'a pas "
                 "pu être confirmée (%s).\n",
                 raisonSysteme(issue.erreur));
    }
}

IssueSauvegarde reprendreSauvegarde(const Verrous& verrous) {
    using Etat = IssueSauvegarde::Etat;
    std::vector<Remplacement> entrees;
    int erreur = lireJournal(&entrees);
    if (erreur == ENOENT) {
        supprimerTemporaires(verrous);
        return {};
    }
    for (std::size_t i = 0; erreur == 0 && i < entrees.size(); ++i) {
        erreur = verifierEntree(&entrees.at(i));
    }
    IssueSauvegarde issue{Etat::Differee, erreur};
    struct stat etat {};
    if (erreur == 0) {
        issue = mettreEnPlace(entrees, true);
        // A start cannot go on while the journal stays: a later save would break its texts.
        if (issue.etat != Etat::Faite && ::lstat(FICHIER_JOURNAL, &etat) == 0) {
            issue.etat = Etat::Differee;
        }
    }
    if (issue.etat == Etat::Differee) {
        signaler("\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être terminée "
                 "(%s).\033[0m\n",
                 raisonSysteme(issue.erreur));
        signaler("Le journal donnee/.journal et les fichiers temporaires sont conservés ; le "
                 "prochain démarrage terminera la sauvegarde une fois la cause corrigée.\n");
        return issue;
    }
    supprimerTemporaires(verrous);
    signaler("Attention : donnee/ : une sauvegarde interrompue a été terminée.\n");
    signalerMiseSurDisque(issue);
    return issue;
}

IssueSauvegarde ouvrirDonnees(Verrous* verrous, bool liens) {
    using Etat = IssueSauvegarde::Etat;
    if (!verrous->prendre(liens)) {
        return {Etat::Echec, EWOULDBLOCK};
    }
    const IssueSauvegarde reprise = reprendreSauvegarde(*verrous);
    return reprise.etat == Etat::Differee ? IssueSauvegarde{Etat::Echec, reprise.erreur} : reprise;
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
    bool cree = false;
    int nouveau = 0; // a folder made here but not known to be on disk: the shop not confirmed
    if (!verrous->pris()) {
        // A folder another process made meanwhile is taken; a file, or a link to no folder,
        // fails as mkdir did.
        cree = ::mkdir(DOSSIER_DONNEES, 0777) == 0;
        const int erreur = cree ? 0 : errno;
        struct stat etat {};
        if (erreur != 0 &&
            (erreur != EEXIST || ::stat(DOSSIER_DONNEES, &etat) != 0 || !S_ISDIR(etat.st_mode))) {
            signalerSysteme(DOSSIER_DONNEES, erreur);
            return {Etat::Echec, erreur};
        }
        nouveau = cree ? synchroniser(dossierDe(DOSSIER_DONNEES)) : 0;
        if (const IssueSauvegarde ouverture = ouvrirDonnees(verrous, false); !ouverture.tenue()) {
            return ouverture;
        }
    }
    IssueSauvegarde issue = boutiqueExistante() ? IssueSauvegarde{Etat::Echec, EEXIST}
                                                : sauvegarderBoutique(motDePasse);
    if (issue.etat == Etat::Echec && cree && verrous->tient(DOSSIER_DONNEES)) {
        (void)::rmdir(DOSSIER_DONNEES); // emptied by the lot's end: no journal is left
    } else if (issue.etat == Etat::Faite && nouveau != 0) {
        issue = {Etat::NonConfirmee, nouveau};
    }
    return issue;
}
