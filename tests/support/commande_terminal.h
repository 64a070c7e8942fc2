#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// Any command run on a pseudo-terminal opened here, as the first process of a new session
// whose controlling terminal it is (standard input, output and error): a shell a test types
// commands into, or panier with arguments. Every wait is bounded, so a test cannot hang.
class CommandeSurTerminal {
  public:
    // Runs commande (its first word looked up in PATH) in dossier, with the settings
    // NAME=value of environnement added and the names of sansVariables removed.
    CommandeSurTerminal(const std::vector<std::string>& commande,
                        const std::filesystem::path& dossier,
                        const std::vector<std::string>& environnement = {},
                        const std::vector<std::string>& sansVariables = {});
    ~CommandeSurTerminal(); // kills what still runs of the session
    CommandeSurTerminal(const CommandeSurTerminal&) = delete;
    CommandeSurTerminal& operator=(const CommandeSurTerminal&) = delete;

    [[nodiscard]] bool pret() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // Everything the terminal showed so far.
    [[nodiscard]] const std::string& ecran() const { return ecran_; }

    // Types texte on the keyboard.
    void taper(const std::string& texte) const;

    // Reads until the screen shows attendu fois times in all; false after 10 s.
    [[nodiscard]] bool attendreTexte(const std::string& attendu, int fois = 1);

    // Waits for the command to end and returns its wait status; kills it after 10 s and
    // returns -1.
    [[nodiscard]] int attendreFin();

  private:
    void lire(int millisecondes);

    int maitre_ = -1;
    pid_t pid_ = -1;
    bool termine_ = false;
    std::string ecran_;
};

// The processes of the session led by meneur whose program is executable (a path), by pid.
[[nodiscard]] std::vector<pid_t> processusDeSession(pid_t meneur,
                                                    const std::filesystem::path& executable);

// The state letter of process pid (R, S, T...), '?' when it is gone.
[[nodiscard]] char etatProcessus(pid_t pid);

// The mask of the signals process pid ignores (SigIgn of /proc/pid/status), 0 when unknown.
[[nodiscard]] unsigned long long signauxIgnores(pid_t pid);
