// The command-line options: --help and --version answer and end the program at once, before
// standard input or donnee/ is touched; any other argument is ignored.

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

TEST(Option, AutresArgumentsIgnores) {
    const Execution e = executer({.fichiers = resp::boutique(),
                                  .entree = resp::CONNEXION + "14\n",
                                  .arguments = {"-x", "--aide", "help"}});
    EXPECT_EQ(e.sortie, resp::session({}));
    EXPECT_EQ(e.statut, 0);
}

TEST(Option, AideLaisseAbsentUnDossierDeDonneesAbsent) {
    const RepertoireTemporaire dossier;
    std::filesystem::remove(dossier.chemin() / "donnee");
    const Execution e = executerDans(dossier, Lancement{.arguments = {"--help"}});
    EXPECT_EQ(e.statut, 0);
    EXPECT_FALSE(std::filesystem::exists(dossier.chemin() / "donnee"));
}

} // namespace
