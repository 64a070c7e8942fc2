#include "core_logic/sauvegarde.h"

#include "core_logic/journal.h"
#include "core_logic/verrou.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

Sauvegarde::~Sauvegarde() {
    if (!engagee_) {
        for (const Remplacement& remplacement : prets_) {
            (void)::unlink(remplacement.temporaire.c_str());
        }
    }
}

int Sauvegarde::ajouter(const char* chemin, Droits droits, const Ecriture& ecrire,
                        const PartieNonLue& suite) {
    Remplacement remplacement{};
    const int erreur = ecrireRemplacement(chemin, droits, ecrire, suite, &remplacement);
    if (erreur == 0) {
        prets_.push_back(std::move(remplacement));
    }
    return erreur;
}

Sauvegarde::Bilan Sauvegarde::valider() {
    const bool journal = prets_.size() > 1;
    if (journal) {
        if (const int erreur = ecrireJournal(prets_); erreur != 0) {
            return {erreur, Etape::Rien, FICHIER_JOURNAL};
        }
        engagee_ = true;
    }
    std::vector<std::string> renommees;
    renommees.reserve(prets_.size());
    for (const Remplacement& remplacement : prets_) {
        if (::rename(remplacement.temporaire.c_str(), remplacement.cible.c_str()) != 0) {
            // With a journal, the next start completes the save with the temporaries, which
            // therefore stay.
            return {errno, journal ? Etape::Journal : Etape::Rien, remplacement.chemin};
        }
        engagee_ = true;
        renommees.push_back(remplacement.cible);
    }
    if (const int erreur = synchroniserDossiersDe(renommees); erreur != 0) {
        // The journal stays: should the renames be lost, the next start redoes them.
        return {erreur, Etape::Remplacee, nullptr};
    }
    if (journal) {
        if (const int erreur = supprimerJournal(); erreur != 0) {
            return {erreur, Etape::Remplacee, FICHIER_JOURNAL};
        }
    }
    return {};
}

namespace {

// Removes the files of fichiers[0 .. n-1] from the hidden folder nouveau, where they are.
void viderDossier(const std::string& nouveau, const FichierNeuf* fichiers, int n) {
    for (int i = 0; i < n; ++i) {
        (void)::unlink((nouveau + fichiers[i].nom).c_str());
    }
}

} // namespace

int creerDossier(const char* dossier, const FichierNeuf* fichiers, int n, bool* enPlace) {
    if (enPlace != nullptr) {
        *enPlace = false;
    }
    const std::string nouveau = cheminTemporaire(dossier) + "/";
    const bool cree = ::mkdir(nouveau.c_str(), 0777) == 0;
    if (!cree && errno != EEXIST) {
        return errno;
    }
    // The hidden folder is this creation's only under its lock, held until after the rename:
    // another creation, or a start's clean-up, that holds it is left alone.
    const VerrouDossier verrou(cheminTemporaire(dossier).c_str()); // no last link followed
    if (verrou.erreur() != 0) {
        if (cree && verrou.erreur() != EWOULDBLOCK) {
            (void)::rmdir(nouveau.c_str());
        }
        return verrou.erreur();
    }
    if (!cree) {
        // What a crash, or a creation that gave up, left: the folder is reused emptied.
        viderDossier(nouveau, fichiers, n);
    }
    int erreur = 0;
    for (int i = 0; i < n && erreur == 0; ++i) {
        erreur =
            ecrireFichierNeuf(nouveau + fichiers[i].nom, fichiers[i].droits, fichiers[i].ecrire);
    }
    if (erreur == 0) {
        erreur = synchroniserDossier(nouveau);
    }
    if (erreur == 0 && ::rename(nouveau.c_str(), dossier) != 0) {
        erreur = errno;
    }
    if (erreur != 0) {
        viderDossier(nouveau, fichiers, n);
        (void)::rmdir(nouveau.c_str());
        return erreur;
    }
    if (enPlace != nullptr) {
        *enPlace = true;
    }
    return synchroniserDossier(dossierDe(dossier));
}
