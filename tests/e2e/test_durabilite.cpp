// The order of the calls that make a save durable, read from a system-call trace of each
// save: what a power cut keeps is only what was synced, so every temporary must be synced
// before it is renamed, and every folder that a step changes must be synced before the step
// that relies on it.

#include "e2e/resp_commun.h"
#include "e2e/stockage_commun.h"
#include "support/cas.h"
#include "support/processus.h"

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

// One successful call of a trace made with strace -y: the paths it names, absolute.
struct Appel {
    std::string nom;
    std::vector<fs::path> chemins; // its quoted arguments
    fs::path descripteur;          // the file of its first argument, a descriptor
    fs::path ouvert;               // the file of the descriptor it returned
    bool creation = false;         // an openat with O_CREAT
};

// The path inside the first "<...>" of texte from position debut on; empty when none.
fs::path cheminEntreChevrons(const std::string& texte, std::size_t debut) {
    const std::size_t ouvre = texte.find('<', debut);
    const std::size_t ferme = ouvre == std::string::npos ? ouvre : texte.find('>', ouvre);
    return ferme == std::string::npos ? fs::path()
                                      : fs::path(texte.substr(ouvre + 1, ferme - ouvre - 1));
}

// The successful calls of the trace, their relative paths taken from dossier.
std::vector<Appel> lireTrace(const fs::path& trace, const fs::path& dossier) {
    std::vector<Appel> appels;
    std::ifstream lignes(trace);
    for (std::string ligne; std::getline(lignes, ligne);) {
        const std::size_t parenthese = ligne.find('(');
        // strace may pad the space before " = " to align the results.
        const std::size_t egal = ligne.rfind(" = ");
        const std::size_t fermante = egal == std::string::npos ? egal : ligne.rfind(')', egal);
        if (parenthese == std::string::npos || fermante == std::string::npos ||
            fermante < parenthese || ligne.compare(egal + 3, 1, "-") == 0) {
            continue; // not a call, or a failed one
        }
        Appel appel;
        appel.nom = ligne.substr(0, parenthese);
        const std::string arguments = ligne.substr(parenthese + 1, fermante - parenthese - 1);
        for (std::size_t debut = arguments.find('"'); debut != std::string::npos;) {
            const std::size_t fin = arguments.find('"', debut + 1);
            const fs::path chemin = arguments.substr(debut + 1, fin - debut - 1);
            appel.chemins.push_back(
                (chemin.is_absolute() ? chemin : dossier / chemin).lexically_normal());
            debut = arguments.find('"', fin + 1);
        }
        appel.descripteur = cheminEntreChevrons(arguments, 0);
        appel.ouvert = cheminEntreChevrons(ligne, egal);
        appel.creation = arguments.find("O_CREAT") != std::string::npos;
        appels.push_back(std::move(appel));
    }
    return appels;
}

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
        const Execution coupee = executerEnFond(
            dossier, CHANGEMENTS, {.environnement = avecPannes({"PANIER_PANNE_RENAME=3"})});
        ASSERT_EQ(intrus(dossier).count(".journal"), 1U) << coupee.erreurs;
    }
    const fs::path trace = dossier.chemin() / "trace.txt";
    const Execution e =
        executerEnFond(dossier, cas.entree,
                       {.devant = {"strace", "-qq", "-y", "-s", "4096", "-o", trace.string(), "-e",
                                   "trace=openat,fsync,rename,renameat,renameat2,unlink,unlinkat"},
                        .environnement = SOUS_STRACE});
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

} // namespace
