#pragma once

#include <array>

// What the storage shares: where the data lives, and how a save ended. Paths are from the
// working directory.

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
