#pragma once

#include <array>
#include <cstddef>
#include <string>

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

// Appends to *texte the regular file chemin (opened as ouvrirRegulier, drapeaux added to
// O_RDONLY) from offset debut to its end; EFBIG (unread if its size tells) when the file holds
// more than max bytes. Returns 0 or the errno value of the failed step.
[[nodiscard]] int lireFichier(const char* chemin, int drapeaux, long debut, std::size_t max,
                              std::string* texte);

// "a/b/c" gives "a/b/"; a name without a slash lives in "", the working directory.
[[nodiscard]] std::string dossierDe(const std::string& chemin);

// The file chemin names once every symbolic link is followed (it may not exist); an empty
// text, errno ELOOP, for a loop of links.
[[nodiscard]] std::string cheminFinal(const char* chemin);

// The one temporary name of cible, ".NAME.panier-nouveau" in its folder (a hidden NAME keeps
// its single dot): a start finds what a crash left without scanning a folder.
[[nodiscard]] std::string cheminTemporaire(const std::string& cible);
