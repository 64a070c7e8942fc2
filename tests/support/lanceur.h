#pragma once

#include "support/repertoire.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Runs the built program (or another one, such as a shell the test types into) in a scratch
// working directory holding the given data files, with standard input a file, a pipe the
// test types into or a pseudo-terminal, and its outputs into files, pipes or that terminal.
// Every run has an alarm: the program is ended (SIGALRM) if it outlives a minute, so a test
// cannot hang. And every run is capped (Lancement::plafond): no file it writes grows beyond
// the cap, and a program that reaches it, in a file or in the output the test reads, is
// killed at once, so that a runaway program cannot fill the disk or the test's memory.

// The cap of a run unless its test raises it: 64 MiB.
inline constexpr long PLAFOND = 64L << 20;

struct Execution {
    std::string sortie;                          // everything written to standard output
    std::string erreurs;                         // everything written to standard error
    int statut = -1;                             // exit status, or 128 + signal number
    int signal = 0;                              // the signal that ended it, 0 if it exited
    std::map<std::string, std::string> fichiers; // donnee/ afterwards, by name
    long ecritures = -1;         // write system calls the program made, -1 when unknown
    long lectures = -1;          // bytes the program read (read system calls), -1 when unknown
    bool plafondAtteint = false; // killed (SIGKILL) for reaching the run's cap
};

struct Lancement {
    std::map<std::string, std::string> fichiers{}; // donnee/ beforehand, by name
    // Standard input: all of it from a file holding entree, or, when someone types, the
    // text typed at once (more is typed with PanierLance::taper).
    std::string entree{};
    // Who types: nobody (a file), the test through a pipe, or the test on a pseudo-terminal
    // that is also the program's controlling terminal and its standard error. On the
    // terminal, as under a shell, the program runs in a process group of its own in the
    // foreground, below a session leader that waits for it and ends as it did, so that
    // Ctrl-Z stops it.
    enum class Clavier { Aucun, Tube, Terminal } clavier = Clavier::Aucun;
    // On the terminal: at each stop of the program its session leader takes the terminal
    // back, as a job-control shell does at Ctrl-Z, so that a resume by SIGCONT alone (what
    // `kill %1` and `bg` send) finds the program in the background.
    bool reprendreTerminal = false;
    // A command panier runs under (strace ...); the leak checker, which cannot run under a
    // tracer, is then off.
    std::vector<std::string> devant{};
    // The program run in place of panier (looked up in PATH when it has no slash), such as
    // an interactive shell or make; empty: panier.
    std::string programme{};
    std::vector<std::string> arguments{};     // the program's own arguments
    std::vector<std::string> environnement{}; // extra NAME=value settings
    std::vector<std::string> sansVariables{}; // names removed from the environment
    // Settings of the fault library (tests/support/panne.cpp), PANIER_PANNE_FSYNC=1 for
    // instance; with any, the library is preloaded into panier.
    std::vector<std::string> pannes{};
    // Standard output: a file read back into Execution::sortie; the same file as standard
    // error, in the order of the writes (Execution::erreurs then stays empty); a path
    // opened for writing ("/dev/full"); a pipe whose reading end is already closed; a pipe
    // the test reads (as in `panier | tee`); or the terminal. On the terminal, standard
    // error always goes to it (so Fusionnee is refused there).
    enum class Sortie {
        Fichier,
        Fusionnee,
        Chemin,
        TubeFerme,
        Tube,
        Terminal
    } sortie = Sortie::Fichier;
    std::string cheminSortie{}; // for Sortie::Chemin
    // Bytes any file may grow to (SIGXFSZ ignored), -1: none (below the cap: the limit a test
    // puts on the program, which the program must cope with, so reaching it kills nothing).
    long limiteFichier = -1;
    // With limiteFichier: SIGXFSZ left as the system sets it, so that a write beyond the
    // limit ends a program that does not ignore the signal itself.
    bool signalTailleParDefaut = false;
    // The user and group id panier runs as, with no supplementary groups (privileges dropped
    // in the child, which needs root); -1: the test's own.
    long utilisateur = -1;
    // The run's cap in bytes: each file the program (and whatever it starts) writes may grow
    // to it (RLIMIT_FSIZE, SIGXFSZ left as the program sets it), and the output the test reads
    // through a pipe or the terminal is read up to it. A program that reaches it is killed
    // with what it started, within a tenth of a second.
    long plafond = PLAFOND;
};

