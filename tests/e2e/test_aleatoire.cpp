// Random scripts, valid answers mixed with garbage, against both interfaces: every run ends
// by itself with status 0 or 1, and every data file left behind is well formed.

#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test case seeds one generator, draws forty scripts from it and runs the program on each
// with the same starting files, checking the exit status and the time, then the files and
// messages. The generator's state carries over from script to script, so a failing script can be
// rebuilt only by generating those before it with the same seed.
const std::map<std::string, std::string> donneesInitiales = {
    {"articles.txt", "\t 101\t  1.50\t 1.50\t 0.90\n"
                     "\t 102\t  6.00\t 6.00\t 2.40\n"
                     "\t 103\t  0.00\t 0.00\t 0.00\n"
                     "\t 104\t  2.00\t 3.00\t 8.00\n"
                     "\t 105\t  1000000.00\t 5.00\t 30000000000000000000000000000000000000.00\n"},
    {"client.txt", "1 12.50 0\n2 3.00 1\n3 0.00 2\n"},
    {"promotion.txt", "104\t20\n101\t100\n"},
    {"mdp.txt", "sdwurq 3"},
};

// Answers a user could give, and garbage.
const std::vector<std::string> morceaux = {"0",
                                           "1",
                                           "2",
                                           "3",
                                           "4",
                                           "5",
                                           "6",
                                           "7",
                                           "8",
                                           "9",
                                           "10",
                                           "11",
                                           "12",
                                           "13",
                                           "14",
                                           "15",
                                           "101",
                                           "102",
                                           "103",
                                           "104",
                                           "105",
                                           "999",
                                           "1",
                                           "2",
                                           "3",
                                           "42",
                                           "0.5",
                                           "2.5",
                                           "12.5",
                                           "100",
                                           "-1",
                                           "-0.5",
                                           "99999999999",
                                           "2147483647",
                                           "1e30",
                                           "1e38",
                                           "3e38",
                                           "1e999",
                                           "nan",
                                           "inf",
                                           "-inf",
                                           "0x10",
                                           "abc",
                                           "oui",
                                           "x",
                                           "",
                                           "é",
                                           "àéîõü",
                                           "patron",
                                           "Patron",
                                           "nouveau",
                                           "12abc",
                                           "10abc",
                                           "1 5",
                                           "3 42",
                                           "   ",
                                           "\t",
                                           std::string(3000, '7'),
                                           std::string(2000, 'z')};

// A script for the interface choix ("1" manager, "2" client), ending with the proper quit
// or cut short.
std::string script(std::mt19937& aleatoire, int choix) {
    std::ostringstream texte;
    // These first answers choose the interface, then give the manager's password or client number
    // 1, so that the random pieces go to the session behind them.
    texte << choix << "\n" << (choix == 1 ? "patron\n" : "1\n");
    // Both bounds of the distribution are inclusive, hence the - 1: drawing size() itself would
    // read past the end of the vector.
    std::uniform_int_distribution<std::size_t> morceau(0, morceaux.size() - 1);
    std::uniform_int_distribution<int> longueur(0, 60);
    std::uniform_int_distribution<int> piece(0, 5);
    const int n = longueur(aleatoire);
    for (int i = 0; i < n; ++i) {
        // About one piece in six is followed by a space, so the next one lands on the same line,
        // as in "5 101". The empty piece gives a blank line when a newline follows it.
        texte << morceaux[morceau(aleatoire)] << (piece(aleatoire) == 0 ? " " : "\n");
    }
    // Draws 0 to 3 out of 0 to 5, two scripts in three, get the ending; the others stop at the
    // last random piece, so the program may meet the end of input anywhere.
    if (piece(aleatoire) < 4) {
        const char* fin = choix == 1 ? "14\n" : "9\n0\n0\n";
        // The random part can stop in the middle of a dialogue, which takes the first copies as
        // its own answers; the repeats leave some for the menu.
        for (int i = 0; i < 30; ++i) {
            texte << fin;
        }
    }
    return texte.str();
}

// Each line of a data file in the exact layout its saver writes.
const std::map<std::string, std::regex> formats = {
    {"articles.txt", std::regex(R"(\t -?\d+\t  -?\d+\.\d\d\t -?\d+\.\d\d\t -?\d+\.\d\d)")},
    {"client.txt", std::regex(R"(-?\d+ -?\d+\.\d\d -?\d+)")},
    {"promotion.txt", std::regex(R"(-?\d+\t-?\d+)")},
};

