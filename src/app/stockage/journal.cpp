#include "stockage/journal.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// First line of a journal: "panier journal 3 N\n", N the count of its entries, 3 (the
// tables) or 4 (the four data files); each entry follows, in the order of FICHIERS_DONNEES,
// as "SIZE CHECKSUM TARGET\0", the checksum in 16 hexadecimal digits. The format before the
// count ("panier journal 2\n") recorded the three tables.
constexpr std::array<std::string_view, 3> ENTETES = {"panier journal 2\n", "panier journal 3 3\n",
                                                     "panier journal 3 4\n"};

// Whether all of chiffres is one number in base, put in *nombre.
bool lireNombre(std::string_view chiffres, int base, std::uint64_t* nombre) {
    const char* const fin = chiffres.data() + chiffres.size();
    const auto [arret, erreur] = std::from_chars(chiffres.data(), fin, *nombre, base);
    return erreur == std::errc() && arret == fin;
}

// The entries of a journal's text into *entrees, each the rename of a temporary over its
// target: 0, or EINVAL when they are not as many as its count says, each over the final
// target of FICHIERS_DONNEES[i] in turn.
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
// none for this process: no donnee/ (or a donnee that is no folder), or a donnee/ it may not
// search, in which it can neither read, write nor rename anything either.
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
    if (erreur != 0) {
        return erreur == EFBIG ? EINVAL : erreur;
    }
    return texte.size() == entree.taille && sommeOctets(texte) == entree.somme ? 0 : EINVAL;
}

// Whether the rename of entree can be done, or was done before the interruption (its
// temporary then cleared): a temporary still there must hold the recorded text (else EINVAL),
// and one already gone counts as renamed only when its target holds it (else ENOENT).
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
    std::string texte(ENTETES.at(prets.size() == 4 ? 2 : 1));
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
    const std::string temporaire = cheminTemporaire(FICHIER_JOURNAL);
    // Only a journal that a start accepts is written.
    std::vector<Remplacement> relues;
    int erreur = texte.size() > TAILLE_MAX_JOURNAL ? EFBIG : lireEntrees(texte, &relues);
    if (erreur == 0) {
        erreur = ecrireTemporaire(temporaire, texte);
    }
    // The temporaries, and the journal's own, must outlive a power cut once the journal does.
    temporaires.push_back(temporaire);
    if (erreur == 0) {
        erreur = synchroniserDossiers(temporaires);
    }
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
