#pragma once

#include "support/repertoire.h"

#include <string>
#include <sys/types.h>

// panier run on a real terminal: a pseudo-terminal opened here becomes its controlling
// terminal, its standard input and error, and its standard output unless that goes into a
// pipe the test reads (as in `panier | tee`). As under a shell, the program runs in a process
// group of its own in the foreground of the terminal, below a session leader that waits for
// it and then ends as it did, so that Ctrl-Z stops it. The test keeps a descriptor of the
// terminal, so that its settings can be read once the program is gone. Every wait is
// bounded, so a test cannot hang.
class SurTerminal {
  public:
    enum class Sortie { Terminal, Tube };

    explicit SurTerminal(const RepertoireTemporaire& dossier, Sortie sortie = Sortie::Terminal);
    ~SurTerminal();
    SurTerminal(const SurTerminal&) = delete;
    SurTerminal& operator=(const SurTerminal&) = delete;

    [[nodiscard]] bool pret() const { return programme_ > 0; }
    // The program's process, for the signals a test sends it.
    [[nodiscard]] pid_t pid() const { return programme_; }
    // Everything the terminal showed so far, and what came through the pipe.
    [[nodiscard]] const std::string& ecran() const { return ecran_; }
    [[nodiscard]] const std::string& tube() const { return tube_; }

    // Types texte on the keyboard.
    void taper(const std::string& texte) const;

    // Reads until the screen (or the pipe) shows attendu fois times; false after 10 s.
    [[nodiscard]] bool attendreTexte(const std::string& attendu, int fois = 1);
    [[nodiscard]] bool attendreTube(const std::string& attendu, int fois = 1);

    // Waits until the program is stopped (job control); false after 10 s.
    [[nodiscard]] bool attendreArret();

    // Waits for the program to end and returns the wait status it ended with; kills it
    // after 10 s and returns -1.
    [[nodiscard]] int attendreFin();

    [[nodiscard]] bool echoActif() const;

  private:
    void lire(int millisecondes);
    // Reads until lu (ecran_ or tube_, which reading fills) holds attendu fois times.
    [[nodiscard]] bool attendre(const std::string& lu, const std::string& attendu, int fois);

    int maitre_ = -1;
    int esclave_ = -1;
    int tube_lecture_ = -1;
    pid_t meneur_ = -1;    // the session leader
    pid_t programme_ = -1; // panier
    bool termine_ = false;
    std::string ecran_;
    std::string tube_;
};
