// Prompts are on view whatever standard output is: the program flushes it before every read
// of standard input that waits, and only then, so a scripted session read from a file keeps
// writing in large blocks.

#include "e2e/resp_commun.h"
#include "e2e/session_client.h"
#include "support/lanceur.h"

#include <string>

namespace {

// Typed on a terminal while standard output goes into a pipe, as in `panier | tee`: each
// answer is typed only once its prompt has come out of the pipe.
TEST(InvitesVisibles, ChaqueInviteSortDuTubeAvantQueLeProgrammeAttende) {
    const RepertoireTemporaire dossier;
    dossier.ecrire("articles.txt", client::CATALOGUE);
    dossier.ecrire("client.txt", client::REGISTRE);
    PanierLance terminal(
        dossier, {.clavier = Lancement::Clavier::Terminal, .sortie = Lancement::Sortie::Tube});
    ASSERT_TRUE(terminal.pret());
    const std::pair<std::string, std::string> echanges[] = {
        {"Vous choisissez l'interface n°: ", "2\n"},
        {client::INVITE_CLIENT, "1\n"},
        {client::QUESTION_BUDGET, "0\n"},
        {"(en litres) : ", "100\n"},
        {"(en kg) : ", "100\n"},
        {client::MENU, "9\n"},
        {client::QUESTION_DEDUCTION, "0\n"},
    };
    for (const auto& [invite, reponse] : echanges) {
        ASSERT_TRUE(terminal.attendreSortie(invite)) << terminal.sortie();
        terminal.taper(reponse);
    }
    const Execution fin = terminal.terminer();
    ASSERT_EQ(fin.signal, 0);
    EXPECT_EQ(fin.statut, 0);
    EXPECT_EQ(fin.sortie,
              client::DEBUT + client::REGLAGES + client::MENU + client::paiementPanierVide("5.00"));
}

// Bytes a scripted session writes for each write system call at least: standard output
// into a file goes out in blocks of the stream's buffer, 4 KiB at the very least.
constexpr std::size_t BLOC = 4096;

std::string repete(const std::string& texte, int fois) {
    std::string tout;
    for (int i = 0; i < fois; ++i) {
        tout += texte;
    }
    return tout;
}

struct CasScript {
    const char* nom;
    Lancement scenario;
};

void PrintTo(const CasScript& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class ScriptDepuisUnFichier : public testing::TestWithParam<CasScript> {};

// A few writes beside the blocks: the saved data files and the prompt on standard error.
TEST_P(ScriptDepuisUnFichier, EcritParBlocsSansVidageParInvite) {
    const Execution e = executer(GetParam().scenario);
    ASSERT_EQ(e.statut, 0);
    ASSERT_GE(e.ecritures, 0) << "no write count in /proc";
    EXPECT_LE(static_cast<std::size_t>(e.ecritures), e.sortie.size() / BLOC + 8)
        << e.sortie.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Bancs, ScriptDepuisUnFichier,
    testing::Values(CasScript{"ListesDuResponsable",
                              {.fichiers = resp::boutique(),
                               .entree = resp::CONNEXION + repete("7\n", 2000) + "14\n"}},
                    CasScript{"PanierDuClient",
                              {.fichiers = {{"articles.txt", client::CATALOGUE},
                                            {"client.txt", client::REGISTRE}},
                               .entree = "2\n1\n0\n1000\n1000\n" +
                                         repete("3\n10\n1\n1\n4\n10\n", 1000) + "9\n0\n"}}),
    nomDuCas<CasScript>);

} // namespace
