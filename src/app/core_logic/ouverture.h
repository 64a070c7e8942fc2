#pragma once

#include "core_logic/fichier.h"
#include "core_logic/tables.h"

#include <cerrno>

// The opening of a data file for reading: only a regular file (or a link to one) is read,
// and opening never blocks.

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
