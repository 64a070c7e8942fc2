/*
 * Helpers shared by the loaders and savers of data files: opening, reading a record field by
 * field, carrying an unread tail into the new file, and reporting why a load stopped. A record
 * starts with lireDebutEnregistrement, which tells a normal end from bad data; its later fields go
 * through the lireChamp functions, where an end of file is a failure.
 */
#include "core_logic/fichier.h"

#include "console/balayage.h"
#include "console/sortie.h"
#include "systeme/fichiers.h"

#include <cmath>
#include <fcntl.h>

Fichier ouvrirDonnee(const char* chemin) {
    const int fd = ouvrirRegulier(chemin, O_RDONLY);
    std::FILE* flux = fd < 0 ? nullptr : ::fdopen(fd, "r");
    if (fd >= 0 && flux == nullptr) {
        // close may overwrite errno, so the fdopen error is kept across it for the caller's
        // message. On success the stream owns the descriptor.
        const int erreur = errno;
        ::close(fd);
        errno = erreur;
    }
    return Fichier{flux};
}

int ajouterAvecSuite(Sauvegarde* lot, const char* chemin, std::string texte,
                     const PartieNonLue& suite) {
    // A negative start means there is no unread part to carry over.
    if (suite.debut < 0) {
        return lot->ajouter(chemin, std::move(texte));
    }
    // The tail comes from the file still in place, so it must be read before the lot replaces that
    // file.
    const int erreur = lireFichier(chemin, 0, suite.debut, texte.max_size(), &texte);
    return erreur != 0 ? erreur : lot->ajouter(chemin, std::move(texte), suite.numero);
}

Enregistrement lireDebutEnregistrement(std::FILE* fichier, int* valeur) {
    switch (lireEntier(fichier, valeur)) {
    case Lecture::Ok:
        return Enregistrement::Lu;
    case Lecture::Fin:
        return Enregistrement::Fin;
    case Lecture::Invalide:
        break;
    }
    return Enregistrement::Illisible;
}

bool lireChampEntier(std::FILE* fichier, int* valeur) {
    return lireEntier(fichier, valeur) == Lecture::Ok;
}

bool lireChampReel(std::FILE* fichier, float* valeur) {
    float lu = 0.0F;
    // The value goes through a local, so *valeur keeps its content when the field is unreadable,
    // infinite or not a number.
    if (lireReel(fichier, &lu) != Lecture::Ok || !std::isfinite(lu)) {
        return false;
    }
    *valeur = lu;
    return true;
}

// Skips blanks and leaves the first other character to be read again. A read error also gives EOF,
// hence false.
bool prochainEnregistrement(std::FILE* fichier) {
    int c = getc_unlocked(fichier);
    while (estBlanc(c)) {
        c = getc_unlocked(fichier);
    }
    if (c == EOF) {
        return false;
    }
    (void)std::ungetc(c, fichier); // one character of push-back is always granted
    return true;
}

void signalerEnregistrementIllisible(const char* chemin, int numero) {
    signaler("Attention : %s : enregistrement %d illisible, la suite du fichier est ignorée.\n",
             chemin, numero);
}

void signalerErreurLecture(const char* chemin, int erreur) {
    signaler("Attention : %s : erreur de lecture (%s), la suite du fichier est ignorée.\n", chemin,
             raisonSysteme(erreur));
}

void signalerTableauPlein() {
    signaler("Tableau plein");
}
