/*
 * Finds strace on PATH and uses it to run a command once whole, then once more for each system
 * call counted in that first run, killed at that call. The whole run fills bilan.appels through
 * compterAppels, and those counts drive the loops after it, so it must come before the kills. Each
 * run gets a fresh directory filled by preparer, so no run sees what a killed one left.
 */
#include "support/coupure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

bool straceDisponible() {
    const char* chemins = std::getenv("PATH");
    std::stringstream dossiers(chemins != nullptr ? chemins : "");
    for (std::string dossier; std::getline(dossiers, dossier, ':');) {
        if (!dossier.empty() && ::access((dossier + "/strace").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

void compterAppels(const std::filesystem::path& trace, std::map<std::string, int>* comptes) {
    std::ifstream lignes(trace);
    for (std::string ligne; std::getline(lignes, ligne);) {
        // A line without a parenthesis counts for nothing; rename("a", "b") = 0 adds one to
        // rename.
        const std::size_t parenthese = ligne.find('(');
        if (parenthese != std::string::npos) {
            ++(*comptes)[ligne.substr(0, parenthese)];
        }
    }
}

BilanCoupures tuerAChaqueAppel(const std::function<void(RepertoireTemporaire&)>& preparer,
                               const Lancement& lancement, const VerifierCoupure& verifier) {
    BilanCoupures bilan;
    const std::vector<std::string> strace = {"strace", "-qq", "-e",
                                             std::string("trace=") + APPELS_COUPES};
    {
        RepertoireTemporaire dossier;
        preparer(dossier);
        const std::filesystem::path trace = dossier.chemin() / "trace.txt";
        Lancement comptee = lancement;
        comptee.devant = strace;
        comptee.devant.insert(comptee.devant.end(), {"-o", trace.string()});
        const Execution entiere = executerDans(dossier, comptee);
        compterAppels(trace, &bilan.appels);
        // The trace lies inside the directory under test, so it goes before verifier looks at what
        // the run left there.
        std::filesystem::remove(trace);
        verifier(dossier, entiere, "");
        if (testing::Test::HasFailure()) {
            return bilan;
        }
    }
    for (const auto& [appel, nombre] : bilan.appels) {
        // strace numbers the calls of one name from 1: two renames counted give the runs "rename
        // #1" and "rename #2".
        for (int n = 1; n <= nombre; ++n) {
            RepertoireTemporaire dossier;
            preparer(dossier);
            Lancement tue = lancement;
            tue.devant = strace;
            tue.devant.insert(tue.devant.end(),
                              {"-o", "/dev/null", "-e",
                               "inject=" + appel + ":signal=KILL:when=" + std::to_string(n)});
            const Execution execution = executerDans(dossier, tue);
            bilan.tues += execution.statut != 0 ? 1 : 0;
            const std::string coupure = appel + " #" + std::to_string(n);
            SCOPED_TRACE(coupure + ", status " + std::to_string(execution.statut));
            verifier(dossier, execution, coupure);
            if (testing::Test::HasFailure()) {
                return bilan;
            }
        }
    }
    return bilan;
}
