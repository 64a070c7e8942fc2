#pragma once

#include "stockage/remplacement.h"
#include "stockage/verrou.h"

#include <vector>

// The journal of a save of several files: before the first of its renames, a save records
// them in donnee/.journal, with how many there are and the size and checksum of each new
// text; a start that finds the journal completes the renames, so that a crash leaves all the
// old files or all the new ones. A journal names exactly the three tables (the manager's
// quit) or exactly the four data files (--init).

// The largest journal a start reads; a larger one is refused unread (EFBIG).
inline constexpr std::size_t TAILLE_MAX_JOURNAL = 4096;

// Makes prets durable and records them in the journal: every folder holding a temporary is
// synced, then the journal is written beside them, renamed into place and synced with its
// folder. A journal a start would refuse is not written (EINVAL, or EFBIG when larger than
// TAILLE_MAX_JOURNAL). Returns 0 or an errno value; on a failure no journal is left.
[[nodiscard]] int ecrireJournal(const std::vector<Remplacement>& prets);

// Removes the journal once its renames are done and durable, then syncs its folder; 0 or
// an errno value.
[[nodiscard]] int supprimerJournal();

// Completes the save a leftover journal records, then removes the temporaries a crash may
// have left in the folders verrous holds. Every entry is checked before anything is renamed:
// the entries must match the journal's count and name the three tables or the four data
// files (links followed), each once (a journal written before the count was recorded: two
// or three of the tables), else EINVAL; a temporary still there must hold exactly the
// recorded text (else EINVAL), and one already gone counts as renamed only when its target
// holds it (else ENOENT). *trouve tells whether a journal was found. Faite (also for no
// journal: none in donnee/, no donnee/ folder, or one this process may not search);
// NonConfirmee when only the last sync failed; Differee, with why, when the journal cannot be
// completed: it and the temporaries are kept for a later start.
[[nodiscard]] IssueSauvegarde reprendreSauvegarde(const Verrous& verrous, bool* trouve);
