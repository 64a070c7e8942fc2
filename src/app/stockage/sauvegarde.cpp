#include "stockage/sauvegarde.h"

#include "console/sortie.h"
#include "stockage/journal.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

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

IssueSauvegarde Sauvegarde::valider() {
    using Etat = IssueSauvegarde::Etat;
    const bool journal = prets_.size() > 1;
    IssueSauvegarde issue{};
    if (journal) {
        if (const int erreur = ecrireJournal(prets_); erreur != 0) {
            signalerEchecFichier(FICHIER_JOURNAL, erreur);
            return {Etat::Echec, erreur};
        }
        engagee_ = true;
    }
    std::vector<std::string> renommees;
    for (const Remplacement& remplacement : prets_) {
        if (::rename(remplacement.temporaire.c_str(), remplacement.cible.c_str()) != 0) {
            // With a journal, the next start completes the save with the temporaries, which
            // therefore stay.
            issue = {journal ? Etat::Differee : Etat::Echec, errno};
            break;
        }
        engagee_ = true;
        renommees.push_back(remplacement.cible);
    }
    if (issue.etat == Etat::Echec) {
        signalerEchecFichier(prets_.front().chemin, issue.erreur);
        return issue;
    }
    if (issue.etat == Etat::Differee) {
        signaler("Attention : donnee/ : la sauvegarde sera terminée au prochain démarrage.\n");
    } else if (const int erreur = synchroniserDossiersDe(renommees); erreur != 0) {
        // The journal stays: should the renames be lost, the next start redoes them.
        issue = {Etat::NonConfirmee, erreur};
    } else if (const int retire = journal ? supprimerJournal() : 0; retire != 0) {
        issue = {Etat::NonConfirmee, retire};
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
    signaler("%s: %s\n", chemin, std::strerror(erreur));
}

void signalerMiseSurDisque(const IssueSauvegarde& issue) {
    if (issue.etat == IssueSauvegarde::Etat::NonConfirmee) {
        signaler("Attention : donnee/ : la sauvegarde est faite, mais sa mise sur disque n'a pas "
                 "pu être confirmée (%s).\n",
                 std::strerror(issue.erreur));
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
                 std::strerror(reprise.erreur));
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
    const int nouveau = cree ? synchroniserDossier("") : 0;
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
            const bool mdp = chemin == FICHIER_MDP;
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
