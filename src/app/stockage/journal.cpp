#include "stockage/journal.h"

#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// First line of a journal: "panier journal 3 N\n", N the count of its entries, 3 (the
// tables) or 4 (the four data files); each entry follows, in the order of FICHIERS_DONNEES,
// as "SIZE CHECKSUM TARGET\0", the checksum in 16 hexadecimal digits. The format before the
// count ("panier journal 2\n") recorded the three tables.
constexpr std::string_view ENTETE_JOURNAL = "panier journal 3 ";
constexpr std::string_view ENTETE_SANS_COMPTE = "panier journal 2\n";

// The entries of a journal's text into *entrees, each the rename of a temporary over its
// target: 0, or EINVAL when they are not as many as its count says, each over the final
// target of FICHIERS_DONNEES[i] in turn.
int lireEntrees(std::string_view texte, std::vector<Remplacement>* entrees) {
    std::size_t compte = 3;
    const char chiffre = texte.size() > ENTETE_JOURNAL.size() ? texte[ENTETE_JOURNAL.size()] : '\0';
    if (texte.starts_with(ENTETE_JOURNAL) && (chiffre == '3' || chiffre == '4') &&
        texte.substr(ENTETE_JOURNAL.size() + 1).starts_with('\n')) {
        compte = static_cast<std::size_t>(chiffre - '0');
        texte.remove_prefix(ENTETE_JOURNAL.size() + 2);
    } else if (texte.starts_with(ENTETE_SANS_COMPTE)) {
        texte.remove_prefix(ENTETE_SANS_COMPTE.size());
    } else {
        return EINVAL;
    }
    while (!texte.empty()) {
        Remplacement entree{};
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
        if (nul == std::string_view::npos || entrees->size() == compte) {
            return EINVAL;
        }
        entree.cible = texte.substr(0, nul);
        texte.remove_prefix(nul + 1);
        entree.chemin = FICHIERS_DONNEES.at(entrees->size());
        if (entree.cible.empty() || entree.cible != cheminFinal(entree.chemin)) {
            return EINVAL;
        }
        entree.temporaire = cheminTemporaire(entree.cible);
        entrees->push_back(std::move(entree));
    }
    return entrees->size() == compte ? 0 : EINVAL;
}

// Reads the journal, at most TAILLE_MAX_JOURNAL bytes, into *entrees; ENOENT when there is
// none for this process: no donnee/ (or a donnee that is no folder), or a donnee/ it may not
// search, in which it can neither read, write nor rename anything either.
int lireJournal(std::vector<Remplacement>* entrees) {
    const int fd = ouvrirRegulier(FICHIER_JOURNAL, O_RDONLY | O_NOFOLLOW);
    struct stat etat {};
    if (fd < 0) {
        const int erreur = errno;
        const bool cache = erreur == EACCES && ::lstat(FICHIER_JOURNAL, &etat) != 0 &&
                           errno == EACCES; // donnee/ itself may not be searched
        return erreur == ENOTDIR || cache ? ENOENT : erreur;
    }
    std::string texte;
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

// Whether the regular file chemin (a last link not followed) holds exactly taille bytes of
// checksum somme: 0 when it does, EINVAL when it does not, else why it cannot be read.
int verifierTexte(const std::string& chemin, std::uint64_t taille, std::uint64_t somme) {
    const int fd = ouvrirRegulier(chemin.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        return errno;
    }
    std::uint64_t lus = 0;
    std::uint64_t calculee = SOMME_VIDE;
    const int erreur = lireJusquAuBout(fd, [&](const char* octets, std::size_t n) {
        lus += n;
        calculee = sommeOctets(calculee, octets, n);
        return 0;
    });
    ::close(fd);
    return erreur != 0 ? erreur : lus == taille && calculee == somme ? 0 : EINVAL;
}

// Whether the rename of entree can be done, or was done before the interruption (its
// temporary then cleared): a temporary still there must hold the recorded text (else EINVAL),
// and one already gone counts as renamed only when its target holds it (else ENOENT).
int verifierEntree(Remplacement* entree) {
    struct stat etat {};
    if (::lstat(entree->temporaire.c_str(), &etat) != 0) {
        const int erreur =
            errno != ENOENT ? errno : verifierTexte(entree->cible, entree->taille, entree->somme);
        entree->temporaire.clear();
        return erreur == EINVAL ? ENOENT : erreur;
    }
    if (::lstat(entree->cible.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode)) {
        return EISDIR;
    }
    const int erreur = verifierTexte(entree->temporaire, entree->taille, entree->somme);
    return erreur != 0 ? erreur : verifierRemplacable(entree->cible);
}

// Removes the temporaries a crash may have left beside each data file's final target and
// the journal's own, in the folders this process holds: in another, a temporary may be a
// save in progress.
void supprimerTemporaires(const Verrous& verrous) {
    for (std::size_t i = 0; i <= FICHIERS_DONNEES.size(); ++i) {
        const std::string cible =
            cheminFinal(i < FICHIERS_DONNEES.size() ? FICHIERS_DONNEES.at(i) : FICHIER_JOURNAL);
        if (!cible.empty() && verrous.tient(dossierDe(cible))) {
            (void)::unlink(cheminTemporaire(cible).c_str());
        }
    }
}

} // namespace

