/*
 * Runs panier under a pseudo-terminal through two forks: the test forks a session leader, which
 * takes the slave as controlling terminal and forks the program. The program's pid comes back
 * through a pipe, and its wait status through the way the leader itself ends. The waits made by
 * the test call lire in short slices, which moves output into ecran_ and tube_ and so keeps the
 * program from blocking on a full terminal or pipe. A constructor that fails early leaves
 * programme_ at -1, which pret() reports.
 */
#include "support/terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Horloge = std::chrono::steady_clock;
constexpr auto DELAI = std::chrono::seconds(10);

// Number of times motif stands in texte.
int occurrences(const std::string& texte, const std::string& motif) {
    // Matches do not overlap: "aa" stands once in "aaa". motif must not be empty, or the search
    // would stay at the same place.
    int n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos;
         p = texte.find(motif, p + motif.size())) {
        ++n;
    }
    return n;
}

// In the program's process: its own process group in the foreground of the terminal, the
// terminal as standard input and error, sortie as standard output; then panier.
[[noreturn]] void lancerProgramme(int terminal, int sortie, const RepertoireTemporaire& dossier) {
    ::setpgid(0, 0);
    // A process of a background group may only take the terminal with SIGTTOU ignored.
    (void)::signal(SIGTTOU, SIG_IGN);
    const bool devant = ::tcsetpgrp(terminal, ::getpid()) == 0;
    (void)::signal(SIGTTOU, SIG_DFL);
    if (!devant || ::dup2(terminal, 0) < 0 || ::dup2(sortie, 1) < 0 || ::dup2(terminal, 2) < 0 ||
        ::chdir(dossier.chemin().c_str()) != 0) {
        ::_exit(127);
    }
    // Without a pipe, terminal and sortie are the same descriptor, and the second close just
    // fails.
    for (const int fd : {terminal, sortie}) {
        if (fd > 2) {
            ::close(fd);
        }
    }
    ::unsetenv("NO_COLOR");
    ::alarm(20);
    ::execl(PANIER_EXE, "panier", static_cast<char*>(nullptr));
    ::_exit(127);
}

// In the session leader: a new session whose controlling terminal is the slave nom, the
// program below it, whose pid goes to the test through annonce; then it waits for the
// program and ends as the program did.
[[noreturn]] void mener(const std::string& nom, int tubeEcriture, int annonce,
                        const RepertoireTemporaire& dossier) {
    // The leader may die below by the same signal as the program; a zero limit, inherited by the
    // program too, keeps both from leaving a core file.
    const rlimit sansCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &sansCore);
    if (::setsid() < 0) {
        ::_exit(127);
    }
    const int terminal = ::open(nom.c_str(), O_RDWR);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) {
        ::_exit(127);
    }
    const pid_t programme = ::fork();
    if (programme == 0) {
        ::close(annonce);
        lancerProgramme(terminal, tubeEcriture >= 0 ? tubeEcriture : terminal, dossier);
    }
    ::setpgid(programme, programme);
    // The leader gives up its copy of the writing end, so that the pipe ends when the program's
    // own copies close.
    if (tubeEcriture >= 0) {
        ::close(tubeEcriture);
    }
    (void)::write(annonce, &programme, sizeof programme);
    ::close(annonce);
    int etat = 0;
    // Without WUNTRACED a stopped program does not end this wait, so Ctrl-Z leaves the leader
    // waiting.
    while (::waitpid(programme, &etat, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(etat)) {
        (void)::signal(WTERMSIG(etat), SIG_DFL);
        // The signal must be at its default action and unblocked for raise to end the leader with
        // the status the program had.
        sigset_t tous{};
        sigfillset(&tous);
        ::sigprocmask(SIG_UNBLOCK, &tous, nullptr);
        (void)::raise(WTERMSIG(etat));
    }
    ::_exit(WIFEXITED(etat) ? WEXITSTATUS(etat) : 127);
}

} // namespace

