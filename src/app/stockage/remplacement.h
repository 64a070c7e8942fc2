#pragma once

#include "stockage/fichiers.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// The new text of one file, written whole to its temporary beside its final target (links
// followed) and synced, ready to be renamed over the target.

// Who may read a rewritten file: as before (new files 0666 less the umask), or its owner only.
enum class Droits { Partages, Prives };

// Writes the new records of a file into the stream given; false on a failed write.
using Ecriture = std::function<bool(std::FILE*)>;

// A file's new text, complete in its temporary file and not yet in place.
struct Remplacement {
    std::string temporaire;
    std::string cible;    // the final target, links followed
    const char* chemin;   // the data path as the program names it
    std::uint64_t taille; // bytes of the new text
    std::uint64_t somme;  // its checksum (sommeOctets)
    int numeroSuite;      // first record of the unread part kept at its end, 0 for none
};

// 0 when rename(2) can put a file of this process over cible (absent or not): cible is on
// its folder's file system and not a mount point of its own (else EBUSY), and in a sticky
// folder belongs to the effective user, or the folder does, or the process may act for any
// owner (else EPERM).
[[nodiscard]] int verifierRemplacable(const std::string& cible);

// Writes the new text of chemin (what ecrire writes, then the part of the current file that
// suite names, byte for byte) to the temporary of chemin's final target, with the target's
// mode, owner and group where the system allows (droits for a new file), synced and closed,
// and describes it in *resultat; replaces nothing yet. A file found under the temporary's
// name is replaced. Fails, leaving no temporary, when chemin is not absent, a regular file
// or a link to one (EISDIR, EINVAL), refuses writing, cannot be replaced
// (verifierRemplacable), or the text cannot be written whole.
[[nodiscard]] int ecrireRemplacement(const char* chemin, Droits droits, const Ecriture& ecrire,
                                     const PartieNonLue& suite, Remplacement* resultat);

// Writes texte as the new file temporaire (owner only), synced and closed, replacing a file
// found under that name; no file is left on a failure.
[[nodiscard]] int ecrireTemporaire(const std::string& temporaire, std::string_view texte);
