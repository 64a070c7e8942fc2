// Manager login, menu loop and quit sequence.

#include "e2e/resp_commun.h"

namespace {

using namespace resp;

// Data files in a spelling of their own: a session that writes them back shows in their
// layout, so an untouched file is visible byte for byte.
const std::map<std::string, std::string> brouillon = {
    {"articles.txt", "101 1.5 1.5 0.9\n102 6 6 2.4\n"},
    {"client.txt", "1 12.345 0\n7 0 2\n"},
    {"promotion.txt", "102 20\n"},
    {"mdp.txt", MDP + "\n"},
};

// One refused login: the password file it runs with and the bytes typed at the prompt.
struct CasRefus {
    const char* nom;
    std::string mdp;   // the password file
    // May hold several lines, of which the first is the password. The lines after it, such as 14,
    // would quit a session opened by mistake, which would then show as status 0 and rewritten
    // tables.
    std::string ligne; // what is typed after the interface choice
};

class ConnexionRefusee : public testing::TestWithParam<CasRefus> {};

// A wrong password ends the program at once with status 1: stdout stops at the refusal, and the
// single prompt on stderr shows that no second try is given.
TEST_P(ConnexionRefusee, FinitParLeBandeauSansMenuNiFichierEcrit) {
    std::map<std::string, std::string> fichiers = brouillon;
    fichiers["mdp.txt"] = GetParam().mdp;
    const Execution e = executer({.fichiers = fichiers, .entree = "1\n" + GetParam().ligne});
    EXPECT_EQ(e.sortie, CHOIX_INTERFACE + REFUS_MDP);
    EXPECT_EQ(e.erreurs, INVITE_MDP);
    EXPECT_EQ(e.statut, 1);
    // The tables start in a layout the saver does not produce, so even a save without any change
    // would fail this comparison.
    EXPECT_EQ(e.fichiers, fichiers);
}

// An empty line counts as the password, so the correct word on the next line comes too late. The
// NUL case passes its length, 9 bytes, because a string built from the bare literal would stop at
// the NUL and lose the rest.
INSTANTIATE_TEST_SUITE_P(
    Saisies, ConnexionRefusee,
    testing::Values(CasRefus{"AutreCasse", MDP, "Patron\n14\n"},
                    CasRefus{"EspaceFinal", MDP, "patron \n14\n"},
                    CasRefus{"LigneVide", MDP, "\npatron\n14\n"},
                    CasRefus{"OctetNulAvantLaSuite", MDP, std::string("patron\0x\n", 9)},
                    // A hand-edited file holding a 21-character word: typing it is still
                    // refused, the login holding 20 characters.
                    CasRefus{"PlusDeVingtCaracteres", "abcdefghijklmnopqrstu 0",
                             "abcdefghijklmnopqrstu\n"}),
    nomDuCas<CasRefus>);

TEST(Connexion, LigneDeMotDePasseVideEnFinDEntreeRefusee) {
    // The last line may lack its newline; an empty one is still a (wrong) password.
    const Execution e = executer({.fichiers = boutique(), .entree = "1\n\n"});
    EXPECT_EQ(e.sortie, CHOIX_INTERFACE + REFUS_MDP);
    EXPECT_EQ(e.statut, 1);
}

// Quitting saves the tables even when nothing was changed. The words after the 1 also show that
// the rest of the interface line is dropped and not read as the password.
TEST(Connexion, QuitterAussitotReecritLesTroisTablesCommeChargees) {
    const Execution e = executer({.fichiers = brouillon, .entree = "1 reste ignoré\npatron\n14\n"});
    EXPECT_EQ(e.sortie, session({}));
    EXPECT_EQ(e.erreurs, INVITE_MDP);
    EXPECT_EQ(e.statut, 0);
    // Amounts come back with two decimals, 12.345 as 12.35 and 0 as 0.00, and the articles get
    // their tabbed columns. The password file is not one of the three tables and keeps its bytes.
    EXPECT_EQ(e.fichiers, (std::map<std::string, std::string>{
                              {"articles.txt", "\t 101\t  1.50\t 1.50\t 0.90\n"
                                               "\t 102\t  6.00\t 6.00\t 2.40\n"},
                              {"client.txt", "1 12.35 0\n7 0.00 2\n"},
                              {"promotion.txt", "102\t20\n"},
                              {"mdp.txt", MDP + "\n"},
                          }));
}

// Twenty characters is the longest password the login takes. A shift of 26 goes once round the
// alphabet, so the stored word and the typed one are the same letters.
TEST(Connexion, MotDePasseDeVingtCaracteresOuvreLaSession) {
    const auto fichiers = boutiqueAvec({{"mdp.txt", "ABCDEFGHIJKLMNOPQRST 26"}});
    const Execution e = executer({.fichiers = fichiers, .entree = "1\nABCDEFGHIJKLMNOPQRST\n14\n"});
    EXPECT_EQ(e.sortie, session({}));
    EXPECT_EQ(e.statut, 0);
}

// The prompt comes before the missing file is reported, so even a correct password gets this
// message. It goes to stdout, and the file is not created.
TEST(Connexion, FichierDuMotDePasseAbsentSignaleApresLInvite) {
    const auto fichiers = boutiqueAvec({{"mdp.txt", "<absent>"}});
    const Execution e = executer({.fichiers = fichiers, .entree = "1\npatron\n14\n"});
    EXPECT_EQ(e.sortie, CHOIX_INTERFACE + "\t Problème ouverture fichier !\n");
    EXPECT_EQ(e.erreurs, INVITE_MDP);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, fichiers);
}

