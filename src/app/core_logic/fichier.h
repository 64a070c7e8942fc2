#pragma once

#include "core_logic/tables.h"

#include <cerrno>
#include <cstdio>
#include <memory>

// What the loaders of the data files share: an owning file handle, the opening of a data
// file, the reading of one numeric field, and the record loop that stops at a broken record, a read
// error or a full table, reports it and remembers where the unread part of the file begins.

// Only files opened for reading use it, so a failed close loses nothing and is ignored.
struct FermerFichier {
    void operator()(std::FILE* fichier) const noexcept { (void)std::fclose(fichier); }
};
// A file opened for reading, closed when it goes out of scope.
using Fichier = std::unique_ptr<std::FILE, FermerFichier>;

// How one record of a data file was read: whole, absent (clean end of file), or broken.
enum class Enregistrement { Lu, Fin, Illisible };

// Reads the first field of a record (an int): Fin at a clean end of file.
[[nodiscard]] Enregistrement lireDebutEnregistrement(std::FILE* fichier, int* valeur);

// Reads a further int field, or a finite real field; false when the field is missing or
// is not such a number (a record holding nan or inf is broken).
[[nodiscard]] bool lireChampEntier(std::FILE* fichier, int* valeur);
[[nodiscard]] bool lireChampReel(std::FILE* fichier, float* valeur);

// What a full table does with the record after its last entry: reads it and writes
// "Tableau plein" to standard error, or stops before it without a word.
enum class Plein { Signale, Silencieux };

// Skips the white space before the next record; false at the end of the file or on a
// read error (told apart by ferror).
[[nodiscard]] bool prochainEnregistrement(std::FILE* fichier);

// The notices of a loader that stops early, on standard error, chemin naming the file:
// record numero (from 1) unreadable, a read error (erreur an errno value), a full table.
void signalerEnregistrementIllisible(const char* chemin, int numero);
void signalerErreurLecture(const char* chemin, int erreur);
void signalerTableauPlein();

// Opens the data file chemin for reading if it is a regular file (or a link to one),
// without ever blocking. Otherwise returns null with errno set: EISDIR for a directory,
// EINVAL for a FIFO, a device or a socket.
[[nodiscard]] Fichier ouvrirDonnee(const char* chemin);

// Opens the data file chemin (ouvrirDonnee) and reads it with lire(fichier, suite), where
// suite points to *suite, or to a scratch value when suite is null. When it cannot be opened,
// calls signalerEchec (errno still telling why) and returns -1; a file that is there but
// cannot be read then counts as unread from its start, so that no save drops it.
template <typename Lire, typename Echec>
[[nodiscard]] int chargerDonnee(const char* chemin, PartieNonLue* suite, Echec signalerEchec,
                                Lire lire) {
    PartieNonLue ignoree;
    PartieNonLue* const nonLue = suite != nullptr ? suite : &ignoree;
    const Fichier fichier = ouvrirDonnee(chemin);
    if (!fichier) {
        *nonLue = errno == ENOENT ? PartieNonLue{} : PartieNonLue{0, 1};
        signalerEchec();
        return -1;
    }
    return lire(fichier.get(), nonLue);
}

// Reads the records of fichier (a data file named chemin) into the table, at most capacite:
// lire(fichier, &record) reads one record, ranger(i, record) stores it at entry i. Stops at
// the end of the file, at a broken record or a read error (dropping the record being read),
// or when the table is full; each early stop but a silent full table is reported, and
// *suite then tells where the records not loaded begin. Returns the number of entries.
template <typename Record, typename Lire, typename Ranger>
[[nodiscard]] int lireTable(std::FILE* fichier, const char* chemin, int capacite, Plein plein,
                            PartieNonLue* suite, Lire lire, Ranger ranger) {
    *suite = PartieNonLue{};
    for (int i = 0;; ++i) {
        const bool enregistrement = prochainEnregistrement(fichier);
        const int erreur = errno;
        const long debut = std::ftell(fichier);
        if (std::ferror(fichier) != 0 || debut < 0) {
            // Only blanks were read since the last record, so the unread part starts here;
            // a stream that cannot tell its position keeps the whole file unread.
            signalerErreurLecture(chemin, std::ferror(fichier) != 0 ? erreur : errno);
            *suite = debut < 0 ? PartieNonLue{0, 1} : PartieNonLue{debut, i + 1};
            return debut < 0 ? 0 : i;
        }
        if (!enregistrement) {
            return i;
        }
        if (plein == Plein::Silencieux && i == capacite) {
            *suite = {debut, i + 1};
            return i;
        }
        Record record{};
        const Enregistrement lu = lire(fichier, &record);
        if (std::ferror(fichier) != 0) {
            // A failed read looks like the end of the file and may have cut a number in
            // two: the record being read is not trusted.
            signalerErreurLecture(chemin, errno);
            *suite = {debut, i + 1};
            return i;
        }
        if (lu != Enregistrement::Lu) {
            signalerEnregistrementIllisible(chemin, i + 1);
            *suite = {debut, i + 1};
            return i;
        }
        if (i == capacite) {
            signalerTableauPlein();
            *suite = {debut, i + 1};
            return i;
        }
        ranger(i, record);
    }
}
