// The letter shift and the password file.

#include "core_logic/responsable.h"
#include "support/capture.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// A clear text, a shift and the text expected after it, compared byte for byte.
struct CasDecalage {
    const char* clair;
    int decalage;
    const char* decale;
};

void PrintTo(const CasDecalage& cas, std::ostream* os) {
    *os << testing::PrintToString(cas.clair) << " + " << cas.decalage;
}

class Decalage : public testing::TestWithParam<CasDecalage> {};

TEST_P(Decalage, DecaleLesLettresDansLeurCasse) {
    const CasDecalage& cas = GetParam();
    // The functions shift in place, so each works on a fresh writable copy of the clear text.
    std::string texte = cas.clair;
    chiffrementCesar(texte.data(), cas.decalage);
    EXPECT_EQ(texte, cas.decale);
    texte = cas.clair;
    dechiffrerCesar(texte.data(), cas.decalage);
    EXPECT_EQ(texte, cas.decale); // the same forward shift, not an inverse
}

// Letters wrap within their own case (z + 3 is c, Z + 3 is C), and multiples of 26 change nothing.
// Digits, spaces, punctuation and the bytes of é pass through. INT_MAX leaves 23 modulo 26, so a
// becomes x and z becomes w. A remainder keeps the sign of a negative shift: -27 acts as -1 and
// takes a to the character just before it.
INSTANTIATE_TEST_SUITE_P(
    Cas, Decalage,
    testing::Values(CasDecalage{"patron", 3, "sdwurq"}, CasDecalage{"xyzXYZ", 3, "abcABC"},
                    CasDecalage{"Zz", 1, "Aa"}, CasDecalage{"abc", 0, "abc"},
                    CasDecalage{"abc", 26, "abc"}, CasDecalage{"abc", 52, "abc"},
                    CasDecalage{"a1 -é!", 5, "f1 -é!"}, CasDecalage{"2024", 7, "2024"},
                    // No overflow past the int range: 25 + INT_MAX is taken in 64 bits.
                    CasDecalage{"az", INT_MAX, "xw"},
                    // A hand-edited negative shift lands before 'a' or 'A'.
                    CasDecalage{"aB", -1, "`A"}, CasDecalage{"a", -27, "`"}));

// Runs each test in its own temporary directory and captures standard error, so that both the
// password file and the messages can be checked.
class MotDePasse : public testing::Test {
  protected:
    void SetUp() override { capture_.emplace(STDERR_FILENO); }
    std::string erreurs() { return capture_->fin(); }
    std::optional<Capture> capture_;
    [[nodiscard]] std::string fichier() const {
        return contenuFichier(repertoire_.chemin() / "donnee" / "mdp.txt");
    }
    // decodageMDP on a copy of typed, as the login does with its buffer.
    static int comparer(const std::string& tape) {
        // The shift overwrites the buffer it is given, so the copy lets a test compare the same
        // text several times.
        std::string saisie = tape;
        return decodageMDP(saisie.data());
    }
    DansRepertoireTemporaire repertoire_;
};

// The typed text is shifted by the number stored in the file, then compared with the stored word:
// 0 is a match, -2 a mismatch. Case, a trailing space and a missing letter all count.
TEST_F(MotDePasse, MotDePasseTapeDecaleEtCompareExactement) {
    repertoire_.ecrire("mdp.txt", "sdwurq 3");
    std::string saisie = "patron";
    EXPECT_EQ(decodageMDP(saisie.data()), 0);
    EXPECT_EQ(saisie, "sdwurq");
    EXPECT_EQ(comparer("Patron"), -2);
    EXPECT_EQ(comparer("patron "), -2);
    EXPECT_EQ(comparer("patro"), -2);
    EXPECT_EQ(comparer(""), -2);
    // The word and the shift may be separated by any blanks, and what follows them is not read.
    repertoire_.ecrire("mdp.txt", "\n  sdwurq\n\n3\ntout le reste est ignoré");
    EXPECT_EQ(comparer("patron"), 0);
    EXPECT_EQ(erreurs(), "");
}

TEST_F(MotDePasse, FichiersIllisiblesDonnentMoinsUnEtLaissentLeTexteTape) {
    std::string saisie = "patron";
    // No password file exists yet. The result is -1, not the -2 of a wrong password, and the typed
    // text is not shifted.
    EXPECT_EQ(decodageMDP(saisie.data()), -1);
    EXPECT_EQ(saisie, "patron");
    // Each content lacks a usable record: no word, no shift, a shift that is not a number, or one
    // too large for an int.
    for (const char* contenu : {"", "  \n", "sdwurq", "sdwurq x", "sdwurq 99999999999"}) {
        repertoire_.ecrire("mdp.txt", contenu);
        EXPECT_EQ(comparer("patron"), -1) << contenu;
    }
    EXPECT_EQ(erreurs(), "");
}

TEST_F(MotDePasse, UnMotStockeDePlusDeVingtNeCorrespondJamais) {
    // With a shift of 0 the typed text stays as it is, so a stored word silently cut to 20 letters
    // would match these twenty a's. The expected -2 rules that out.
    const std::string long_(300, 'a');
    repertoire_.ecrire("mdp.txt", long_ + " 0");
    EXPECT_EQ(comparer(std::string(20, 'a')), -2);
}

TEST_F(MotDePasse, ChangementEcritUnEnregistrementDecalePourSonSeulProprietaire) {
    repertoire_.ecrire("mdp.txt", "ancien 0\n");
    std::string nouveau = "Secret";
    // A shift of 27 moves letters by one, S to T and e to f, but the file keeps 27 as given. The
    // caller's buffer ends up holding the shifted text.
    EXPECT_EQ(verifModifMDP(nouveau.data(), "Secret", 27), 0);
    EXPECT_EQ(nouveau, "Tfdsfu");
    EXPECT_EQ(fichier(), "Tfdsfu 27");
    const auto droits = std::filesystem::status(repertoire_.chemin() / "donnee" / "mdp.txt");
    EXPECT_EQ(droits.permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(comparer("Secret"), 0);
    EXPECT_EQ(comparer("ancien"), -2);
    EXPECT_EQ(erreurs(), "");
}

TEST_F(MotDePasse, DiscordanceOuFichierNonEcrivibleGardeLAncienMotDePasse) {
    repertoire_.ecrire("mdp.txt", "sdwurq 3");
    std::string nouveau = "autre";
    // The confirmation is compared before any change, so on a mismatch neither the buffer nor the
    // file is touched.
    EXPECT_EQ(verifModifMDP(nouveau.data(), "autres", 3), -1);
    EXPECT_EQ(nouveau, "autre");
    EXPECT_EQ(fichier(), "sdwurq 3");
    EXPECT_EQ(erreurs(), "\tLes mot de passe ne sont pas identiques !\n");

    // Starts a second capture, so that the messages below are checked apart from the mismatch
    // message already read.
    capture_.emplace(STDERR_FILENO);
    const auto chemin = repertoire_.chemin() / "donnee" / "mdp.txt";
    std::filesystem::remove(chemin);
    std::filesystem::create_directory(chemin);
    EXPECT_EQ(enregistrerMotDePasse(nouveau.data(), 3), -1);
    EXPECT_EQ(nouveau, "autre"); // shifted only once the file could be opened
    EXPECT_EQ(erreurs(),
              "Erreur lors de l'ouverture du fichier.\ndonnee/mdp.txt: Is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(chemin));
}

} // namespace
