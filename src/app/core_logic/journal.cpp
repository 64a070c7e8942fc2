#include "core_logic/journal.h"

#include "core_logic/tables.h"
#include "core_logic/verrou.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// First line of a journal; each entry follows as "SIZE CHECKSUM TARGET\0", the checksum in
// 16 hexadecimal digits.
constexpr std::string_view ENTETE_JOURNAL = "panier journal 2\n";

// The files a journal may replace.
constexpr std::array<const char*, 3> TABLES = {FICHIER_ARTICLES, FICHIER_CLIENTS,
                                               FICHIER_PROMOTIONS};

// The files whose temporaries a start removes, the journal's own last.
constexpr std::array<const char*, 5> FICHIERS = {FICHIER_ARTICLES, FICHIER_CLIENTS,
                                                 FICHIER_PROMOTIONS, FICHIER_MDP, FICHIER_JOURNAL};

// One recorded rename: the temporary of cible over cible.
struct Entree {
    std::string cible;
    std::uint64_t taille;
    std::uint64_t somme;
};

// The entries of a journal's text into *entrees; EINVAL when it is not a journal of two or
// three of this shop's table files, each named at most once.
int lireEntrees(std::string_view texte, std::vector<Entree>* entrees) {
    if (!texte.starts_with(ENTETE_JOURNAL)) {
        return EINVAL;
    }
    texte.remove_prefix(ENTETE_JOURNAL.size());
    std::array<std::string, TABLES.size()> permises;
    for (std::size_t i = 0; i < TABLES.size(); ++i) {
        permises.at(i) = cheminFinal(TABLES.at(i));
    }
    while (!texte.empty()) {
        Entree entree{};
        const char* const fin = texte.data() + texte.size();
        const auto taille = std::from_chars(texte.data(), fin, entree.taille);
        if (taille.ec != std::errc() || taille.ptr == fin || *taille.ptr != ' ') {
            return EINVAL;
        }
        const auto somme = std::from_chars(taille.ptr + 1, fin, entree.somme, 16);
        if (somme.ec != std::errc() || somme.ptr != taille.ptr + 17 || somme.ptr == fin ||
            *somme.ptr != ' ') {
            return EINVAL;
        }
        texte.remove_prefix(static_cast<std::size_t>(somme.ptr + 1 - texte.data()));
        const std::size_t nul = texte.find('\0');
        if (nul == std::string_view::npos) {
            return EINVAL;
        }
        entree.cible = texte.substr(0, nul);
        texte.remove_prefix(nul + 1);
        const bool permise = !entree.cible.empty() && std::find(permises.begin(), permises.end(),
                                                                entree.cible) != permises.end();
        const bool repetee = std::any_of(entrees->begin(), entrees->end(),
                                         [&](const Entree& e) { return e.cible == entree.cible; });
        if (!permise || repetee || entrees->size() == TABLES.size()) {
            return EINVAL;
        }
        entrees->push_back(std::move(entree));
    }
    // A save of one file is a rename alone: a journal holds two entries at least.
    return entrees->size() < 2 ? EINVAL : 0;
}

// Whether the journal's opening failed with erreur because no journal can be there for this
// process: no donnee/ (or a donnee that is no folder), or a donnee/ it may not search, in
// which it can neither read, write nor rename anything either.
bool sansJournal(int erreur) {
    struct stat etat {};
    return erreur == ENOENT || erreur == ENOTDIR ||
           (erreur == EACCES && ::lstat(FICHIER_JOURNAL, &etat) != 0 && errno == EACCES);
}

// Reads the journal, at most TAILLE_MAX_JOURNAL bytes, into *entrees; ENOENT when there is
// none (sansJournal).
int lireJournal(std::vector<Entree>* entrees) {
    const int fd = ::open(FICHIER_JOURNAL, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int erreur = errno;
        return sansJournal(erreur) ? ENOENT : erreur;
    }
    std::array<char, TAILLE_MAX_JOURNAL + 1> texte{};
    std::size_t lus = 0;
    struct stat etat {};
    int erreur = ::fstat(fd, &etat) != 0             ? errno
                 : !S_ISREG(etat.st_mode)            ? EINVAL
                 : etat.st_size > TAILLE_MAX_JOURNAL ? EFBIG
                                                     : 0;
    while (erreur == 0 && lus < texte.size()) {
        const ssize_t n = ::read(fd, texte.data() + lus, texte.size() - lus);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            erreur = n < 0 ? errno : 0;
            break;
        }
        lus += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (erreur == 0 && lus > static_cast<std::size_t>(TAILLE_MAX_JOURNAL)) {
        erreur = EFBIG; // it grew while being read
    }
    return erreur != 0 ? erreur : lireEntrees(std::string_view(texte.data(), lus), entrees);
}

