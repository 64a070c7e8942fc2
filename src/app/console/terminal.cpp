#include "console/terminal.h"

#include "console/balayage.h"
#include "console/entree.h"
#include "console/sortie.h"
#include "systeme/fichiers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals caught while a secret is typed without echo: the last, SIGTSTP, stops the
// program; the others end it by default, and end it here too once the terminal is given
// back. Those a fault raises (SIGSEGV...) keep their default; SIGPIPE and SIGXFSZ, which the
// program ignores, stay ignored.
constexpr int SIGNAUX[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                           SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGTSTP};
constexpr std::size_t NB_SIGNAUX = std::size(SIGNAUX);

// What the handlers block while they set the terminal: every caught signal, so that one
// restoring is not overtaken by another, and the job-control signals of the terminal, so
// that it is not stopped half-way (SIGTTOU would stop a background process at tcsetattr,
// as after Ctrl-Z and `kill %1`, which sends SIGTERM then SIGCONT).
sigset_t masqueDesGestionnaires() {
    sigset_t masque{};
    sigemptyset(&masque);
    for (const int numero : SIGNAUX) {
        sigaddset(&masque, numero);
    }
    sigaddset(&masque, SIGTTIN);
    sigaddset(&masque, SIGTTOU);
    return masque;
}

// Turns the echo of the terminal on standard input on or off, the only setting the
// no-echo read changes; async-signal-safe.
void reglerEcho(bool actif, int quand) {
    termios reglages{};
    if (::tcgetattr(STDIN_FILENO, &reglages) == 0) {
        reglages.c_lflag =
            actif ? reglages.c_lflag | tcflag_t{ECHO} : reglages.c_lflag & ~tcflag_t{ECHO};
        (void)::tcsetattr(STDIN_FILENO, quand, &reglages);
    }
}

// Sets numero back to its default action, *avant (if given) keeping what was there.
void parDefaut(int numero, struct sigaction* avant) {
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    ::sigaction(numero, &defaut, avant);
}

// Handler for the terminating signals during the read: echo back on, then the signal ends the
// process with its default action. Uses async-signal-safe calls only and needs no saved state.
void retablirEchoEtTerminer(int numero) {
    reglerEcho(true, TCSANOW);
    parDefaut(numero, nullptr);
    // Delivered once this handler returns and the signal is unblocked.
    (void)::raise(numero);
}

// Handler for SIGTSTP (Ctrl-Z), run only in the wait for the keyboard: echo back on, the
// process stops by the signal's default action, here; on resume (SIGCONT) the handler is put
// back, echo goes off again, and the wait ends: the reader prints its prompt again. A
// terminating signal that came during the stop ends the program on resume, echo on; resumed
// in the background, the program stops again when it sets the terminal, as any job does.
void suspendre(int numero) {
    const int erreur = errno;
    reglerEcho(true, TCSANOW);
    struct sigaction moi {};
    parDefaut(numero, &moi);
    (void)::raise(numero); // pending: the signal is blocked while its handler runs
    // What the handler's entry blocked; the process stops here.
    const sigset_t bloques = masqueDesGestionnaires();
    ::sigprocmask(SIG_UNBLOCK, &bloques, nullptr);
    ::sigaction(numero, &moi, nullptr);
    reglerEcho(false, TCSAFLUSH);
    errno = erreur;
}

// Echo of the terminal on standard input off for the guard's lifetime, the terminating
// signals and SIGTSTP caught meanwhile to restore it, SIGTSTP blocked but in the wait for the
// keyboard. The signal keys (Ctrl-C, Ctrl-\, Ctrl-Z) keep working. Nothing when echo is off.
class EchoCoupe {
  public:
    EchoCoupe() {
        lu_ = ::tcgetattr(STDIN_FILENO, &avant_) == 0;
        if (!lu_ || (avant_.c_lflag & tcflag_t{ECHO}) == 0) {
            return;
        }
        // Blocked before its handler is in place: a stop from now on is held for the wait.
        sigset_t stop{};
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        ::sigprocmask(SIG_BLOCK, &stop, &masqueAvant_);
        for (std::size_t i = 0; i < NB_SIGNAUX; ++i) {
            struct sigaction action {};
            action.sa_handler = SIGNAUX[i] == SIGTSTP ? suspendre : retablirEchoEtTerminer;
            action.sa_mask = masqueDesGestionnaires();
            // A signal the program was told to ignore stays ignored.
            ::sigaction(SIGNAUX[i], nullptr, &precedents_[i]);
            if (precedents_[i].sa_handler != SIG_IGN) {
                ::sigaction(SIGNAUX[i], &action, nullptr);
            }
        }
        termios sansEcho = avant_;
        sansEcho.c_lflag &= ~tcflag_t{ECHO};
        // Like the platform's password read, drops what was typed (and shown) beforehand.
        coupe_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sansEcho) == 0;
        if (!coupe_) {
            retablirSignaux();
            ::sigprocmask(SIG_SETMASK, &masqueAvant_, nullptr);
        }
    }

    ~EchoCoupe() {
        if (coupe_) {
            // No handler may run between the two steps: one would turn echo off again.
            sigset_t tous{};
            sigfillset(&tous);
            ::sigprocmask(SIG_BLOCK, &tous, nullptr);
            retablirSignaux();
            ::tcsetattr(STDIN_FILENO, TCSANOW, &avant_);
            // A stop held back meanwhile now takes its own default action, echo on.
            ::sigprocmask(SIG_SETMASK, &masqueAvant_, nullptr);
        }
    }

    EchoCoupe(const EchoCoupe&) = delete;
    EchoCoupe& operator=(const EchoCoupe&) = delete;

    // True when the terminal does not echo the newline of Enter by itself.
    [[nodiscard]] bool faireRetourLigne() const {
        return lu_ && (avant_.c_lflag & tcflag_t{ECHONL}) == 0;
    }

  private:
    void retablirSignaux() {
        for (std::size_t i = 0; i < NB_SIGNAUX; ++i) {
            ::sigaction(SIGNAUX[i], &precedents_[i], nullptr);
        }
    }

    termios avant_{};
    sigset_t masqueAvant_{}; // the signal mask before SIGTSTP was blocked
    struct sigaction precedents_[NB_SIGNAUX] {};
    bool lu_ = false;
    bool coupe_ = false;
};

