// The manager login on a real terminal: a pseudo-terminal opened here becomes the program's
// controlling terminal and its standard input, output and error. Every read is bounded, so
// the test cannot hang.

#include "e2e/resp_commun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace resp;
using Horloge = std::chrono::steady_clock;

constexpr auto DELAI = std::chrono::seconds(10);
const std::string MOT_DE_PASSE = "motcache"; // stored with a shift of 0

// panier running on the slave side of a pseudo-terminal. The test keeps a descriptor of the
// slave too, so that the terminal's settings can still be read once the program is gone.
class SurTerminal {
  public:
    explicit SurTerminal(const RepertoireTemporaire& dossier) {
        maitre_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (maitre_ < 0 || ::grantpt(maitre_) != 0 || ::unlockpt(maitre_) != 0) {
            return;
        }
        const std::string nom = ::ptsname(maitre_);
        esclave_ = ::open(nom.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (esclave_ < 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            demarrer(nom, dossier);
        }
    }

    ~SurTerminal() {
        if (pid_ > 0 && !termine_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {maitre_, esclave_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    SurTerminal(const SurTerminal&) = delete;
    SurTerminal& operator=(const SurTerminal&) = delete;

    [[nodiscard]] bool pret() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::string& ecran() const { return ecran_; }

    // Types texte on the keyboard.
    void taper(const std::string& texte) const {
        ASSERT_EQ(::write(maitre_, texte.data(), texte.size()), static_cast<ssize_t>(texte.size()));
    }

    // Reads the screen until it shows attendu; false after DELAI.
    [[nodiscard]] bool attendreTexte(const std::string& attendu) {
        const auto limite = Horloge::now() + DELAI;
        while (ecran_.find(attendu) == std::string::npos) {
            if (Horloge::now() > limite) {
                return false;
            }
            lireEcran(50);
        }
        return true;
    }

    // Waits for the program to end and returns its wait status; kills it after DELAI and
    // returns -1.
    [[nodiscard]] int attendreFin() {
        const auto limite = Horloge::now() + DELAI;
        for (;;) {
            int etat = 0;
            if (::waitpid(pid_, &etat, WNOHANG) == pid_) {
                termine_ = true;
                return etat;
            }
            if (Horloge::now() > limite) {
                return -1;
            }
            lireEcran(20);
        }
    }

    [[nodiscard]] bool echoActif() const {
        termios reglages{};
        EXPECT_EQ(::tcgetattr(esclave_, &reglages), 0);
        return (reglages.c_lflag & tcflag_t{ECHO}) != 0;
    }

  private:
    // In the child: a new session whose controlling terminal is the slave, which also becomes
    // the three standard streams; then panier in the scratch directory.
    [[noreturn]] static void demarrer(const std::string& nom, const RepertoireTemporaire& dossier) {
        const rlimit sansCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &sansCore);
        if (::setsid() < 0) {
            ::_exit(127);
        }
        const int terminal = ::open(nom.c_str(), O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0 || ::dup2(terminal, 0) < 0 ||
            ::dup2(terminal, 1) < 0 || ::dup2(terminal, 2) < 0 ||
            ::chdir(dossier.chemin().c_str()) != 0) {
            ::_exit(127);
        }
        if (terminal > 2) {
            ::close(terminal);
        }
        ::unsetenv("NO_COLOR");
        ::alarm(20);
        ::execl(PANIER_EXE, "panier", static_cast<char*>(nullptr));
        ::_exit(127);
    }

    void lireEcran(int millisecondes) {
        pollfd attente{maitre_, POLLIN, 0};
        if (::poll(&attente, 1, millisecondes) <= 0 || (attente.revents & POLLIN) == 0) {
            return;
        }
        char morceau[1024];
        const ssize_t lu = ::read(maitre_, morceau, sizeof morceau);
        if (lu > 0) {
            ecran_.append(morceau, static_cast<std::size_t>(lu));
        }
    }

    int maitre_ = -1;
    int esclave_ = -1;
    pid_t pid_ = -1;
    bool termine_ = false;
    std::string ecran_;
};

class Terminal : public testing::Test {
  protected:
    Terminal() {
        for (const auto& [nom, contenu] : boutiqueAvec({{"mdp.txt", MOT_DE_PASSE + " 0"}})) {
            dossier_.ecrire(nom, contenu);
        }
    }

    // Starts panier, chooses the manager interface and waits for the password prompt, at
    // which echo must be off.
    void jusquALInvite() {
        ASSERT_TRUE(terminal_.pret());
        terminal_.taper("1\n");
        ASSERT_TRUE(terminal_.attendreTexte(INVITE_MDP)) << terminal_.ecran();
        EXPECT_FALSE(terminal_.echoActif());
    }

    RepertoireTemporaire dossier_;
    SurTerminal terminal_{dossier_};
};

TEST_F(Terminal, PasswordIsNotEchoedAndEchoComesBack) {
    jusquALInvite();
    terminal_.taper(MOT_DE_PASSE + "\n");
    ASSERT_TRUE(terminal_.attendreTexte("Vous choisissez: ")) << terminal_.ecran();
    EXPECT_TRUE(terminal_.echoActif());
    // The newline of Enter is echoed by the program, the password is not.
    EXPECT_NE(terminal_.ecran().find(INVITE_MDP + "\r\n+----"), std::string::npos);
    EXPECT_EQ(terminal_.ecran().find(MOT_DE_PASSE), std::string::npos);

    terminal_.taper("14\n");
    const int etat = terminal_.attendreFin();
    ASSERT_TRUE(WIFEXITED(etat)) << etat;
    EXPECT_EQ(WEXITSTATUS(etat), 0);
    EXPECT_NE(terminal_.ecran().find("Au revoir !"), std::string::npos);
}

struct CasInterruption {
    const char* nom;
    std::string touche; // typed at the prompt, or empty
    int envoye;         // sent with kill, or 0
    int attendu;        // the signal that must end the program
};

void PrintTo(const CasInterruption& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class Interruption : public Terminal, public testing::WithParamInterface<CasInterruption> {};

TEST_P(Interruption, EndsByTheSignalWithEchoRestored) {
    jusquALInvite();
    if (GetParam().touche.empty()) {
        ::kill(terminal_.pid(), GetParam().envoye);
    } else {
        terminal_.taper(GetParam().touche);
    }
    const int etat = terminal_.attendreFin();
    ASSERT_TRUE(WIFSIGNALED(etat)) << etat;
    EXPECT_EQ(WTERMSIG(etat), GetParam().attendu);
    EXPECT_TRUE(terminal_.echoActif());
}

INSTANTIATE_TEST_SUITE_P(AlInvite, Interruption,
                         testing::Values(CasInterruption{"CtrlC", "\x03", 0, SIGINT},
                                         CasInterruption{"CtrlBarre", "\x1c", 0, SIGQUIT},
                                         CasInterruption{"Terminaison", "", SIGTERM, SIGTERM},
                                         CasInterruption{"Raccrochage", "", SIGHUP, SIGHUP}),
                         nomDuCas<CasInterruption>);

} // namespace