int ecrireJournal(const std::vector<Remplacement>& prets) {
    std::string texte(ENTETE_JOURNAL);
    texte.append(std::to_string(prets.size())).push_back('\n');
    std::vector<std::string> temporaires;
    for (const Remplacement& remplacement : prets) {
        std::array<char, 64> nombres{};
        const int n = std::snprintf(nombres.data(), nombres.size(), "%llu %016llx ",
                                    static_cast<unsigned long long>(remplacement.taille),
                                    static_cast<unsigned long long>(remplacement.somme));
        texte.append(nombres.data(), static_cast<std::size_t>(n));
        texte.append(remplacement.cible).push_back('\0');
        temporaires.push_back(remplacement.temporaire);
    }
    // Only a journal that a start accepts is written.
    std::vector<Remplacement> relues;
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
    temporaires.push_back(temporaire);
    int erreur = synchroniserDossiers(temporaires);
    if (erreur == 0 && ::rename(temporaire.c_str(), FICHIER_JOURNAL) != 0) {
        erreur = errno;
    }
    if (erreur != 0) {
        (void)::unlink(temporaire.c_str());
    } else if (erreur = synchroniserDossiers({FICHIER_JOURNAL}); erreur != 0) {
        // Not known to be durable: the save is given up, so no later start may complete it.
        (void)::unlink(FICHIER_JOURNAL);
    }
    return erreur;
}

IssueSauvegarde mettreEnPlace(const std::vector<Remplacement>& lot, bool journal) {
    using Etat = IssueSauvegarde::Etat;
    std::vector<std::string> dossiers;
    for (const Remplacement& remplacement : lot) {
        if (!remplacement.temporaire.empty() &&
            ::rename(remplacement.temporaire.c_str(), remplacement.cible.c_str()) != 0) {
            return {journal ? Etat::Differee : Etat::Echec, errno};
        }
        dossiers.push_back(remplacement.cible);
    }
    if (journal) {
        dossiers.emplace_back(FICHIER_JOURNAL);
    }
    // Until the renames are known to be on disk the journal stays, to redo them.
    int erreur = synchroniserDossiers(dossiers);
    if (erreur == 0 && journal) {
        erreur = ::unlink(FICHIER_JOURNAL) != 0 ? errno : synchroniserDossiers({FICHIER_JOURNAL});
    }
    return {erreur == 0 ? Etat::Faite : Etat::NonConfirmee, erreur};
}

IssueSauvegarde reprendreSauvegarde(const Verrous& verrous, bool* trouve) {
    using Etat = IssueSauvegarde::Etat;
    std::vector<Remplacement> entrees;
    const int lu = lireJournal(&entrees);
    *trouve = lu != ENOENT;
    if (lu != 0) {
        if (lu == ENOENT) {
            supprimerTemporaires(verrous);
        }
        return {lu == ENOENT ? Etat::Faite : Etat::Differee, lu == ENOENT ? 0 : lu};
    }
    for (Remplacement& entree : entrees) {
        if (const int erreur = verifierEntree(&entree); erreur != 0) {
            return {Etat::Differee, erreur};
        }
    }
    IssueSauvegarde issue = mettreEnPlace(entrees, true);
    struct stat etat {};
    if (issue.etat != Etat::Faite && ::lstat(FICHIER_JOURNAL, &etat) == 0) {
        // A start cannot go on while the journal stays: a later save would break its texts.
        issue.etat = Etat::Differee;
    } else {
        supprimerTemporaires(verrous);
    }
    return issue;
}
