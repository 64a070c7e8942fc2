#pragma once

#include "support/repertoire.h"

#include <map>
#include <string>
#include <vector>

// Runs the built program the way a script would: in a scratch working directory holding
// the given data files, with standard input read from a file (no terminal).

struct Execution {
    std::string sortie;                          // everything written to standard output
    std::string erreurs;                         // everything written to standard error
    int statut = -1;                             // exit status, or 128 + signal number
    std::map<std::string, std::string> fichiers; // donnee/ afterwards, by name
    long ecritures = -1; // write system calls the program made, -1 when unknown
};

struct Scenario {
    std::map<std::string, std::string> fichiers{}; // donnee/ beforehand, by name
    std::string entree{};                          // the whole of standard input
    std::vector<std::string> environnement{};      // extra NAME=value settings
    std::vector<std::string> arguments{};          // command-line arguments
    // Standard output and standard error into one stream, in the order of the writes:
    // Execution::sortie then holds both, and Execution::erreurs stays empty.
    bool sortiesFusionnees = false;
};

// Runs panier on scenario; an alarm ends it (status 128 + SIGALRM) if it outlives 20 seconds.
[[nodiscard]] Execution executer(const Scenario& scenario);

// Runs panier in an existing directory, which keeps the files it leaves.
[[nodiscard]] Execution executerDans(const RepertoireTemporaire& repertoire,
                                     const std::string& entree,
                                     const std::vector<std::string>& environnement = {});

// The same with every setting of scenario; its files are written into repertoire first.
[[nodiscard]] Execution executerDans(const RepertoireTemporaire& repertoire,
                                     const Scenario& scenario);
