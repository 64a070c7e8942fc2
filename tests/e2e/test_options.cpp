// The command-line options: --help and --version answer and end the program at once, before
// standard input or donnee/ is touched; any other argument is ignored, and a session first
// says each one that looks like an option.

#include "e2e/resp_commun.h"
#include "support/cas.h"

#include <string>
#include <vector>

namespace {

struct CasOption {
    const char* nom;
    std::vector<std::string> arguments;
    bool aide; // the usage text, or else the version
};

void PrintTo(const CasOption& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class Option : public testing::TestWithParam<CasOption> {};

TEST_P(Option, RepondSurLaSortieStandardAvecLeStatutZeroSansRienToucher) {
    // An answer to the interface choice and a password: neither may be read.
    const auto fichiers = resp::boutique();
    const Execution e = executer({.fichiers = fichiers,
                                  .entree = resp::CONNEXION + "14\n",
                                  .arguments = GetParam().arguments});
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.erreurs, "");
    EXPECT_EQ(e.fichiers, fichiers);
    if (GetParam().aide) {
        EXPECT_EQ(
            e.sortie.rfind("Utilisation : panier [--help | -h | --version | -V | --init]\n", 0),
            0U);
        for (const char* attendu : {"donnee/", "Statut de sortie", "NO_COLOR", "man panier"}) {
            EXPECT_NE(e.sortie.find(attendu), std::string::npos) << attendu;
        }
    } else {
        EXPECT_EQ(e.sortie, "panier " PANIER_VERSION "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, Option,
    testing::Values(CasOption{"Aide", {"--help"}, true}, CasOption{"AideCourte", {"-h"}, true},
                    CasOption{"Version", {"--version"}, false},
                    CasOption{"VersionCourte", {"-V"}, false},
                    // The first of the two options decides; other arguments are ignored.
                    CasOption{"AutreArgumentPuisVersion", {"donnee", "-V", "--help"}, false},
                    CasOption{"AidePuisInit", {"--help", "--init"}, true}),
    nomDuCas<CasOption>);

// The notice of an argument that looks like an option but is none of the program's.
std::string optionInconnue(const std::string& argument) {
    return "Attention : option inconnue ignorée : " + argument +
           " (panier --help donne les options).\n";
}

struct CasArguments {
    const char* nom;
    std::vector<std::string> arguments;
    std::vector<std::string> signales; // the arguments said as unknown options, in order
};

void PrintTo(const CasArguments& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class AutresArguments : public testing::TestWithParam<CasArguments> {};

// The same manager session with and without the arguments: the notices come first on standard
// error, then everything is as it was (the password prompt, the output, the files, the status).
TEST_P(AutresArguments, ChaqueOptionInconnueDiteAvantLaSessionInchangee) {
    const Lancement sansArguments{.fichiers = resp::boutique(), .entree = resp::CONNEXION + "14\n"};
    const Execution reference = executer(sansArguments);
    ASSERT_EQ(reference.statut, 0);
    ASSERT_EQ(reference.sortie, resp::session({}));
    Lancement lancement = sansArguments;
    lancement.arguments = GetParam().arguments;
    const Execution e = executer(lancement);
    std::string notices;
    for (const std::string& argument : GetParam().signales) {
        notices += optionInconnue(argument);
    }
    EXPECT_EQ(e.erreurs, notices + reference.erreurs);
    EXPECT_EQ(e.sortie, reference.sortie);
    EXPECT_EQ(e.fichiers, reference.fichiers);
    EXPECT_EQ(e.statut, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Options, AutresArguments,
    testing::Values(
        CasArguments{"OptionLongueMalTapee", {"--inti"}, {"--inti"}},
        CasArguments{"OptionLongueAUnTiret", {"-init"}, {"-init"}},
        CasArguments{"AideMalTapee", {"--hlep"}, {"--hlep"}},
        // Only the exact spellings decide: neither a value nor a third dash makes an option.
        CasArguments{"OptionsPresqueConnues",
                     {"--init=oui", "---help", "-H"},
                     {"--init=oui", "---help", "-H"}},
        // Each in the order given; a word without a dash stays silent.
        CasArguments{"MelangeDansLOrdre", {"-x", "help", "--aide", "donnee"}, {"-x", "--aide"}},
        CasArguments{"TiretSeulEtDoubleTiretSilencieux", {"-", "--", "help"}, {}},
        // "--" ends nothing: what follows it is said as well.
        CasArguments{"ApresDoubleTiret", {"--", "--inti", "-"}, {"--inti"}},
        // Given back as typed, a conversion or a non-ASCII letter included.
        CasArguments{"TexteTelQuel", {"--%s%d", "-é"}, {"--%s%d", "-é"}}),
    nomDuCas<CasArguments>);

// The notices come before those about donnee/, ahead of anything the session asks.
TEST(AutresArguments, AvantLesNoticesDuDemarrage) {
    const RepertoireTemporaire dossier;
    std::filesystem::remove(dossier.chemin() / "donnee");
    const Execution e = executerDans(dossier, Lancement{.arguments = {"--inti", "-init"}});
    EXPECT_EQ(e.erreurs, optionInconnue("--inti") + optionInconnue("-init") +
                             "Attention : aucun dossier donnee/ dans " +
                             std::filesystem::canonical(dossier.chemin()).string() +
                             " ; les fichiers de la boutique y sont attendus.\n" +
                             resp::FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
    EXPECT_FALSE(std::filesystem::exists(dossier.chemin() / "donnee"));
}

// An option that decides says nothing of the others: --init with a mistyped option runs as
// --init alone, and --help or --version answer with nothing on standard error.
TEST(AutresArguments, RienQuandUneOptionDecide) {
    const std::string entree = "patron\npatron\n3\n";
    const Execution seule = executer({.entree = entree, .arguments = {"--init"}});
    ASSERT_EQ(seule.statut, 0) << seule.erreurs;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--init", "--inti"}, {"--inti", "--init", "-x"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Execution e = executer({.entree = entree, .arguments = arguments});
        EXPECT_EQ(e.erreurs, seule.erreurs);
        EXPECT_EQ(e.sortie, seule.sortie);
        EXPECT_EQ(e.fichiers, seule.fichiers);
        EXPECT_EQ(e.statut, 0);
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--hlep", "--help"}, {"--inti", "-V"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Execution e = executer({.arguments = arguments});
        EXPECT_EQ(e.erreurs, "");
        EXPECT_EQ(e.statut, 0);
    }
}

TEST(Option, AideLaisseAbsentUnDossierDeDonneesAbsent) {
    const RepertoireTemporaire dossier;
    std::filesystem::remove(dossier.chemin() / "donnee");
    const Execution e = executerDans(dossier, Lancement{.arguments = {"--help"}});
    EXPECT_EQ(e.statut, 0);
    EXPECT_FALSE(std::filesystem::exists(dossier.chemin() / "donnee"));
}

} // namespace
