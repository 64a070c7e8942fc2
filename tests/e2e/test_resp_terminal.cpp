// The manager's secrets on a real terminal: the login and the password change (--init's
// too) read without echo, the terminal restored on every way out, and Ctrl-Z handled as a
// careful password reader does.

#include "e2e/resp_commun.h"
#include "support/lanceur.h"
#include "support/proc.h"

#include <csignal>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// A new password typed on the terminal is one line of one word, at --init as at choice 13:
// blank lines are skipped, the white space around the word dropped, and a line of more words
// refused and read again without echo, none of its words left for the next prompt.
struct CasSecretEnLigne {
    const char* nom;
    Lancement lancement;
    // What the screen shows and what is then typed, in turn, up to the new password's prompt.
    std::vector<std::pair<std::string, std::string>> avant;
    std::string apresDecalage; // typed after the shift, on the same write
    std::string reussite;      // on the screen once the password is saved
};

void PrintTo(const CasSecretEnLigne& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class SecretEnLigne : public testing::TestWithParam<CasSecretEnLigne> {};

TEST_P(SecretEnLigne, UnMotParLigneLesLignesDePlusieursMotsRedemandees) {
    const CasSecretEnLigne& cas = GetParam();
    RepertoireTemporaire dossier;
    PanierLance terminal(dossier, cas.lancement);
    ASSERT_TRUE(terminal.pret());
    for (const auto& [attendu, tape] : cas.avant) {
        ASSERT_TRUE(terminal.attendreEcran(attendu)) << terminal.ecran();
        terminal.taper(tape);
    }
    const std::string refus = "Veuillez recommencer la saisie : ";
    ASSERT_TRUE(terminal.attendreEcran("SEULEMENT DES LETTRES\r\n\t")) << terminal.ecran();
    terminal.taper("\n \t\nsesame ouvre\ttoi\n");
    ASSERT_TRUE(terminal.attendreEcran(refus)) << terminal.ecran();
    EXPECT_FALSE(terminal.echoActif());
    terminal.taper("  secret \t\n");
    ASSERT_TRUE(terminal.attendreEcran("à nouveau le mot de passe.\r\n\t")) << terminal.ecran();
    EXPECT_FALSE(terminal.echoActif());
    terminal.taper("secret de trop\n");
    ASSERT_TRUE(terminal.attendreEcran(refus, 2)) << terminal.ecran();
    EXPECT_FALSE(terminal.echoActif());
    // \v and \f before the word; a carriage return (typed literally after Ctrl-V) after it.
    terminal.taper("\v\fsecret\x16\r \n");
    ASSERT_TRUE(terminal.attendreEcran("décalage\r\n")) << terminal.ecran();
    EXPECT_TRUE(terminal.echoActif());
    terminal.taper("5\n" + cas.apresDecalage);
    const Execution fin = terminal.terminer();
    ASSERT_EQ(fin.signal, 0) << terminal.ecran();
    EXPECT_EQ(fin.statut, 0) << terminal.ecran();
    // Blank lines show nothing; the Enter of each other line is shown as a new line.
    EXPECT_NE(terminal.ecran().find("SEULEMENT DES LETTRES\r\n\t\r\n" + refus +
                                    "\r\nVeuillez entrer à nouveau le mot de passe.\r\n\t\r\n" +
                                    refus + "\r\n\t Veuillez entrer le nouveau décalage\r\n5\r\n"),
              std::string::npos)
        << terminal.ecran();
    EXPECT_NE(terminal.ecran().find(cas.reussite), std::string::npos) << terminal.ecran();
    EXPECT_EQ(terminal.ecran().find("nombre valide"), std::string::npos) << terminal.ecran();
    for (const char* tape : {"sesame", "ouvre", "secret"}) {
        EXPECT_EQ(terminal.ecran().find(tape), std::string::npos) << tape;
    }
    EXPECT_EQ(dossier.donnees().at("mdp.txt"), "xjhwjy 5");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, SecretEnLigne,
    testing::Values(CasSecretEnLigne{"Init",
                                     {.clavier = Lancement::Clavier::Terminal,
                                      .arguments = {"--init"},
                                      .sortie = Lancement::Sortie::Terminal},
                                     {},
                                     "",
                                     "La boutique est prête"},
                    CasSecretEnLigne{
                        "ChangementDuMotDePasse",
                        {.fichiers = boutiqueAvec({{"mdp.txt", MOT_DE_PASSE + " 0"}}),
                         .entree = "1\n",
                         .clavier = Lancement::Clavier::Terminal,
                         .sortie = Lancement::Sortie::Terminal},
                        {{INVITE_MDP, MOT_DE_PASSE + "\n"}, {"Vous choisissez: ", "13\n0\n"}},
                        "14\n",
                        "Mot de passe modifié avec succès!"}),
    nomDuCas<CasSecretEnLigne>);

// On the terminal the 20-character limit counts the word, not the white space around it.
TEST(TerminalLongueur, LaLimiteCompteLeMotSansLesBlancsAutour) {
    RepertoireTemporaire dossier;
    PanierLance init(dossier, {.clavier = Lancement::Clavier::Terminal,
                               .arguments = {"--init"},
                               .sortie = Lancement::Sortie::Terminal});
    ASSERT_TRUE(init.pret());
    ASSERT_TRUE(init.attendreEcran("SEULEMENT DES LETTRES\r\n\t")) << init.ecran();
    init.taper("  " + std::string(21, 'a') + " \n");
    const Execution trop = init.terminer();
    EXPECT_EQ(trop.statut, 1);
    EXPECT_NE(init.ecran().find("LETTRES\r\n\t\r\n\t /!/ Mot de passe trop long /!/ \r\n"),
              std::string::npos)
        << init.ecran();

    PanierLance seconde(dossier, {.clavier = Lancement::Clavier::Terminal,
                                  .arguments = {"--init"},
                                  .sortie = Lancement::Sortie::Terminal});
    ASSERT_TRUE(seconde.attendreEcran("SEULEMENT DES LETTRES\r\n\t")) << seconde.ecran();
    const std::string vingt(20, 'a');
    seconde.taper("\t" + vingt + "  \n");
    ASSERT_TRUE(seconde.attendreEcran("à nouveau le mot de passe.\r\n\t")) << seconde.ecran();
    seconde.taper(vingt + "\n");
    ASSERT_TRUE(seconde.attendreEcran("décalage\r\n")) << seconde.ecran();
    seconde.taper("0\n");
    const Execution fin = seconde.terminer();
    EXPECT_EQ(fin.statut, 0) << seconde.ecran();
    EXPECT_EQ(dossier.donnees().at("mdp.txt"), vingt + " 0");
}

// The no-echo prompts: the login's, and the new password's of choice 13.
enum class InviteSansEcho { Connexion, NouveauMotDePasse };

struct CasInterruption {
    const char* nom;
    std::string touche; // typed at the prompt, or empty
    int envoye;         // sent with kill, or 0
    int attendu;        // the signal that must end the program
};

void PrintTo(const CasInterruption& cas, std::ostream* flux) {
    *flux << cas.nom;
}

const char* nomDe(InviteSansEcho invite) {
    return invite == InviteSansEcho::Connexion ? "Connexion" : "NouveauMotDePasse";
}

void PrintTo(InviteSansEcho invite, std::ostream* flux) {
    *flux << nomDe(invite);
}

using ParametresInterruption = std::tuple<InviteSansEcho, CasInterruption>;

std::string nomDInterruption(const testing::TestParamInfo<ParametresInterruption>& instance) {
    const auto& [invite, cas] = instance.param;
    return std::string(nomDe(invite)) + "_" + cas.nom;
}

class Interruption : public Terminal, public testing::WithParamInterface<ParametresInterruption> {};

TEST_P(Interruption, FinitParLeSignalAvecLEchoRetabli) {
    const auto& [invite, cas] = GetParam();
    jusquALInvite();
    if (invite == InviteSansEcho::NouveauMotDePasse) {
        terminal_.taper(MOT_DE_PASSE + "\n");
        ASSERT_TRUE(terminal_.attendreEcran("Vous choisissez: ")) << terminal_.ecran();
        terminal_.taper("13\n0\n");
        ASSERT_TRUE(terminal_.attendreEcran("SEULEMENT DES LETTRES\r\n\t")) << terminal_.ecran();
        EXPECT_FALSE(terminal_.echoActif());
    }
    // The signals the program ignores stay ignored at the prompt.
    for (const int ignore : {SIGPIPE, SIGXFSZ}) {
        EXPECT_NE(signauxIgnores(terminal_.pid()) & (1ULL << (ignore - 1)), 0ULL) << ignore;
    }
    if (cas.touche.empty()) {
        ::kill(terminal_.pid(), cas.envoye);
    } else {
        terminal_.taper(cas.touche);
    }
    const Execution fin = terminal_.terminer();
    ASSERT_NE(fin.signal, 0) << fin.statut;
    EXPECT_EQ(fin.signal, cas.attendu);
    EXPECT_TRUE(terminal_.echoActif());
}

INSTANTIATE_TEST_SUITE_P(
    AlInvite, Interruption,
    testing::Combine(testing::Values(InviteSansEcho::Connexion, InviteSansEcho::NouveauMotDePasse),
                     testing::Values(CasInterruption{"CtrlC", "\x03", 0, SIGINT},
                                     CasInterruption{"CtrlBarre", "\x1c", 0, SIGQUIT},
                                     CasInterruption{"SIGHUP", "", SIGHUP, SIGHUP},
                                     CasInterruption{"SIGINT", "", SIGINT, SIGINT},
                                     CasInterruption{"SIGQUIT", "", SIGQUIT, SIGQUIT},
                                     CasInterruption{"SIGTERM", "", SIGTERM, SIGTERM},
                                     CasInterruption{"SIGALRM", "", SIGALRM, SIGALRM},
                                     CasInterruption{"SIGUSR1", "", SIGUSR1, SIGUSR1},
                                     CasInterruption{"SIGUSR2", "", SIGUSR2, SIGUSR2},
                                     CasInterruption{"SIGVTALRM", "", SIGVTALRM, SIGVTALRM},
                                     CasInterruption{"SIGPROF", "", SIGPROF, SIGPROF},
                                     CasInterruption{"SIGXCPU", "", SIGXCPU, SIGXCPU},
                                     CasInterruption{"SIGPWR", "", SIGPWR, SIGPWR})),
    nomDInterruption);

// Ctrl-Z at the password prompt, the terminal back with the shell, then `kill %1` (SIGTERM,
// then SIGCONT, to the job): the program, resumed in the background, gives the terminal back
// and ends by SIGTERM. Were the terminal's settings made there with SIGTTOU let in, it would
// stop again instead.
TEST(TerminalArrierePlan, CtrlZPuisKillFinitParLeSignalAvecLEchoRetabli) {
    RepertoireTemporaire dossier;
    PanierLance terminal(dossier, {.fichiers = boutiqueAvec({{"mdp.txt", MOT_DE_PASSE + " 0"}}),
                                   .entree = "1\n",
                                   .clavier = Lancement::Clavier::Terminal,
                                   .reprendreTerminal = true,
                                   .sortie = Lancement::Sortie::Terminal});
    ASSERT_TRUE(terminal.pret());
    ASSERT_TRUE(terminal.attendreEcran(INVITE_MDP)) << terminal.ecran();
    ASSERT_TRUE(terminal.attendreSommeil());
    terminal.taper("\x1a");
    ASSERT_TRUE(terminal.attendreArret());
    EXPECT_TRUE(terminal.echoActif());
    ::kill(-terminal.pid(), SIGTERM);
    ::kill(-terminal.pid(), SIGCONT);
    ASSERT_TRUE(terminal.attendreFin()) << "stopped again: the restoring let SIGTTOU through";
    const Execution fin = terminal.terminer();
    EXPECT_EQ(fin.signal, SIGTERM);
    EXPECT_TRUE(terminal.echoActif());
}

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