// ASSERT_NE leaves only this function, which must therefore return void; the caller has to look
// for failures itself.
void verifierFichiers(const Execution& e) {
    for (const auto& [nom, format] : formats) {
        const auto fichier = e.fichiers.find(nom);
        ASSERT_NE(fichier, e.fichiers.end()) << nom << " disappeared";
        // With status 1 the tables must be byte for byte the starting ones, while status 0
        // requires only the layout.
        if (e.statut == 1) {
            EXPECT_EQ(fichier->second, donneesInitiales.at(nom))
                << nom << " written at end of input";
        }
        std::istringstream lignes(fichier->second);
        int n = 0;
        for (std::string ligne; std::getline(lignes, ligne); ++n) {
            EXPECT_TRUE(std::regex_match(ligne, format)) << nom << ": " << ligne;
        }
        EXPECT_LE(n, 100) << nom;
        // getline returns a last line the same way with or without its newline, so a truncated end
        // has to be looked for here. An empty file is accepted.
        EXPECT_TRUE(fichier->second.empty() || fichier->second.back() == '\n') << nom;
    }
    // The password file is matched whole, with no newline at its end. The regex counts bytes, so
    // an accented letter in UTF-8 uses two of the twenty.
    EXPECT_TRUE(std::regex_match(e.fichiers.at("mdp.txt"), std::regex(R"(\S{1,20} \d+)")))
        << e.fichiers.at("mdp.txt");
    EXPECT_EQ(e.fichiers.count(".journal"), 0U) << "the journal of a save was left behind";
    // The four expected names have been looked up by now, so a size of 4 leaves no room for
    // another file.
    EXPECT_EQ(e.fichiers.size(), 4U) << "a temporary file was left behind";
    // The word boundaries keep a word such as "information" from matching.
    const std::regex nonFini(R"(\b-?(nan|inf)\b)", std::regex::icase);
    EXPECT_FALSE(std::regex_search(e.sortie, nonFini));
    EXPECT_FALSE(std::regex_search(e.erreurs, nonFini));
}

struct Lot {
    int choix;
    unsigned graine;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Lot.
void PrintTo(const Lot& lot, std::ostream* os) {
    *os << (lot.choix == 1 ? "manager" : "client") << " seed " << lot.graine;
}

class ScriptsAleatoires : public testing::TestWithParam<Lot> {};

TEST_P(ScriptsAleatoires, FinissentDEuxMemesEtLaissentDesFichiersBienFormes) {
    const Lot& lot = GetParam();
    // The standard fixes the numbers mt19937 produces but not how the distributions map them, so a
    // seed may give other scripts with another standard library.
    std::mt19937 aleatoire(lot.graine);
    for (int i = 0; i < 40; ++i) {
        const std::string entree = script(aleatoire, lot.choix);
        // The trace lasts until the end of the iteration and so also labels failures raised in
        // verifierFichiers. The script is cut to 2000 bytes because a single piece can be 3000
        // long.
        SCOPED_TRACE("seed " + std::to_string(lot.graine) + ", script " + std::to_string(i) +
                     ":\n" + entree.substr(0, 2000));
        const auto debut = std::chrono::steady_clock::now();
        const Execution e = executer({.fichiers = donneesInitiales, .entree = entree});
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
        ASSERT_TRUE(e.statut == 0 || e.statut == 1) << "status " << e.statut << "\n" << e.erreurs;
        verifierFichiers(e);
        // Stops at the first bad script, including after failures that did not leave the test
        // body, so that the report shows one script.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

std::vector<Lot> lots() {
    std::vector<Lot> tous;
    for (int choix : {1, 2}) {
        for (unsigned graine = 1; graine <= 8; ++graine) {
            // The added choice keeps the seeds of the two interfaces apart: seed 1 gives 7920 for
            // the manager and 7921 for the client.
            tous.push_back({choix, graine * 7919U + static_cast<unsigned>(choix)});
        }
    }
    return tous;
}

INSTANTIATE_TEST_SUITE_P(Lots, ScriptsAleatoires, testing::ValuesIn(lots()));

} // namespace