// Unlike an empty line, which is refused as a wrong password, no line at all gives the
// end-of-input message on stderr and no refusal on stdout.
TEST(Connexion, FinDEntreeAvantLeMotDePasseFinitAvecLeStatutUn) {
    const Execution e = executer({.fichiers = boutique(), .entree = "1\n"});
    EXPECT_EQ(e.sortie, CHOIX_INTERFACE);
    EXPECT_EQ(e.erreurs, INVITE_MDP + FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
}

TEST(Menu, RefusReaffichentToutLeMenuEtChoixZeroASonMessage) {
    const Execution e =
        executer({.fichiers = boutique(), .entree = CONNEXION + "15\n-1\nquit now\n0\n14\n"});
    // Three refusals for 15, -1 and "quit now": the two words on one line cost one refusal, not
    // two. 0 is answered apart, then the menu is shown again.
    EXPECT_EQ(e.sortie, CHOIX_INTERFACE + BIENVENUE + MENU_CHOIX + MENU_REFUS + MENU_REFUS +
                            MENU_REFUS + "Veuillez entrer un choix valide ! \n" + MENU_CHOIX +
                            AU_REVOIR);
    EXPECT_EQ(e.erreurs, INVITE_MDP);
    EXPECT_EQ(e.fichiers, boutique());
}

TEST(Menu, FinDEntreeDansLaSessionNEcritAucunFichier) {
    // The client added in memory is lost with the session.
    const Execution e = executer({.fichiers = brouillon, .entree = CONNEXION + "3\n42\n"});
    // The second menu shows that client 42 was accepted before the input ended.
    EXPECT_EQ(e.sortie, CHOIX_INTERFACE + BIENVENUE + MENU_CHOIX +
                            "Veuillez entrer le numéro du nouveau client : " + MENU_CHOIX);
    EXPECT_EQ(e.erreurs, INVITE_MDP + FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, brouillon);
}

TEST(Menu, FichiersDeDonneesAbsentsDonnentDesTablesVidesQuiPeuventGrandir) {
    const auto fichiers = boutiqueAvec(
        {{"articles.txt", "<absent>"}, {"client.txt", "<absent>"}, {"promotion.txt", "<absent>"}});
    const Execution e = executer({.fichiers = fichiers, .entree = CONNEXION + "3\n5\n14\n"});
    EXPECT_EQ(e.sortie, session({"Veuillez entrer le numéro du nouveau client : "}));
    EXPECT_EQ(e.erreurs, INVITE_MDP + "fopen: No such file or directory\n"
                                      "fopen: No such file or directory\n"
                                      "Problème ouverture fichier");
    // The quit creates the missing files: the tables left empty give empty files, and the new
    // client starts with an amount of 0.00 and a last field of 0.
    EXPECT_EQ(
        e.fichiers,
        boutiqueAvec({{"articles.txt", ""}, {"client.txt", "5 0.00 0\n"}, {"promotion.txt", ""}}));
}

// Deletes client 1, confirmed with 1, and expects the success message without any colour sequence
// around it.
TEST(Menu, NoColorRetireLesEchappements) {
    const Execution e = executer({.fichiers = boutique(),
                                  .entree = CONNEXION + "4\n1\n1\n14\n",
                                  .environnement = {"NO_COLOR=1"}});
    EXPECT_EQ(e.sortie, session({"Entrez le numéro du client : "
                                 "Êtes-vous sur de vouloir supprimer ce client ? ( Oui = 1 / "
                                 "Non = 0 ) : Le client 1 a été supprimé avec succès.\n"}));
}

} // namespace
