// avant-plan COMMANDE [ARGUMENTS...]: runs the command as a job of its own in the foreground
// of the terminal, as a job-control shell would, for make run. The command gets a process
// group of its own and the default dispositions of SIGINT, SIGQUIT, SIGTSTP, SIGTTIN and
// SIGTTOU, so Ctrl-C reaches it alone (not make) and Ctrl-Z stops it. A stop is passed on to
// the job this tool belongs to (make's), so the user's shell sees it stop; on fg the command
// gets the terminal back and goes on. Ctrl-C ends the line it was typed on, so the shell's
// prompt starts a line of its own. Exit status: the command's, or 128 + the signal that
// ended it. Off a terminal, or in the background, the command is run as it is.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int SIGNAUX_DU_TRAVAIL[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

// Gives the terminal on descriptor 0 to the process group groupe, from the foreground or
// not (SIGTTOU blocked meanwhile, as the terminal would otherwise stop a background caller).
void donnerTerminal(pid_t groupe) {
    sigset_t ttou{};
    sigset_t avant{};
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    (void)::sigprocmask(SIG_BLOCK, &ttou, &avant);
    (void)::tcsetpgrp(0, groupe);
    (void)::sigprocmask(SIG_SETMASK, &avant, nullptr);
}

// In the child: its own process group in the foreground, the job-control signals at their
// default, then the command. Does not return.
[[noreturn]] void lancer(char** commande) {
    (void)::setpgid(0, 0);
    donnerTerminal(::getpgrp());
    for (const int signal : SIGNAUX_DU_TRAVAIL) {
        (void)std::signal(signal, SIG_DFL);
    }
    ::execvp(commande[0], commande);
    std::perror(commande[0]);
    ::_exit(127);
}

// Waits for the job groupe led by enfant to end; each time it stops, stops this tool's own
// job too and, once that is resumed, gives the terminal back to the command and resumes it.
// Returns the wait status of its end.
int suivre(pid_t enfant) {
    const pid_t nous = ::getpgrp();
    for (;;) {
        int etat = 0;
        if (::waitpid(enfant, &etat, WUNTRACED) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        donnerTerminal(nous);
        if (!WIFSTOPPED(etat)) {
            return etat;
        }
        // Stops make and every process of its job; the user's shell sees the job stop.
        (void)::kill(0, SIGTSTP);
        donnerTerminal(enfant);
        (void)::kill(-enfant, SIGCONT);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        (void)std::fputs("utilisation : avant-plan COMMANDE [ARGUMENTS...]\n", stderr);
        return 2;
    }
    char** commande = argv + 1;
    if (::isatty(0) == 0 || ::tcgetpgrp(0) != ::getpgrp()) {
        ::execvp(commande[0], commande);
        std::perror(commande[0]);
        return 127;
    }
    const pid_t enfant = ::fork();
    if (enfant < 0) {
        std::perror("fork");
        return 127;
    }
    if (enfant == 0) {
        lancer(commande);
    }
    // Both sides set the group, whichever runs first.
    (void)::setpgid(enfant, enfant);
    donnerTerminal(enfant);
    // This tool must stop on the SIGTSTP it sends its job, whatever it inherited.
    (void)std::signal(SIGTSTP, SIG_DFL);
    const int etat = suivre(enfant);
    if (etat < 0) {
        return 127;
    }
    if (WIFSIGNALED(etat)) {
        if (WTERMSIG(etat) == SIGINT) {
            const ssize_t ecrit = ::write(STDERR_FILENO, "\n", 1);
            (void)ecrit; // nothing to do about a terminal that is gone
        }
        return 128 + WTERMSIG(etat);
    }
    return WEXITSTATUS(etat);
}