SurTerminal::SurTerminal(const RepertoireTemporaire& dossier, Sortie sortie) {
    maitre_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (maitre_ < 0 || ::grantpt(maitre_) != 0 || ::unlockpt(maitre_) != 0) {
        return;
    }
    const std::string nom = ::ptsname(maitre_);
    // Holding the slave open keeps the terminal alive after the program ends, for echoActif;
    // O_NOCTTY keeps it from becoming the test's own controlling terminal.
    esclave_ = ::open(nom.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int tube[2] = {-1, -1};
    int annonce[2] = {-1, -1};
    if (esclave_ < 0 || (sortie == Sortie::Tube && ::pipe2(tube, O_CLOEXEC) != 0) ||
        ::pipe2(annonce, O_CLOEXEC) != 0) {
        return;
    }
    meneur_ = ::fork();
    if (meneur_ == 0) {
        if (tube[1] >= 0) {
            ::fcntl(tube[1], F_SETFD, 0); // inherited by panier as its standard output
        }
        mener(nom, tube[1], annonce[1], dossier);
    }
    ::close(annonce[1]);
    if (tube[1] >= 0) {
        ::close(tube[1]);
        tube_lecture_ = tube[0];
    }
    pid_t programme = -1;
    // If the leader dies before announcing a pid, the closed pipe gives a read of 0 bytes; if its
    // fork fails, it sends -1. Either way pret() stays false.
    if (meneur_ > 0 && ::read(annonce[0], &programme, sizeof programme) ==
                           static_cast<ssize_t>(sizeof programme)) {
        programme_ = programme;
    }
    ::close(annonce[0]);
}

SurTerminal::~SurTerminal() {
    // Once attendreFin has collected the leader, its pid may belong to another process, so nothing
    // is killed. Otherwise the program goes first, since a kill of the leader does not reach its
    // separate group.
    if (meneur_ > 0 && !termine_) {
        if (programme_ > 0) {
            ::kill(programme_, SIGKILL);
        }
        ::kill(meneur_, SIGKILL);
        ::waitpid(meneur_, nullptr, 0);
    }
    for (const int fd : {maitre_, esclave_, tube_lecture_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void SurTerminal::taper(const std::string& texte) const {
    (void)::write(maitre_, texte.data(), texte.size());
}

bool SurTerminal::attendreTexte(const std::string& attendu, int fois) {
    return attendre(ecran_, attendu, fois);
}

bool SurTerminal::attendreTube(const std::string& attendu, int fois) {
    return attendre(tube_, attendu, fois);
}

bool SurTerminal::attendre(const std::string& lu, const std::string& attendu, int fois) {
    const auto limite = Horloge::now() + DELAI;
    // lu refers to ecran_ or tube_ itself, so it grows during lire. Text read earlier counts too:
    // to wait for a second prompt, pass fois = 2.
    while (occurrences(lu, attendu) < fois) {
        if (Horloge::now() > limite) {
            return false;
        }
        lire(50);
    }
    return true;
}

bool SurTerminal::attendreArret() {
    const auto limite = Horloge::now() + DELAI;
    for (;;) {
        // The state is the first field after the command name in parentheses.
        std::ifstream stat("/proc/" + std::to_string(programme_) + "/stat");
        const std::string ligne((std::istreambuf_iterator<char>(stat)),
                                std::istreambuf_iterator<char>());
        // The last parenthesis is sought because the name may contain some: in "77 (a) b) T 76",
        // fin + 2 falls on T.
        const std::size_t fin = ligne.rfind(')');
        if (fin != std::string::npos && fin + 2 < ligne.size() && ligne[fin + 2] == 'T') {
            return true;
        }
        if (Horloge::now() > limite) {
            return false;
        }
        lire(20);
    }
}

int SurTerminal::attendreFin() {
    const auto limite = Horloge::now() + DELAI;
    for (;;) {
        int etat = 0;
        if (::waitpid(meneur_, &etat, WNOHANG) == meneur_) {
            termine_ = true;
            return etat;
        }
        if (Horloge::now() > limite) {
            // termine_ stays false here, so the destructor still kills and collects both
            // processes.
            return -1;
        }
        lire(20);
    }
}

bool SurTerminal::echoActif() const {
    termios reglages{};
    if (::tcgetattr(esclave_, &reglages) != 0) {
        return false;
    }
    return (reglages.c_lflag & tcflag_t{ECHO}) != 0;
}

// Waits at most millisecondes for output, then makes one read of up to 4096 bytes from whichever
// source has data. A timeout or a failed poll changes nothing; callers loop.
void SurTerminal::lire(int millisecondes) {
    pollfd attente[2] = {{maitre_, POLLIN, 0}, {tube_lecture_, POLLIN, 0}};
    const nfds_t nombre = tube_lecture_ >= 0 ? 2 : 1;
    if (::poll(attente, nombre, millisecondes) <= 0) {
        return;
    }
    char morceau[4096];
    for (nfds_t i = 0; i < nombre; ++i) {
        if ((attente[i].revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t lu = ::read(attente[i].fd, morceau, sizeof morceau);
        if (lu > 0) {
            (i == 0 ? ecran_ : tube_).append(morceau, static_cast<std::size_t>(lu));
        }
    }
}
