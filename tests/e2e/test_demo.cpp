// make run as a user meets it: the demo started by make from an interactive shell on a
// terminal is a proper job (Ctrl-Z stops it, fg resumes it, Ctrl-C ends it without a make
// error and leaves the prompt on a line of its own), and off a terminal it simply runs.
// The tests run the Makefile's demo target, what make run does once the program is built,
// on the program under test and a scratch folder.

#include "e2e/session_client.h"
#include "support/lanceur.h"
#include "support/proc.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string INVITE_SHELL = "invite-du-shell> ";

// The make command line of the demo in dossier, with the program under test, as typed into
// a shell, and as make's arguments.
std::string commandeDemo(const RepertoireTemporaire& dossier) {
    return "make -s -C " PANIER_SOURCES " demo DEMO_DOSSIER='" + dossier.chemin().string() +
           "' DEMO_PANIER=" PANIER_EXE " DEMO_AVANT_PLAN=" AVANT_PLAN_EXE;
}

std::vector<std::string> argumentsDemo(const RepertoireTemporaire& dossier) {
    return {"-s",
            "-C",
            PANIER_SOURCES,
            "demo",
            "DEMO_DOSSIER=" + dossier.chemin().string(),
            "DEMO_PANIER=" PANIER_EXE,
            "DEMO_AVANT_PLAN=" AVANT_PLAN_EXE};
}

// The settings of an outer make (its job server) must not reach the make under test.
const std::vector<std::string> SANS_MAKE = {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKE_TERMOUT",
                                            "MAKE_TERMERR"};

bool outilsPresents() {
    return std::system("command -v make >/dev/null 2>&1 && command -v bash >/dev/null 2>&1") == 0;
}

constexpr unsigned long long bit(int signal) {
    return 1ULL << (signal - 1);
}

TEST(Demo, SurUnTerminalCtrlZArreteFgReprendEtCtrlCTermineSansErreurDeMake) {
    if (!outilsPresents()) {
        GTEST_SKIP() << "make or bash is missing: the demo is not run from a shell";
    }
    RepertoireTemporaire dossier;
    dossier.ecrire("articles.txt", client::CATALOGUE);
    dossier.ecrire("client.txt", client::REGISTRE);
    // The user's interactive shell, with job control, on a terminal of its own.
    PanierLance shell(dossier, {.clavier = Lancement::Clavier::Terminal,
                                .programme = "bash",
                                .arguments = {"--norc", "--noprofile", "--noediting", "-i"},
                                .environnement = {"PS1=" + INVITE_SHELL, "HISTFILE=/dev/null"},
                                .sansVariables = SANS_MAKE,
                                .sortie = Lancement::Sortie::Terminal});
    ASSERT_TRUE(shell.pret());
    ASSERT_TRUE(shell.attendreEcran(INVITE_SHELL)) << shell.ecran();
    shell.taper(commandeDemo(dossier) + "\n");
    ASSERT_TRUE(shell.attendreEcran("Vous choisissez l'interface n°: ")) << shell.ecran();

    const std::vector<pid_t> programmes = processusDeSession(shell.pid(), PANIER_EXE);
    ASSERT_EQ(programmes.size(), 1U) << shell.ecran();
    const pid_t programme = programmes[0];
    // Started with the job-control signals at their default, as a shell starts a command.
    EXPECT_EQ(signauxIgnores(programme) & (bit(SIGTSTP) | bit(SIGTTIN) | bit(SIGTTOU)), 0ULL);

    // Ctrl-Z: the whole make job stops and the shell takes the terminal back.
    shell.taper("\x1a");
    ASSERT_TRUE(shell.attendreEcran(INVITE_SHELL, 2)) << shell.ecran();
    EXPECT_EQ(etatProcessus(programme), 'T');
    EXPECT_NE(shell.ecran().find("Stopped"), std::string::npos) << shell.ecran();

    // fg: the program has the terminal again and reads the next answer, not "fg".
    shell.taper("fg\n");
    ASSERT_TRUE(shell.attendreEcran(commandeDemo(dossier), 3)) << shell.ecran();
    shell.taper("2\n");
    // The terminal shows each newline as a carriage return and a line feed.
    ASSERT_TRUE(shell.attendreEcran("2\r\nVous avez choisi l'interface client.\r\n"
                                    "Veuillez saisir votre numéro de client : "))
        << shell.ecran();

    // Ctrl-C: the program ends, make says nothing and succeeds, and the prompt starts a line.
    shell.taper("\x03");
    ASSERT_TRUE(shell.attendreEcran("^C\r\n" + INVITE_SHELL)) << shell.ecran();
    shell.taper("echo statut=$?\n");
    ASSERT_TRUE(shell.attendreEcran("statut=0\r\n")) << shell.ecran();
    EXPECT_EQ(shell.ecran().find("make:"), std::string::npos) << shell.ecran();
    EXPECT_EQ(etatProcessus(programme), '?');

    shell.taper("exit\n");
    const Execution fin = shell.terminer();
    EXPECT_EQ(fin.signal, 0) << fin.statut;
}

TEST(Demo, SansTerminalLeProgrammeLitSonEntreeCommeAujourdhui) {
    if (!outilsPresents()) {
        GTEST_SKIP() << "make is missing: the demo is not run";
    }
    RepertoireTemporaire dossier;
    dossier.ecrire("articles.txt", client::CATALOGUE);
    dossier.ecrire("client.txt", client::REGISTRE);
    // Standard input a pipe, as in `printf '2\n1\n' | make run`.
    const Execution e = executerDans(dossier, {.entree = "2\n1\n",
                                               .clavier = Lancement::Clavier::Tube,
                                               .programme = "make",
                                               .arguments = argumentsDemo(dossier),
                                               .sansVariables = SANS_MAKE,
                                               .sortie = Lancement::Sortie::Fusionnee});
    // End of input is how a demo ends: not a failure for make.
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.sortie,
              client::DEBUT + client::INVITE_CLIENT + client::QUESTION_BUDGET + client::FIN_ENTREE);
}

} // namespace
