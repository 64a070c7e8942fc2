#include "stockage/journal.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// First line of a journal: the format and the count of its entries, 3 (the tables) or 4
// (the four data files). Each entry follows as "SIZE CHECKSUM TARGET\0", the checksum in 16
// hexadecimal digits. A journal of the format before it ("panier journal 2\n", no count)
// holds two or three of the tables.
constexpr std::string_view ENTETE_JOURNAL = "panier journal 3 ";
constexpr std::string_view ENTETE_SANS_COMPTE = "panier journal 2\n";

// One recorded rename: the temporary of cible over cible.
struct Entree {
    std::string cible;
    std::uint64_t taille;
    std::uint64_t somme;
};

// The entries of a journal's text into *entrees; EINVAL when it is no journal whose
// entries match its count and name the three tables or the four data files (links
// followed), each once, or an older journal of two or three tables.
int lireEntrees(std::string_view texte, std::vector<Entree>* entrees) {
    std::size_t compte = 0; // 0: the older format
    if (texte.starts_with(ENTETE_JOURNAL) && texte.size() > ENTETE_JOURNAL.size() + 1 &&
        (texte[ENTETE_JOURNAL.size()] == '3' || texte[ENTETE_JOURNAL.size()] == '4') &&
        texte[ENTETE_JOURNAL.size() + 1] == '\n') {
        compte = static_cast<std::size_t>(texte[ENTETE_JOURNAL.size()] - '0');
        texte.remove_prefix(ENTETE_JOURNAL.size() + 2);
    } else if (texte.starts_with(ENTETE_SANS_COMPTE)) {
        texte.remove_prefix(ENTETE_SANS_COMPTE.size());
    } else {
        return EINVAL;
    }
    const std::size_t permis = compte == 0 ? 3 : compte;
    std::array<std::string, FICHIERS_DONNEES.size()> permises;
    for (std::size_t i = 0; i < permis; ++i) {
        permises.at(i) = cheminFinal(FICHIERS_DONNEES.at(i));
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
        const auto fin_permises = permises.begin() + static_cast<std::ptrdiff_t>(permis);
        const bool permise = !entree.cible.empty() && std::find(permises.begin(), fin_permises,
                                                                entree.cible) != fin_permises;
        const bool repetee = std::any_of(entrees->begin(), entrees->end(),
                                         [&](const Entree& e) { return e.cible == entree.cible; });
        if (!permise || repetee) {
            return EINVAL;
        }
        entrees->push_back(std::move(entree));
    }
    // Distinct permitted names as many as the count: exactly the set. An older journal
    // recorded a save of two tables at least.
    return (compte == 0 ? entrees->size() >= 2 : entrees->size() == compte) ? 0 : EINVAL;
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
    const int fd = ouvrirRegulier(FICHIER_JOURNAL, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        const int erreur = errno;
        return sansJournal(erreur) ? ENOENT : erreur;
    }
    std::string texte;
    struct stat etat {};
    int erreur = ::fstat(fd, &etat) != 0                                          ? errno
                 : static_cast<std::uintmax_t>(etat.st_size) > TAILLE_MAX_JOURNAL ? EFBIG
                                                                                  : 0;
    if (erreur == 0) {
        erreur = lireJusquAuBout(fd, [&texte](const char* octets, std::size_t n) {
            texte.append(octets, n);
            return texte.size() > TAILLE_MAX_JOURNAL ? EFBIG : 0; // it grew while being read
        });
    }
    ::close(fd);
    return erreur != 0 ? erreur : lireEntrees(texte, entrees);
}

// Whether the rename of entree can be done (*aFaire) or was done before the interruption: a
// temporary still there must hold the recorded text (else EINVAL), and one already gone
// counts as renamed only when its target holds it (else ENOENT).
int verifierEntree(const Entree& entree, bool* aFaire) {
    struct stat etat {};
    const std::string temporaire = cheminTemporaire(entree.cible);
    *aFaire = ::lstat(temporaire.c_str(), &etat) == 0;
    if (!*aFaire && errno != ENOENT) {
        return errno;
    }
    if (*aFaire && !S_ISREG(etat.st_mode)) {
        return EINVAL;
    }
    if (*aFaire && ::lstat(entree.cible.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode)) {
        return EISDIR;
    }
    // Only the text the journal recorded is put in place, or taken as already there.
    std::uint64_t taille = 0;
    std::uint64_t somme = 0;
    const int erreur = mesurerFichier(*aFaire ? temporaire : entree.cible, &taille, &somme);
    const bool recorde = erreur == 0 && taille == entree.taille && somme == entree.somme;
    if (*aFaire) {
        return erreur != 0 ? erreur : !recorde ? EINVAL : verifierRemplacable(entree.cible);
    }
    return erreur != 0 && erreur != ENOENT ? erreur : recorde ? 0 : ENOENT;
}

