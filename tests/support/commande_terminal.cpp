/*
 * Starts a command on a new pseudo-terminal, drives it from the master side, and reads /proc to
 * tell what the processes of its session are doing. The constructor leaves pid_ at -1 when the
 * terminal or the fork fails, which pret reports. Output reaches ecran_ only while attendreTexte
 * or attendreFin is waiting, since both go through lire. Once attendreFin has reaped the child it
 * sets termine_, so that the destructor does not signal a pid the system may have reused.
 */
#include "support/commande_terminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Horloge = std::chrono::steady_clock;
constexpr auto DELAI = std::chrono::seconds(10);

// Counts matches that do not overlap: "aa" stands twice in "aaaa". An empty motif would never move
// the search on, so it must not be passed.
int occurrences(const std::string& texte, const std::string& motif) {
    int n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos;
         p = texte.find(motif, p + motif.size())) {
        ++n;
    }
    return n;
}

// The fields of /proc/pid/stat after the command name, from the state on.
std::vector<std::string> champsStat(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string ligne((std::istreambuf_iterator<char>(stat)),
                            std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or ')', so the fields are
    // counted from the last ')': "12 (a) b) S 1" gives S, then 1.
    const std::size_t fin = ligne.rfind(')');
    std::vector<std::string> champs;
    if (fin == std::string::npos) {
        return champs;
    }
    std::istringstream suite(ligne.substr(fin + 1));
    for (std::string champ; suite >> champ;) {
        champs.push_back(champ);
    }
    return champs;
}

} // namespace

CommandeSurTerminal::CommandeSurTerminal(const std::vector<std::string>& commande,
                                         const fs::path& dossier,
                                         const std::vector<std::string>& environnement,
                                         const std::vector<std::string>& sansVariables) {
    // O_NOCTTY keeps the terminal from becoming the test process's own controlling terminal.
    maitre_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (maitre_ < 0 || ::grantpt(maitre_) != 0 || ::unlockpt(maitre_) != 0) {
        return;
    }
    const std::string nom = ::ptsname(maitre_);
    std::vector<char*> argv;
    argv.reserve(commande.size() + 1);
    for (const std::string& mot : commande) {
        argv.push_back(const_cast<char*>(mot.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only a session leader can take a controlling terminal, so setsid comes before the open
        // and TIOCSCTTY.
        const int terminal = ::setsid() < 0 ? -1 : ::open(nom.c_str(), O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0 || ::dup2(terminal, 0) < 0 ||
            ::dup2(terminal, 1) < 0 || ::dup2(terminal, 2) < 0 || ::chdir(dossier.c_str()) != 0) {
            ::_exit(127);
        }
        if (terminal > 2) {
            ::close(terminal);
        }
        ::unsetenv("NO_COLOR");
        // Removals come before additions: a name given in both lists ends up set.
        for (const std::string& variable : sansVariables) {
            ::unsetenv(variable.c_str());
        }
        for (const std::string& reglage : environnement) {
            ::putenv(const_cast<char*>(reglage.c_str()));
        }
        ::alarm(30);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    pid_ = pid;
}

CommandeSurTerminal::~CommandeSurTerminal() {
    if (pid_ > 0 && !termine_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (maitre_ >= 0) {
        ::close(maitre_); // hangs up the terminal: what still runs on it gets SIGHUP
    }
}

void CommandeSurTerminal::taper(const std::string& texte) const {
    if (::write(maitre_, texte.data(), texte.size()) < 0) {
        return; // the terminal is gone: the waits that follow say so
    }
}

// Counts over the whole screen since the start, not since the last call: to wait for a prompt
// already shown once to come back, pass fois = 2.
bool CommandeSurTerminal::attendreTexte(const std::string& attendu, int fois) {
    const auto limite = Horloge::now() + DELAI;
    while (occurrences(ecran_, attendu) < fois) {
        if (Horloge::now() > limite) {
            return false;
        }
        lire(50);
    }
    return true;
}

int CommandeSurTerminal::attendreFin() {
    const auto limite = Horloge::now() + DELAI;
    for (;;) {
        int etat = 0;
        // WNOHANG lets the loop go on reading between checks; a command blocked on a full terminal
        // would otherwise never end.
        if (::waitpid(pid_, &etat, WNOHANG) == pid_) {
            termine_ = true;
            lire(0);
            return etat;
        }
        if (Horloge::now() > limite) {
            return -1;
        }
        lire(20);
    }
}

void CommandeSurTerminal::lire(int millisecondes) {
    pollfd attente{maitre_, POLLIN, 0};
    if (::poll(&attente, 1, millisecondes) <= 0 || (attente.revents & POLLIN) == 0) {
        return;
    }
    char morceau[4096];
    const ssize_t lu = ::read(maitre_, morceau, sizeof morceau);
    if (lu > 0) {
        ecran_.append(morceau, static_cast<std::size_t>(lu));
    }
}

std::vector<pid_t> processusDeSession(pid_t meneur, const fs::path& executable) {
    std::vector<pid_t> trouves;
    std::error_code erreur;
    // The exe links of /proc give resolved paths, so the executable is resolved too before they
    // are compared.
    const fs::path cible = fs::canonical(executable, erreur);
    for (const auto& entree : fs::directory_iterator("/proc", erreur)) {
        const std::string nom = entree.path().filename().string();
        if (nom.empty() || nom.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(nom));
        std::error_code illisible;
        // A process may end during the scan or refuse its link; the error code makes it skipped
        // instead of throwing.
        const fs::path programme = fs::read_symlink(entree.path() / "exe", illisible);
        // After the state: ppid, pgrp, session.
        const std::vector<std::string> champs = champsStat(pid);
        if (!illisible && programme == cible && champs.size() > 3 &&
            champs[3] == std::to_string(meneur)) {
            trouves.push_back(pid);
        }
    }
    return trouves;
}

char etatProcessus(pid_t pid) {
    const std::vector<std::string> champs = champsStat(pid);
    return champs.empty() || champs[0].empty() ? '?' : champs[0][0];
}

unsigned long long signauxIgnores(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string ligne; std::getline(status, ligne);) {
        if (ligne.rfind("SigIgn:", 0) == 0) {
            // The mask is hexadecimal, with signal n at bit n - 1: a value ending in 2 means that
            // SIGINT (2) is ignored.
            return std::stoull(ligne.substr(7), nullptr, 16);
        }
    }
    return 0;
}