// Whether the rename of entree can be done (*aFaire) or was done before the interruption: a
// temporary still there must hold the recorded text (else EINVAL), and one already gone
// counts as renamed only when its target holds it (else ENOENT).
int verifierEntree(const Entree& entree, bool* aFaire) {
    struct stat etat {};
    const std::string temporaire = cheminTemporaire(entree.cible);
    if (::lstat(temporaire.c_str(), &etat) == 0) {
        *aFaire = true;
        if (!S_ISREG(etat.st_mode)) {
            return EINVAL;
        }
        if (::lstat(entree.cible.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode)) {
            return EISDIR;
        }
        // Only the text the journal recorded is put in place.
        std::uint64_t taille = 0;
        std::uint64_t somme = 0;
        if (const int erreur = mesurerFichier(temporaire, &taille, &somme); erreur != 0) {
            return erreur;
        }
        if (taille != entree.taille || somme != entree.somme) {
            return EINVAL;
        }
        return verifierRemplacable(entree.cible);
    }
    if (errno != ENOENT) {
        return errno;
    }
    *aFaire = false;
    std::uint64_t taille = 0;
    std::uint64_t somme = 0;
    const int erreur = mesurerFichier(entree.cible, &taille, &somme);
    if (erreur != 0 && erreur != ENOENT) {
        return erreur;
    }
    return erreur == 0 && taille == entree.taille && somme == entree.somme ? 0 : ENOENT;
}

// Removes the temporaries a crash may have left beside each data file's final target, and
// the hidden folder of a data folder's creation (creerDossier) with its files, unless another
// process holds it: a creation under way.
void supprimerTemporaires() {
    for (const char* fichier : FICHIERS) {
        const std::string cible = cheminFinal(fichier);
        if (!cible.empty()) {
            (void)::unlink(cheminTemporaire(cible).c_str());
        }
    }
    const std::string dossierNeuf = cheminTemporaire(DOSSIER_DONNEES) + "/";
    const VerrouDossier verrou(cheminTemporaire(DOSSIER_DONNEES).c_str()); // no link followed
    if (verrou.erreur() == 0) {
        for (const char* fichier : FICHIERS) {
            (void)::unlink((dossierNeuf + (fichier + dossierDe(fichier).size())).c_str());
        }
        (void)::rmdir(dossierNeuf.c_str());
    }
}

} // namespace

int ecrireJournal(const std::vector<Remplacement>& prets) {
    std::string texte(ENTETE_JOURNAL);
    for (const Remplacement& remplacement : prets) {
        std::array<char, 64> nombres{};
        const int n = std::snprintf(nombres.data(), nombres.size(), "%llu %016llx ",
                                    static_cast<unsigned long long>(remplacement.taille),
                                    static_cast<unsigned long long>(remplacement.somme));
        texte.append(nombres.data(), static_cast<std::size_t>(n));
        texte.append(remplacement.cible).push_back('\0');
    }
    // Only a journal that a start accepts is written: of the table files, each at most once.
    if (texte.size() > static_cast<std::size_t>(TAILLE_MAX_JOURNAL)) {
        return EFBIG;
    }
    std::vector<Entree> relues;
    if (const int erreur = lireEntrees(texte, &relues); erreur != 0) {
        return erreur;
    }
    const std::string temporaire = cheminTemporaire(FICHIER_JOURNAL);
    if (const int erreur = ecrireTemporaire(temporaire, texte); erreur != 0) {
        return erreur;
    }
    // The temporaries, and the journal's own, must outlive a power cut once the journal does.
    std::vector<std::string> temporaires;
    temporaires.reserve(prets.size() + 1);
    for (const Remplacement& remplacement : prets) {
        temporaires.push_back(remplacement.temporaire);
    }
    temporaires.push_back(temporaire);
    int erreur = synchroniserDossiersDe(temporaires);
    if (erreur == 0 && ::rename(temporaire.c_str(), FICHIER_JOURNAL) != 0) {
        erreur = errno;
    }
    if (erreur != 0) {
        (void)::unlink(temporaire.c_str());
        return erreur;
    }
    if (erreur = synchroniserDossier(dossierDe(FICHIER_JOURNAL)); erreur != 0) {
        // Not known to be durable: the save is given up, so no later start may complete it.
        (void)::unlink(FICHIER_JOURNAL);
    }
    return erreur;
}

int supprimerJournal() {
    if (::unlink(FICHIER_JOURNAL) != 0) {
        return errno;
    }
    return synchroniserDossier(dossierDe(FICHIER_JOURNAL));
}

int reprendreSauvegarde(Reprise* reprise) {
    *reprise = Reprise{};
    std::vector<Entree> entrees;
    const int lu = lireJournal(&entrees);
    if (lu == ENOENT) {
        supprimerTemporaires();
        return 0;
    }
    if (lu != 0) {
        return lu;
    }
    std::array<bool, TABLES.size()> aFaire{};
    for (std::size_t i = 0; i < entrees.size(); ++i) {
        if (const int erreur = verifierEntree(entrees[i], &aFaire.at(i)); erreur != 0) {
            return erreur;
        }
    }
    for (std::size_t i = 0; i < entrees.size(); ++i) {
        const std::string temporaire = cheminTemporaire(entrees[i].cible);
        if (aFaire.at(i) && ::rename(temporaire.c_str(), entrees[i].cible.c_str()) != 0) {
            return errno;
        }
    }
    std::vector<std::string> changes;
    changes.reserve(entrees.size() + 1);
    for (const Entree& entree : entrees) {
        changes.push_back(entree.cible);
    }
    changes.emplace_back(FICHIER_JOURNAL);
    if (const int erreur = synchroniserDossiersDe(changes); erreur != 0) {
        return erreur;
    }
    if (::unlink(FICHIER_JOURNAL) != 0) {
        return errno;
    }
    reprise->terminee = true;
    reprise->miseSurDisque = synchroniserDossier(dossierDe(FICHIER_JOURNAL));
    supprimerTemporaires();
    return 0;
}
