#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

// What every part of the storage shares: where the shop's data lives, how a save ended, and
// the low-level file loops. Paths are relative to the working directory; a function that
// returns an int returns 0 or the errno value of what failed, and prints nothing.

// The data folder and its four files: the three tables the manager's quit saves, in that
// order, then the password file. No other place names them.
inline constexpr const char* DOSSIER_DONNEES = "donnee";
inline constexpr std::array<const char*, 4> FICHIERS_DONNEES = {
    "donnee/articles.txt", "donnee/client.txt", "donnee/promotion.txt", "donnee/mdp.txt"};
inline constexpr const char* FICHIER_ARTICLES = FICHIERS_DONNEES[0];
inline constexpr const char* FICHIER_CLIENTS = FICHIERS_DONNEES[1];
inline constexpr const char* FICHIER_PROMOTIONS = FICHIERS_DONNEES[2];
inline constexpr const char* FICHIER_MDP = FICHIERS_DONNEES[3];
inline constexpr const char* FICHIER_JOURNAL = "donnee/.journal"; // a save of several files

// Where the records a loader left in its file begin: a loader stops before the end of its
// file at an unreadable record, a read error or a full table, and the next save of that
// table copies this part back after the records it writes, so that nothing is dropped.
struct PartieNonLue {
    long debut = -1; // offset of its first non-blank character; -1: the file was read whole
    int numero = 0;  // number of its first record, counted from 1
};

// How a save ended, from the writing of its temporaries to their durability: the quit's,
// a checkout's, the password change's, --init's and the start's recovery alike.
struct IssueSauvegarde {
    enum class Etat {
        Faite,        // every file in place and on disk (or nothing to do)
        NonConfirmee, // every file in place, but not confirmed on disk (erreur says why)
        Differee,     // held by the journal: a later start completes it
        Echec         // nothing changed; a session's save can be tried again
    };
    Etat etat = Etat::Faite;
    int erreur = 0; // the errno value of the failed step, 0 for Faite

    // True when the files hold the new data, at once or after a later start.
    [[nodiscard]] bool tenue() const { return etat != Etat::Echec; }
    // The exit status a session ending on this save gets: 0 only when it is done and durable.
    [[nodiscard]] int statut() const { return etat == Etat::Faite ? 0 : 1; }
};

// Opens chemin with drapeaux (O_RDONLY or O_WRONLY, and O_NOFOLLOW where a last link must
// not be followed) if it is a regular file, never blocking; else -1 with errno set, EISDIR
// for a directory and EINVAL for a FIFO, a device or a socket.
[[nodiscard]] int ouvrirRegulier(const char* chemin, int drapeaux);

// Reads fd to its end, handing each block read to traiter(octets, n), which returns 0 or
// an errno value that stops the reading; returns 0 or the failed step's errno.
template <typename Traitement> [[nodiscard]] int lireJusquAuBout(int fd, Traitement traiter) {
    std::array<char, 1 << 16> tampon{};
    while (true) {
        const ssize_t lus = ::read(fd, tampon.data(), tampon.size());
        if (lus < 0 && errno == EINTR) {
            continue;
        }
        if (lus <= 0) {
            return lus < 0 ? errno : 0;
        }
        if (const int erreur = traiter(tampon.data(), static_cast<std::size_t>(lus)); erreur != 0) {
            return erreur;
        }
    }
}

// Overwrites taille bytes of a secret in memory, in a way the compiler cannot drop.
void effacerSecret(char* texte, std::size_t taille);

// The checksum of a text: FNV-1a over 64 bits, continued from somme over n more bytes.
inline constexpr std::uint64_t SOMME_VIDE = 14695981039346656037ULL;
[[nodiscard]] std::uint64_t sommeOctets(std::uint64_t somme, const char* octets, std::size_t n);

// "a/b/c" gives "a/b/"; a name without a slash lives in "", the working directory.
[[nodiscard]] std::string dossierDe(const std::string& chemin);

// The file chemin names once every symbolic link is followed (it may not exist); an empty
// text, errno ELOOP, for a loop of links.
[[nodiscard]] std::string cheminFinal(const char* chemin);

// The one temporary name of cible, ".NAME.panier-nouveau" in its folder (a hidden NAME keeps
// its single dot): a start finds what a crash left without scanning a folder.
[[nodiscard]] std::string cheminTemporaire(const std::string& cible);

// Makes durable the entries of the folder of each of chemins, each folder once, in the
// order they first appear; stops at the first failure.
[[nodiscard]] int synchroniserDossiers(const std::vector<std::string>& chemins);
