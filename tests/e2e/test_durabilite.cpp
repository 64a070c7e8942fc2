// The order of the calls that make a save durable, read from a system-call trace of each
// save: what a power cut keeps is only what was synced, so every temporary must be synced
// before it is renamed, and every folder that a step changes must be synced before the step
// that relies on it.

#include "e2e/resp_commun.h"
#include "e2e/stockage_commun.h"
#include "support/cas.h"
#include "support/disque.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace resp;
using namespace stockage;
namespace fs = std::filesystem;

// What the calls break of the order of durability, one line each; empty when nothing. At
// recovery the temporaries were synced by the save that wrote them.
std::vector<std::string> fautesDOrdre(const std::vector<Appel>& appels, bool reprise) {
    std::vector<std::string> fautes;
    std::set<fs::path> synchronises; // files synced
    std::set<fs::path> changes;      // folders changed and not synced since
    const auto exigerSynchronises = [&](const std::string& etape) {
        for (const fs::path& dossier : changes) {
            fautes.push_back(dossier.string() + " not synced before " + etape);
        }
    };
    bool apresJournal = false;
    for (const Appel& appel : appels) {
        if (appel.nom == "openat" && appel.creation) {
            changes.insert(appel.ouvert.parent_path());
        } else if (appel.nom == "fsync") {
            if (fs::is_directory(appel.descripteur)) {
                changes.erase(appel.descripteur);
            } else {
                synchronises.insert(appel.descripteur);
            }
        } else if (appel.nom.starts_with("rename") && appel.chemins.size() == 2) {
            const fs::path& source = appel.chemins[0];
            const fs::path& cible = appel.chemins[1];
            if (cible.filename() == ".journal") {
                exigerSynchronises("the journal's rename");
                apresJournal = true;
            } else {
                if (!reprise && !synchronises.contains(source)) {
                    fautes.push_back(source.string() + " renamed before it was synced");
                }
                if (apresJournal) {
                    exigerSynchronises("the renames the journal lists");
                    apresJournal = false;
                }
            }
            changes.insert(source.parent_path());
            changes.insert(cible.parent_path());
        } else if (appel.nom.starts_with("unlink") && appel.chemins.size() == 1) {
            if (appel.chemins[0].filename() == ".journal") {
                exigerSynchronises("the journal's removal");
            }
            changes.insert(appel.chemins[0].parent_path());
        }
    }
    exigerSynchronises("the end");
    return fautes;
}

struct CasOrdre {
    const char* nom;
    std::string entree;
    bool lien;    // promotion.txt is a link into another folder
    bool reprise; // the start completes a journal a failed rename left
};

void PrintTo(const CasOrdre& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class OrdreDeDurabilite : public testing::TestWithParam<CasOrdre> {};

TEST_P(OrdreDeDurabilite, ChaqueEtapeSAppuieSurCeQuiEstSurDisque) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: the order of the durability calls is not checked";
    }
    const CasOrdre& cas = GetParam();
    RepertoireTemporaire dossier;
    remplir(&dossier, cas.lien ? boutiqueAvec({{"promotion.txt", "<absent>"}}) : boutique());
    if (cas.lien) {
        fs::create_directory(dossier.chemin() / "ailleurs");
        std::ofstream(dossier.chemin() / "ailleurs" / "promotions.txt") << PROMOTIONS;
        fs::create_symlink("../ailleurs/promotions.txt",
                           dossier.chemin() / "donnee" / "promotion.txt");
    }
    if (cas.reprise) {
        // Renames: the journal, the articles, then the clients, which fails.
        const Execution coupee = executerDans(dossier, {.entree = CHANGEMENTS,
                                                        .clavier = Lancement::Clavier::Tube,
                                                        .pannes = {"PANIER_PANNE_RENAME=3"}});
        ASSERT_EQ(intrus(dossier).count(".journal"), 1U) << coupee.erreurs;
    }
    const fs::path trace = dossier.chemin() / "trace.txt";
    const Execution e = executerDans(
        dossier, {.entree = cas.entree,
                  .clavier = Lancement::Clavier::Tube,
                  .devant = {"strace", "-qq", "-y", "-s", "4096", "-o", trace.string(), "-e",
                             "trace=openat,fsync,rename,renameat,renameat2,unlink,unlinkat"}});
    const std::vector<Appel> appels = lireTrace(trace, fs::canonical(dossier.chemin()));
    int renommages = 0;
    for (const Appel& appel : appels) {
        renommages += appel.nom.starts_with("rename") ? 1 : 0;
    }
    EXPECT_GT(renommages, 0) << e.erreurs;
    EXPECT_EQ(fautesDOrdre(appels, cas.reprise), std::vector<std::string>{});
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sauvegardes, OrdreDeDurabilite,
    testing::Values(CasOrdre{"DepartDuResponsable", CHANGEMENTS, false, false},
                    CasOrdre{"DepartAvecUnLienVersUnAutreDossier", CHANGEMENTS, true, false},
                    CasOrdre{"Paiement", ACHAT, false, false}, CasOrdre{"Reprise", "", false, true},
                    CasOrdre{"RepriseAvecUnLienVersUnAutreDossier", "", true, true}),
    nomDuCas<CasOrdre>);

// The manager's quit traced, then every state a power cut at any instant of it may leave,
// each given to a new start: it must find all three old files or all three new ones.
TEST(CoupureDeCourant, ChaqueEtatPossibleDonneTousLesAnciensOuTousLesNouveaux) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: the states a power cut may leave are not built";
    }
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const fs::path trace = dossier.chemin() / "trace.txt";
    const Execution e = executerDans(
        dossier, {.entree = CHANGEMENTS,
                  .clavier = Lancement::Clavier::Tube,
                  .devant = {"strace", "-qq", "-y", "-s", "65536", "-o", trace.string(), "-e",
                             "trace=openat,write,fsync,mkdir,rename,unlink,rmdir"}});
    ASSERT_EQ(e.fichiers, APRES_CHANGEMENTS) << e.erreurs;

    const fs::path racine = fs::canonical(dossier.chemin());
    Disque disque(racine, dansDonnee(boutique()));
    std::set<EtatDisque> etats = disque.etatsPossibles();
    for (const Appel& appel : lireTrace(trace, racine)) {
        disque.suivre(appel);
        const auto possibles = disque.etatsPossibles();
        etats.insert(possibles.begin(), possibles.end());
    }
    EXPECT_GT(etats.size(), 10U);

    for (const auto& etat : etats) {
        RepertoireTemporaire apres;
        recreer(apres.chemin(), etat);
        const Execution demarrage = executerDans(apres, {.entree = ""});
        SCOPED_TRACE(testing::PrintToString(etat));
        EXPECT_TRUE(demarrage.fichiers == boutique() || demarrage.fichiers == APRES_CHANGEMENTS)
            << demarrage.erreurs << testing::PrintToString(demarrage.fichiers);
        EXPECT_EQ(intrus(apres), std::set<std::string>{});
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