// Removes the temporaries a crash may have left beside each data file's final target and
// the journal's own, in the folders this process holds: in another, a temporary may be a
// save in progress.
void supprimerTemporaires(const Verrous& verrous) {
    std::array<const char*, FICHIERS_DONNEES.size() + 1> fichiers{};
    std::copy(FICHIERS_DONNEES.begin(), FICHIERS_DONNEES.end(), fichiers.begin());
    fichiers.back() = FICHIER_JOURNAL;
    for (const char* fichier : fichiers) {
        const std::string cible = cheminFinal(fichier);
        if (!cible.empty() && verrous.tient(dossierDe(cible))) {
            (void)::unlink(cheminTemporaire(cible).c_str());
        }
    }
}

} // namespace

int ecrireJournal(const std::vector<Remplacement>& prets) {
    std::string texte(ENTETE_JOURNAL);
    texte.append(std::to_string(prets.size())).push_back('\n');
    for (const Remplacement& remplacement : prets) {
        std::array<char, 64> nombres{};
        const int n = std::snprintf(nombres.data(), nombres.size(), "%llu %016llx ",
                                    static_cast<unsigned long long>(remplacement.taille),
                                    static_cast<unsigned long long>(remplacement.somme));
        texte.append(nombres.data(), static_cast<std::size_t>(n));
        texte.append(remplacement.cible).push_back('\0');
    }
    // Only a journal that a start accepts is written.
    std::vector<Entree> relues;
    if (texte.size() > TAILLE_MAX_JOURNAL) {
        return EFBIG;
    }
    if (const int erreur = lireEntrees(texte, &relues); erreur != 0) {
        return erreur;
    }
    const std::string temporaire = cheminTemporaire(FICHIER_JOURNAL);
    if (const int erreur = ecrireTemporaire(temporaire, texte); erreur != 0) {
        return erreur;
    }
    // The temporaries, and the journal's own, must outlive a power cut once the journal does.
    std::vector<std::string> temporaires;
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

IssueSauvegarde reprendreSauvegarde(const Verrous& verrous, bool* trouve) {
    using Etat = IssueSauvegarde::Etat;
    std::vector<Entree> entrees;
    const int lu = lireJournal(&entrees);
    *trouve = lu != ENOENT;
    if (lu != 0) {
        if (lu == ENOENT) {
            supprimerTemporaires(verrous);
        }
        return {lu == ENOENT ? Etat::Faite : Etat::Differee, lu == ENOENT ? 0 : lu};
    }
    std::array<bool, FICHIERS_DONNEES.size()> aFaire{};
    for (std::size_t i = 0; i < entrees.size(); ++i) {
        if (const int erreur = verifierEntree(entrees[i], &aFaire.at(i)); erreur != 0) {
            return {Etat::Differee, erreur};
        }
    }
    std::vector<std::string> changes;
    for (std::size_t i = 0; i < entrees.size(); ++i) {
        const std::string temporaire = cheminTemporaire(entrees[i].cible);
        if (aFaire.at(i) && ::rename(temporaire.c_str(), entrees[i].cible.c_str()) != 0) {
            return {Etat::Differee, errno};
        }
        changes.push_back(entrees[i].cible);
    }
    changes.emplace_back(FICHIER_JOURNAL);
    if (const int erreur = synchroniserDossiersDe(changes); erreur != 0) {
        return {Etat::Differee, erreur};
    }
    if (::unlink(FICHIER_JOURNAL) != 0) {
        return {Etat::Differee, errno};
    }
    const int erreur = synchroniserDossier(dossierDe(FICHIER_JOURNAL));
    supprimerTemporaires(verrous);
    return {erreur == 0 ? Etat::Faite : Etat::NonConfirmee, erreur};
}
