#pragma once

#include <cstdio>
#include <functional>
#include <memory>

// What the loaders and savers of the data files share: an owning file handle, the reading
// of one numeric field, the notice for a record that stops a loader, and the safe
// replacement of a whole file.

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

// Writes to standard error that record numero (from 1) of chemin is unreadable and that
// the rest of the file is ignored.
void signalerEnregistrementIllisible(const char* chemin, int numero);

// Who may read a rewritten file: as before (new files 0666 less the umask), or its owner only.
enum class Droits { Partages, Prives };

// Replaces chemin with what ecrire writes (ecrire returns false on a failed write). The text
// goes to a temporary file beside chemin, which is renamed over it only once every write,
// the flush and the close succeeded; otherwise the temporary file is removed and chemin is
// left whole. Fails at once, writing nothing, when chemin exists but cannot be opened for
// writing. Returns true when chemin now holds the new text.
[[nodiscard]] bool remplacerFichier(const char* chemin, Droits droits,
                                    const std::function<bool(std::FILE*)>& ecrire);