// Writes texte to the controlling terminal, or to standard error when there is none.
void ecrireTerminal(const char* texte) {
    const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        signaler("%s", texte);
        return;
    }
    (void)ecrireTout(fd, texte, std::strlen(texte));
    ::close(fd);
}

// Shows a prompt of the no-echo read: on the terminal for the login's line (what standard
// output holds first), on standard output for a word.
void montrerInvite(const char* invite, FormeSecret forme) {
    if (forme == FormeSecret::Ligne) {
        (void)viderSortie();
        ecrireTerminal(invite);
    } else {
        afficher("%s", invite);
    }
}

// What a line typed as a secret word holds.
enum class Mots { Aucun, Un, Plusieurs };

// The words of ligne (separated by white space): none, one (then in *mot, without the white
// space around it) or more.
Mots motDeLaLigne(const std::string& ligne, std::string* mot) {
    const auto blanc = [](char c) { return estBlanc(static_cast<unsigned char>(c)); };
    const auto debut = std::find_if_not(ligne.begin(), ligne.end(), blanc);
    const auto fin = std::find_if(debut, ligne.end(), blanc);
    if (debut == fin) {
        return Mots::Aucun;
    }
    if (std::find_if_not(fin, ligne.end(), blanc) != ligne.end()) {
        return Mots::Plusieurs;
    }
    mot->assign(debut, fin);
    return Mots::Un;
}

} // namespace

std::string saisirSecret(const char* invite, FormeSecret forme) {
    if (::isatty(STDIN_FILENO) == 0) {
        if (forme == FormeSecret::Ligne) {
            signaler("%s", invite);
            return saisirLigne();
        }
        afficher("%s", invite);
        return saisirMot();
    }
    const EchoCoupe echoCoupe;
    // What the terminal held is gone with echo off; the rest of a line a previous read left
    // (shown as it was typed) goes too, so that only what is typed at this prompt is read.
    jeterEntreeEnAttente();
    const char* aMontrer = invite; // the prompt, or the refusal that renews it
    montrerInvite(aMontrer, forme);
    std::string ligne;
    for (;;) {
        const unsigned long lectures = lecturesEntreeStandard();
        const Secret lu = saisirInterruptible(&ligne);
        if (lu != Secret::Lu) {
            effacerSecret(ligne.data(), ligne.size());
            if (lu == Secret::Fin) {
                throw FinEntree{};
            }
            // Stopped and resumed: echo is off again; the prompt comes again.
            montrerInvite(aMontrer, forme);
            continue;
        }
        // Enter was typed at this prompt when the keyboard was read (a line, always).
        const bool retourLigne =
            echoCoupe.faireRetourLigne() &&
            (forme == FormeSecret::Ligne || lecturesEntreeStandard() != lectures);
        if (forme == FormeSecret::Ligne) {
            if (retourLigne) {
                ecrireTerminal("\n");
            }
            return ligne;
        }
        std::string mot;
        const Mots mots = motDeLaLigne(ligne, &mot);
        effacerSecret(ligne.data(), ligne.size());
        if (mots == Mots::Aucun) {
            continue; // a blank line: nothing shown, the wait goes on
        }
        if (retourLigne) {
            ecrireTerminal("\n");
        }
        if (mots == Mots::Un) {
            return mot;
        }
        aMontrer = "Veuillez recommencer la saisie : ";
        montrerInvite(aMontrer, forme);
    }
}

void effacerSecret(char* texte, std::size_t taille) {
    volatile char* octet = texte;
    for (std::size_t i = 0; i < taille; ++i) {
        octet[i] = '\0';
    }
}
