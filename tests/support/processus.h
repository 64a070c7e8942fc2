#pragma once

#include "support/lanceur.h"
#include "support/repertoire.h"

#include <string>
#include <sys/types.h>
#include <vector>

// panier started in the background in a scratch directory, its standard input a pipe the
// test writes to, for what a single scripted run cannot show: a second session beside a
// running one, an output that fails, a file-size limit, a run under strace.

struct Lancement {
    std::vector<std::string> devant{};        // a command panier runs under (strace ...)
    std::vector<std::string> arguments{};     // panier's own arguments
    std::vector<std::string> environnement{}; // extra NAME=value settings
    // Standard output: a file read back into Execution::sortie, a path opened for writing
    // ("/dev/full"), or a pipe whose reading end is already closed.
    enum class Sortie { Fichier, Chemin, TubeFerme } sortie = Sortie::Fichier;
    std::string cheminSortie{};
    long limiteFichier = -1; // bytes any file may grow to (SIGXFSZ ignored), -1: none
};

class PanierEnFond {
  public:
    PanierEnFond(const RepertoireTemporaire& repertoire, const Lancement& lancement = {});
    ~PanierEnFond(); // kills the program if it still runs
    PanierEnFond(const PanierEnFond&) = delete;
    PanierEnFond& operator=(const PanierEnFond&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }

    // Writes texte to the program's standard input.
    void taper(const std::string& texte) const;

    // Waits until standard output (a Fichier) holds texte; false after 10 seconds.
    [[nodiscard]] bool attendreSortie(const std::string& texte) const;

    // Closes standard input, waits for the end and returns what the program did.
    [[nodiscard]] Execution terminer();

  private:
    const RepertoireTemporaire& repertoire_;
    pid_t pid_ = -1;
    int entree_ = -1;
};

// Runs panier on entree to the end, as PanierEnFond does.
[[nodiscard]] Execution executerEnFond(const RepertoireTemporaire& repertoire,
                                       const std::string& entree, const Lancement& lancement);
