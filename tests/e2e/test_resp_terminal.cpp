// The manager's secrets on a real terminal: the login and the password change read without
// echo, the terminal restored on every way out, and Ctrl-Z handled as a careful password
// reader does.

#include "e2e/resp_commun.h"
#include "support/lanceur.h"

#include <csignal>
#include <string>

namespace {

using namespace resp;

const std::string MOT_DE_PASSE = "motcache"; // stored with a shift of 0

// panier on a terminal that is its standard input, output and error.
const Lancement SUR_TERMINAL = {.clavier = Lancement::Clavier::Terminal,
                                .sortie = Lancement::Sortie::Terminal};

class Terminal : public testing::Test {
  protected:
    Terminal() {
        for (const auto& [nom, contenu] : boutiqueAvec({{"mdp.txt", MOT_DE_PASSE + " 0"}})) {
            dossier_.ecrire(nom, contenu);
        }
    }

    // Starts panier, chooses the manager interface with a line typed ahead of the prompt,
    // and waits for the password prompt, at which echo must be off.
    void jusquALInvite() {
        ASSERT_TRUE(terminal_.pret());
        terminal_.taper("1\ntapé trop tôt\n");
        ASSERT_TRUE(terminal_.attendreEcran(INVITE_MDP)) << terminal_.ecran();
        EXPECT_FALSE(terminal_.echoActif());
    }

    // Types the password and quits the session at once; it must end with status 0.
    void connecterPuisQuitter() {
        terminal_.taper(MOT_DE_PASSE + "\n");
        ASSERT_TRUE(terminal_.attendreEcran("Vous choisissez: ")) << terminal_.ecran();
        EXPECT_TRUE(terminal_.echoActif());
        terminal_.taper("14\n");
        const Execution fin = terminal_.terminer();
        ASSERT_EQ(fin.signal, 0);
        EXPECT_EQ(fin.statut, 0);
        EXPECT_NE(terminal_.ecran().find("Au revoir !"), std::string::npos);
    }

