#pragma once

#include "core_logic/remplacement.h"

#include <vector>

// The journal of a save of several files: before the first of its renames, a save records
// them in donnee/.journal, with the size and checksum of each new text; a start that finds
// the journal completes the renames, so that a crash leaves all the old files or all the new
// ones. Every function here returns 0 or an errno value, and prints nothing.

inline constexpr const char* FICHIER_JOURNAL = "donnee/.journal";

// The largest journal a start reads; a larger one is refused unread (EFBIG).
inline constexpr long TAILLE_MAX_JOURNAL = 4096;

// Makes prets durable and records them in the journal: every folder holding a temporary is
// synced, then the journal is written beside them, renamed into place and synced with its
// folder. Only the three table files, each at most once, can be journalled (else EINVAL,
// before anything is written). On a failure no journal is left.
[[nodiscard]] int ecrireJournal(const std::vector<Remplacement>& prets);

// Removes the journal once its renames are done and durable, then syncs its folder.
[[nodiscard]] int supprimerJournal();

// What a start found to complete.
struct Reprise {
    bool terminee = false; // a journal was found and its save completed
    int miseSurDisque = 0; // errno value of the last sync after its removal, 0 when done
};

// Completes the save a leftover journal records, then removes the temporaries a crash may
// have left. Every entry is checked before anything is renamed: an entry must put the
// temporary of one of the three table files (links followed) over that file, each at most
// once, a journal holds two entries at least, and a temporary still there must hold exactly
// the recorded text (else EINVAL); a temporary already gone counts as renamed only when its
// target holds that text (else ENOENT). When the journal cannot be completed, returns why
// and leaves it and the temporaries for a later start. No journal is 0: none in donnee/, no
// donnee/ folder, or a donnee/ this process may not search (where it can touch nothing).
[[nodiscard]] int reprendreSauvegarde(Reprise* reprise);
