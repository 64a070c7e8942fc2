// The password change from the manager menu, and the logins that follow it.

#include "e2e/resp_commun.h"

#include <string>

namespace {

using namespace resp;

// The answers run against habit: 0 goes on with the change and 1 leaves the menu. Any other answer
// is refused and asked again.
const std::string question =
    "\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n"
    "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n";
// Expected on stderr, once for each refused answer, while the question itself is on stdout and is
// not repeated.
const std::string valeurRefusee = "\033[31mERREUR : /!/ Entrez une valeur valide : /!/ \033[0m";
const std::string nouveau =
    "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES "
    "LETTRES\n\t";
const std::string confirmation = "Veuillez entrer à nouveau le mot de passe.\n\t";
const std::string decalage = "\t Veuillez entrer le nouveau décalage\n";
const std::string reussi = "\t\033[32mMot de passe modifié avec succès!\033[0m\n";
// The failure is split over two streams: this line is expected on stdout, and the reason below,
// when there is one, on stderr.
const std::string echec = "\t/!/ Erreur lors du changement de mot de passe. /!/\n";
const std::string differents = "\tLes mot de passe ne sont pas identiques !\n";

// The whole dialogue up to the shift, in the order the program asks. A first entry that is too
// long stops before the confirmation, so that case builds its own text.
const std::string changement = question + nouveau + confirmation + decalage;

class ChangementMdp : public testing::TestWithParam<CasSession> {};

// Each case gives only the replies typed once logged in and what they must produce; the shared
// helper runs the session and checks it.
TEST_P(ChangementMdp, Dialogue) {
    verifierSession(GetParam());
}

// Each letter moves forward by the shift and wraps after z: with 5, "nouveau" is stored as
// "stzajfz", v becoming a. A shift above 26 is stored as typed but acts modulo 26, so 30 turns
// "abc" into "efg". Entries are read as words here: blank lines are skipped, and "abc abc" on one
// line answers both prompts. A second entry that is too long is reported only as different. The
// NUL case needs its length, 19 bytes, and expects nothing on stderr, since its refusal does not
// come from the comparison.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, ChangementMdp,
    testing::Values(CasSession{.nom = "UnQuitteApresDesRefus",
                               .reponses = "13\n2\n-1\nnon\n1\n",
                               .sortie = session({question +
                                                  "\t Vous quittez le menu de modification du "
                                                  "mot de passe.\n"}),
                               .erreurs = valeurRefusee + valeurRefusee + valeurRefusee},
                    CasSession{.nom = "ChangeEtDecale",
                               .reponses = "13\n0\nnouveau\nnouveau\n5\n",
                               .sortie = session({changement + reussi}),
                               .apres = boutiqueAvec({{"mdp.txt", "stzajfz 5"}})},
                    CasSession{.nom = "VingtCaracteres",
                               .reponses = "13\n0\nabcdefghijklmnopqrst\nabcdefghijklmnopqrst\n0\n",
                               .sortie = session({changement + reussi}),
                               .apres = boutiqueAvec({{"mdp.txt", "abcdefghijklmnopqrst 0"}})},
                    CasSession{.nom = "VingtEtUnCaracteresSansAutreQuestion",
                               .reponses = "13\n0\nabcdefghijklmnopqrstu\n",
                               .sortie = session({question + nouveau +
                                                  "\t /!/ Mot de passe trop long /!/ \n"})},
                    CasSession{.nom = "DeuxMotsSurUneLigne",
                               .reponses = "13\n0\nabc abc\n2\n",
                               .sortie = session({changement + reussi}),
                               .apres = boutiqueAvec({{"mdp.txt", "cde 2"}})},
                    CasSession{.nom = "LignesVidesEtDecalagesRefuses",
                               .reponses = "13\n0\n\n\nabc\n\nabc\n-2\nx\n30\n",
                               .sortie = session({changement +
                                                  "\t Veuillez entrer un nombre valide : "
                                                  "\t Veuillez entrer un nombre valide : " +
                                                  reussi}),
                               .apres = boutiqueAvec({{"mdp.txt", "efg 30"}})},
                    // The entries are compared only once the shift has been given.
                    CasSession{.nom = "EntreesDifferentes",
                               .reponses = "13\n0\nabc\nabd\n3\n",
                               .sortie = session({changement + echec}),
                               .erreurs = differents},
                    CasSession{.nom = "SecondeEntreeLongue",
                               .reponses = "13\n0\nabc\nabcabcabcabcabcabcabcabc\n3\n",
                               .sortie = session({changement + echec}),
                               .erreurs = differents},
                    // Cut at its NUL byte, the word could not be typed at the login.
                    CasSession{.nom = "OctetNulRefuse",
                               .reponses = std::string("13\n0\nab\0cd\nab\0zz\n0\n", 19),
                               .sortie = session({changement + echec})}),
    nomDuCas<CasSession>);

// The four runs share one folder, so each later login reads the password file left by the first
// run.
TEST(ChangementMdp, ConnexionSuivanteNePrendQueLeNouveauMotDePasse) {
    const RepertoireTemporaire dossier;
    for (const auto& [nom, contenu] : boutique()) {
        dossier.ecrire(nom, contenu);
    }
    const Execution change =
        executerDans(dossier, {.entree = CONNEXION + "13\n0\nNouveau\nNouveau\n7\n14\n"});
    // The logins below mean nothing unless the change was made, hence the fatal assertions.
    ASSERT_EQ(change.statut, 0);
    // Capitals stay capitals under the shift: with 7, N becomes U, and u wraps round to b.
    ASSERT_EQ(change.fichiers.at("mdp.txt"), "Uvbclhb 7");

    const Execution ancien = executerDans(dossier, {.entree = "1\npatron\n"});
    EXPECT_EQ(ancien.sortie, CHOIX_INTERFACE + REFUS_MDP);
    // The same word without its capital is refused, so the case of the letters counts after a
    // change too.
    const Execution casse = executerDans(dossier, {.entree = "1\nnouveau\n"});
    EXPECT_EQ(casse.sortie, CHOIX_INTERFACE + REFUS_MDP);
    const Execution nouvelle = executerDans(dossier, {.entree = "1\nNouveau\n14\n"});
    EXPECT_EQ(nouvelle.sortie, session({}));
}

// The input ends at the menu after the change, without the 14 that saves the tables. The new
// password is on disk all the same, "abc" moved by 1 to "bcd", because it is written during the
// change and does not wait for the quit.
TEST(ChangementMdp, ResteChangeQuandLEntreeFinitPlusTard) {
    const Execution e =
        executer({.fichiers = boutique(), .entree = CONNEXION + "13\n0\nabc\nabc\n1\n"});
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.erreurs, INVITE_MDP + FIN_ENTREE);
    EXPECT_EQ(e.fichiers, boutiqueAvec({{"mdp.txt", "bcd 1"}}));
}

} // namespace
