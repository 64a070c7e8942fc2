#pragma once

#include "stockage/sauvegarde.h"

// The journal of a save of several files: before the first of its renames, a save records
// them in donnee/.journal with their count and the size and checksum of each new text; a
// start that finds it completes the renames, so that a crash leaves all the old files or
// all the new ones.

// The largest journal a start reads; a larger one is refused unread (EFBIG).
inline constexpr std::size_t TAILLE_MAX_JOURNAL = 4096;

// Makes prets durable and records them in the journal: every folder holding a temporary is
// synced, then the journal is written beside them, renamed into place and synced with its
// folder. A journal a start would refuse is not written (EINVAL, or EFBIG beyond
// TAILLE_MAX_JOURNAL). Returns 0 or an errno value; on a failure no journal is left.
[[nodiscard]] int ecrireJournal(const std::vector<Remplacement>& prets);

// Renames the temporary of each of lot over its target (those whose temporary is not
// empty), syncs their folders and, with the journal, removes it and syncs donnee/. Echec (no
// journal) or Differee at a failed rename; NonConfirmee at a failed sync or removal, the
// journal then left as it is.
[[nodiscard]] IssueSauvegarde mettreEnPlace(const std::vector<Remplacement>& lot, bool journal);

// Completes the save a leftover journal records, then removes the temporaries a crash may
// have left in the folders verrous holds. Every entry is checked before anything is renamed:
// the entries must be as many as the journal's count, the three tables or the four data
// files in their order (links followed; a journal written before the count was recorded:
// the three tables), else EINVAL; a temporary still there must hold exactly the recorded
// text (else EINVAL), and one already gone counts as renamed only when its target holds it
// (else ENOENT). *trouve tells whether a journal was found. Faite, also for no journal (none
// in donnee/, no donnee/, or one this process may not search); NonConfirmee when only the
// last sync failed; Differee, with why, while the journal stays: it and the temporaries are
// kept for a later start.
[[nodiscard]] IssueSauvegarde reprendreSauvegarde(const Verrous& verrous, bool* trouve);