// panier (or Lancement::programme) started in repertoire (which keeps the files it leaves),
// running while the test acts on it: types, waits for a text, a stop or the end. Every wait
// gives up after 10 s.
class PanierLance {
  public:
    // Writes lancement.fichiers into donnee/, starts the program and types lancement.entree
    // when someone types.
    PanierLance(const RepertoireTemporaire& repertoire, const Lancement& lancement = {});
    ~PanierLance(); // kills the program if it still runs
    PanierLance(const PanierLance&) = delete;
    PanierLance& operator=(const PanierLance&) = delete;

    // True once the program is started (on a terminal: below its session leader).
    [[nodiscard]] bool pret() const { return programme_ > 0; }
    // The program's process (under devant: the command's), for the signals a test sends it
    // and what /proc says of it (support/proc.h).
    [[nodiscard]] pid_t pid() const { return programme_; }
    // What standard output (a file, a pipe the test reads or the terminal) and the terminal
    // showed so far, as read by the last wait.
    [[nodiscard]] const std::string& sortie() const;
    [[nodiscard]] const std::string& ecran() const { return ecran_; }

    // Types texte: into the pipe, or on the terminal's keyboard.
    void taper(const std::string& texte) const;

    // Reads until standard output (or the terminal) shows texte fois times; false after 10 s.
    [[nodiscard]] bool attendreSortie(const std::string& texte, int fois = 1);
    [[nodiscard]] bool attendreEcran(const std::string& texte, int fois = 1);

    // Waits until the program is stopped (job control; with reprendreTerminal, the terminal
    // back with its session leader too), or asleep (once its prompt is shown: in its wait
    // for the keyboard); false after 10 s.
    [[nodiscard]] bool attendreArret();
    [[nodiscard]] bool attendreSommeil();
    // Waits until the program has ended (reaped or not); false after 10 s, a stop included.
    [[nodiscard]] bool attendreFin();

    // Closes the pipe typed into (a terminal stays open: the program must end by itself),
    // waits for the end and returns what the program did.
    [[nodiscard]] Execution terminer();

    // Whether the terminal echoes what is typed; it stays readable once the program is gone.
    [[nodiscard]] bool echoActif() const;

  private:
    // Watches, until fini_, the files the program and its descendants hold open for writing:
    // one that reached the cap gets them all killed.
    void surveiller();
    // Kills the program and every process below the one forked here, and says why.
    void tuerPourLePlafond();
    // Stops the watch (before the program is reaped: no pid it knows can be reused).
    void arreterSurveillance();
    // Appends to *lus what was read (taille bytes of morceau), up to the cap; at the cap, the
    // program is killed.
    void garder(std::string* lus, const char* morceau, std::size_t taille);
    // Reads what the pipe and the terminal hold within millisecondes, and standard output's
    // file again.
    void lire(int millisecondes);
    // Reads until the program's state in /proc is one of etats ('T' stopped, 'S' asleep, 'Z'
    // ended, '?' gone) and, with leTerminalAuMeneur, the terminal is not its group's.
    [[nodiscard]] bool attendreEtat(const std::string& etats, bool leTerminalAuMeneur = false);
    // Reads until lu (sortie_ or ecran_, which reading fills) holds texte fois times.
    [[nodiscard]] bool attendre(const std::string& lu, const std::string& texte, int fois);

    const RepertoireTemporaire& repertoire_;
    Lancement::Sortie genreSortie_;
    bool reprendreTerminal_;
    pid_t enfant_ = -1;    // the process forked here: panier, its command or its session leader
    pid_t programme_ = -1; // panier (under devant: the command)
    int clavier_ = -1;     // the pipe typed into, or the terminal's master side
    int esclave_ = -1;     // the terminal's slave side, kept to read its settings
    int tube_ = -1;        // the reading end of standard output's pipe
    bool termine_ = false;
    long plafond_;
    std::string sortie_;
    std::string ecran_;
    std::atomic<bool> fini_{false};
    std::atomic<bool> plafondAtteint_{false};
    std::mutex attente_; // with reveil_, ends the watch's pause at once
    std::condition_variable reveil_;
    std::thread surveillant_;
};

// Runs panier to the end in a new scratch directory.
[[nodiscard]] Execution executer(const Lancement& lancement);

// Runs panier to the end in an existing directory, which keeps the files it leaves.
[[nodiscard]] Execution executerDans(const RepertoireTemporaire& repertoire,
                                     const Lancement& lancement);
