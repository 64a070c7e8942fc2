#pragma once

#include <cstddef>
#include <string>

// The low-level loops on files and paths, each written once: open a regular file, read it to
// its end, write a buffer whole, follow links. They know nothing of the shop, print nothing,
// and an int result is 0 or the errno value of what failed.

// Opens chemin with drapeaux (O_RDONLY, maybe O_NOFOLLOW), never blocking, if it is a regular
// file; else -1, errno set (EISDIR for a directory, EINVAL for a FIFO, a device or a socket).
[[nodiscard]] int ouvrirRegulier(const char* chemin, int drapeaux);

// Appends to *texte the regular file chemin (opened as ouvrirRegulier) from offset debut to
// its end; EFBIG, unread if its size tells, when it holds more than max bytes.
[[nodiscard]] int lireFichier(const char* chemin, int drapeaux, long debut, std::size_t max,
                              std::string* texte);

// Writes texte[0, taille) whole to file descriptor fd, write(2) retried on EINTR and short
// writes.
int ecrireTout(int fd, const char* texte, std::size_t taille);

// "a/b/c" gives "a/b/"; a name without a slash lives in "", the working directory.
[[nodiscard]] std::string dossierDe(const std::string& chemin);

// The file chemin names once every symbolic link is followed (it may not exist); an empty
// text, errno ELOOP, for a loop of links.
[[nodiscard]] std::string cheminFinal(const char* chemin);
