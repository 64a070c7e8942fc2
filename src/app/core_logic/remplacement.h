#pragma once

#include "core_logic/tables.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The atomic replacement of one file: its new text is written whole to a temporary file
// beside its final target (links followed), synced, and renamed over the target only once
// complete. Each file has one temporary name, ".NAME.panier-nouveau" in the target's folder,
// so a start finds what a crash left without scanning any folder. Every function here
// returns 0 or the errno value of what failed, and prints nothing.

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

// "a/b/c" gives "a/b/"; a name without a slash lives in "".
[[nodiscard]] std::string dossierDe(const std::string& chemin);

// The file chemin names once every symbolic link is followed (it may not exist); an empty
// text, errno ELOOP, for a loop of links.
[[nodiscard]] std::string cheminFinal(const char* chemin);

// The one temporary name of cible: ".NAME.panier-nouveau" in its folder (a hidden NAME
// keeps its single dot).
[[nodiscard]] std::string cheminTemporaire(const std::string& cible);

// The checksum of a text: FNV-1a over 64 bits, continued from somme over n more bytes.
inline constexpr std::uint64_t SOMME_VIDE = 14695981039346656037ULL;
[[nodiscard]] std::uint64_t sommeOctets(std::uint64_t somme, const char* octets, std::size_t n);

// The size and checksum of the regular file chemin (not following a last link) into *taille
// and *somme.
[[nodiscard]] int mesurerFichier(const std::string& chemin, std::uint64_t* taille,
                                 std::uint64_t* somme);

// 0 when rename(2) can put a file of this process over cible (absent or not): cible is on
// its folder's file system and not a mount point of its own (else EBUSY), and in a sticky
// folder belongs to the effective user, or the folder does, or the process may act for any
// owner (else EPERM).
[[nodiscard]] int verifierRemplacable(const std::string& cible);

// Makes the entries of dossier ("" for the working directory) durable.
[[nodiscard]] int synchroniserDossier(const std::string& dossier);

// Makes durable the entries of the folder of each of chemins, each folder once, in the order
// they first appear; stops at the first failure.
[[nodiscard]] int synchroniserDossiersDe(const std::vector<std::string>& chemins);

// Writes the new text of chemin (what ecrire writes, then the part of the current file that
// suite names, byte for byte) to the temporary of chemin's final target, synced and closed,
// and describes it in *resultat; replaces nothing yet. Fails, leaving no temporary behind,
// when chemin is not absent, a regular file or a link to one (EISDIR, EINVAL), refuses
// writing, cannot be replaced (verifierRemplacable), or the text cannot be written whole.
[[nodiscard]] int ecrireRemplacement(const char* chemin, Droits droits, const Ecriture& ecrire,
                                     const PartieNonLue& suite, Remplacement* resultat);

// Writes texte as the new file temporaire (owner only), synced and closed; no file is left
// on a failure.
[[nodiscard]] int ecrireTemporaire(const std::string& temporaire, const std::string& texte);

// Writes what ecrire writes as the new file chemin (a file a crash left there replaced),
// with the rights droits gives a new file, synced and closed; no file is left on a failure.
[[nodiscard]] int ecrireFichierNeuf(const std::string& chemin, Droits droits,
                                    const Ecriture& ecrire);