    RepertoireTemporaire dossier_;
    PanierLance terminal_{dossier_, SUR_TERMINAL};
};

TEST_F(Terminal, MotDePasseSansEchoEtFrappeAnticipeeJetee) {
    jusquALInvite();
    connecterPuisQuitter();
    // The line typed before the prompt was not taken as the password; the newline of Enter
    // is echoed by the program, the password is not.
    EXPECT_NE(terminal_.ecran().find(INVITE_MDP + "\r\n+----"), std::string::npos);
    EXPECT_EQ(terminal_.ecran().find(MOT_DE_PASSE), std::string::npos);
}

TEST_F(Terminal, CtrlZRendLeTerminalEtLaRepriseRedemandeSansEcho) {
    jusquALInvite();
    // Typed once the program waits for the keyboard (a stop that comes earlier is tested
    // below).
    ASSERT_TRUE(terminal_.attendreSommeil());
    terminal_.taper("\x1a");
    ASSERT_TRUE(terminal_.attendreArret());
    EXPECT_TRUE(terminal_.echoActif());
    ::kill(terminal_.pid(), SIGCONT);
    ASSERT_TRUE(terminal_.attendreEcran(INVITE_MDP, 2)) << terminal_.ecran();
    EXPECT_FALSE(terminal_.echoActif());
    connecterPuisQuitter();
    EXPECT_EQ(terminal_.ecran().find(MOT_DE_PASSE), std::string::npos);
}

// A stop that comes while the prompt is still being written, echo already off: the program
// stops, and the resume shows the prompt again. The terminal's output is held by Ctrl-S
// while a first stop and resume makes the program write the prompt again, so that the
// second stop comes during that write.
TEST_F(Terminal, ArretPendantLEcritureDeLInviteRedemandeALaReprise) {
    jusquALInvite();
    ASSERT_TRUE(terminal_.attendreSommeil());
    terminal_.taper("\x1a");
    ASSERT_TRUE(terminal_.attendreArret());
    terminal_.taper("\x13"); // Ctrl-S
    ::kill(terminal_.pid(), SIGCONT);
    ASSERT_TRUE(terminal_.attendreSommeil()); // writing the prompt, echo off again
    EXPECT_FALSE(terminal_.echoActif());
    ::kill(terminal_.pid(), SIGTSTP);
    terminal_.taper("\x11"); // Ctrl-Q
    ASSERT_TRUE(terminal_.attendreArret()) << terminal_.ecran();
    EXPECT_TRUE(terminal_.echoActif());
    ::kill(terminal_.pid(), SIGCONT);
    ASSERT_TRUE(terminal_.attendreEcran(INVITE_MDP, 3)) << terminal_.ecran();
    EXPECT_FALSE(terminal_.echoActif());
    connecterPuisQuitter();
    EXPECT_EQ(terminal_.ecran().find(MOT_DE_PASSE), std::string::npos);
}

TEST_F(Terminal, NouveauMotDePasseEtSaConfirmationSansEcho) {
    jusquALInvite();
    terminal_.taper(MOT_DE_PASSE + "\n");
    ASSERT_TRUE(terminal_.attendreEcran("Vous choisissez: ")) << terminal_.ecran();
    terminal_.taper("13\n0\n");
    ASSERT_TRUE(terminal_.attendreEcran("SEULEMENT DES LETTRES\r\n\t")) << terminal_.ecran();
    EXPECT_FALSE(terminal_.echoActif());
    terminal_.taper("secretnouveau\n");
    ASSERT_TRUE(terminal_.attendreEcran("à nouveau le mot de passe.\r\n\t")) << terminal_.ecran();
    EXPECT_FALSE(terminal_.echoActif());
    terminal_.taper("secretnouveau\n");
    ASSERT_TRUE(terminal_.attendreEcran("nouveau décalage\r\n")) << terminal_.ecran();
    EXPECT_TRUE(terminal_.echoActif());
    terminal_.taper("2\n");
    ASSERT_TRUE(terminal_.attendreEcran("Vous choisissez: ", 2)) << terminal_.ecran();
    terminal_.taper("14\n");
    const Execution fin = terminal_.terminer();
    ASSERT_EQ(fin.signal, 0);
    EXPECT_EQ(fin.statut, 0);
    EXPECT_NE(terminal_.ecran().find("Mot de passe modifié avec succès!"), std::string::npos);
    EXPECT_EQ(terminal_.ecran().find("secretnouveau"), std::string::npos);
    // Each Enter typed without echo is shown as a new line.
    EXPECT_NE(terminal_.ecran().find("LETTRES\r\n\t\r\nVeuillez entrer à nouveau"),
              std::string::npos);
    EXPECT_EQ(dossier_.donnees().at("mdp.txt"), "ugetgvpqwxgcw 2");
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

TEST_P(Interruption, FinitParLeSignalAvecLEchoRetabli) {
    jusquALInvite();
    if (GetParam().touche.empty()) {
        ::kill(terminal_.pid(), GetParam().envoye);
    } else {
        terminal_.taper(GetParam().touche);
    }
    const Execution fin = terminal_.terminer();
    ASSERT_NE(fin.signal, 0) << fin.statut;
    EXPECT_EQ(fin.signal, GetParam().attendu);
    EXPECT_TRUE(terminal_.echoActif());
}

INSTANTIATE_TEST_SUITE_P(AlInvite, Interruption,
                         testing::Values(CasInterruption{"CtrlC", "\x03", 0, SIGINT},
                                         CasInterruption{"CtrlBarre", "\x1c", 0, SIGQUIT},
                                         CasInterruption{"Terminaison", "", SIGTERM, SIGTERM},
                                         CasInterruption{"Raccrochage", "", SIGHUP, SIGHUP}),
                         nomDuCas<CasInterruption>);

TEST_F(Terminal, FinDEntreeALInviteRendLEchoEtFinitParLeStatutUn) {
    jusquALInvite();
    terminal_.taper("\x04"); // Ctrl-D on an empty line: the end of input
    const Execution fin = terminal_.terminer();
    ASSERT_EQ(fin.signal, 0);
    EXPECT_EQ(fin.statut, 1);
    EXPECT_TRUE(terminal_.echoActif());
}

// A signal the program was started with ignored stays ignored at the password prompt.
TEST(TerminalSignauxIgnores, CtrlCIgnoreAuDepartLeResteALInvite) {
    RepertoireTemporaire dossier;
    for (const auto& [nom, contenu] : boutiqueAvec({{"mdp.txt", MOT_DE_PASSE + " 0"}})) {
        dossier.ecrire(nom, contenu);
    }
    struct sigaction ignore {};
    struct sigaction avant {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &avant);
    PanierLance terminal(dossier, SUR_TERMINAL); // inherits the ignored SIGINT
    ::sigaction(SIGINT, &avant, nullptr);
    ASSERT_TRUE(terminal.pret());
    terminal.taper("1\n");
    ASSERT_TRUE(terminal.attendreEcran(INVITE_MDP)) << terminal.ecran();
    terminal.taper("\x03");
    terminal.taper(MOT_DE_PASSE + "\n");
    ASSERT_TRUE(terminal.attendreEcran("Vous choisissez: ")) << terminal.ecran();
    terminal.taper("14\n");
    const Execution fin = terminal.terminer();
    ASSERT_EQ(fin.signal, 0);
    EXPECT_EQ(fin.statut, 0);
}

} // namespace
