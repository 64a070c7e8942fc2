// The reads of standard input at the edges of their input: a last answer without its newline,
// ints just past the int range; and the report of an output whose writes fail several times.

#include "resp_commun.h"
#include "support/cas.h"
#include "support/lanceur.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

const std::string FIN_ENTREE = "\nFin de l'entrée : programme interrompu.\n";

// A session whose last answer, of the kind nom names, is the end of entree, without newline.
struct CasDerniere {
    const char* nom;
    std::string entree;
    int statut; // 0: the dialogue ends through its menu; 1: it then needs more input
};

void PrintTo(const CasDerniere& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class DerniereReponse : public testing::TestWithParam<CasDerniere> {};

// The session goes on with the last answer and ends as it does when the answer has its
// newline: same output, errors, status and files.
TEST_P(DerniereReponse, SansSautDeLigneCompteCommeAvec) {
    const CasDerniere& cas = GetParam();
    const Execution sans = executer({.fichiers = resp::boutique(), .entree = cas.entree});
    const Execution avec = executer({.fichiers = resp::boutique(), .entree = cas.entree + "\n"});
    EXPECT_EQ(sans.sortie, avec.sortie);
    EXPECT_EQ(sans.erreurs, avec.erreurs);
    EXPECT_EQ(sans.fichiers, avec.fichiers);
    EXPECT_EQ(sans.statut, cas.statut);
    EXPECT_EQ(avec.statut, cas.statut);
    EXPECT_EQ(sans.erreurs.ends_with(FIN_ENTREE), cas.statut == 1) << sans.erreurs;
}

const std::string CLIENT = "2\n1\n0\n100\n100\n";    // client 1, no budget, set up
const std::string PATRON = "1\npatron\n";            // the manager logged in
const std::string NOUVEAU = PATRON + "13\n0\nabc\n"; // a new password typed

INSTANTIATE_TEST_SUITE_P(Lectures, DerniereReponse,
                         testing::Values(CasDerniere{"ChoixDInterface", "2", 1},
                                         CasDerniere{"NumeroDeClient", "2\n1", 1},
                                         CasDerniere{"OuiNon", "2\n1\n0", 1},
                                         CasDerniere{"Budget", "2\n1\n1\n50", 1},
                                         CasDerniere{"Reel", "2\n1\n0\n100\n100", 1},
                                         CasDerniere{"ChoixDeMenu", CLIENT + "1", 1},
                                         CasDerniere{"ChoixRefuse", CLIENT + "x", 1},
                                         CasDerniere{"Quantite", CLIENT + "3\n101\n2", 1},
                                         CasDerniere{"DeductionRefusee", CLIENT + "9\n0", 0},
                                         CasDerniere{"LigneDuMotDePasse", "1\npatron", 1},
                                         CasDerniere{"Mot", NOUVEAU + "abc", 1},
                                         CasDerniere{"Pourcentage", PATRON + "11\n101\n10", 1},
                                         CasDerniere{"Decalage", NOUVEAU + "abc\n3", 1},
                                         CasDerniere{"ChoixQuitter", NOUVEAU + "abc\n3\n14", 0},
                                         CasDerniere{"OuiNonDuResponsable", PATRON + "4\n1\n0", 1}),
                         nomDuCas<CasDerniere>);

// The quantity typed last is taken: the line is added and shown before the end of input.
TEST(DerniereReponse, LaQuantiteTapeeEnDernierEstAjoutee) {
    const Execution e = executer({.fichiers = resp::boutique(), .entree = CLIENT + "3\n101\n2"});
    EXPECT_NE(e.sortie.find("Contenu du panier : 101 \n"), std::string::npos) << e.sortie;
    EXPECT_EQ(e.erreurs, FIN_ENTREE);
}

// Just past each end of the int range a number is refused, not wrapped, at each reader of
// ints: the client number (verifInt), the menu choice and a yes/no answer.
TEST(HorsDesEntiers, DeuxMilliardsEtPlusSontRefuses) {
    const std::string horsBornes = "2147483648\n-2147483649\n";
    const Execution e =
        executer({.fichiers = resp::boutique(),
                  .entree = "2\n" + horsBornes + "1\n" + horsBornes + "0\n100\n100\n" + horsBornes +
                            "9\n" + horsBornes + "0\n"});
    const std::string refusEntier =
        "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ";
    const std::string refusOuiNon =
        "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ";
    const std::string refusChoix = "\033[31mERREUR : Veuillez entrer un choix valide :\033[0m ";
    EXPECT_EQ(e.erreurs, refusEntier + refusEntier + refusOuiNon + refusOuiNon + refusChoix +
                             refusChoix + refusOuiNon + refusOuiNon);
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers.at("client.txt"), resp::CLIENTS);
}

// Every write to standard output fails: the first with ENOSPC (injected), the others with
// EPIPE (the pipe's reader is gone). The report gives the first reason, and the session still
// saves.
TEST(SortieEnEchec, PlusieursEcrituresEnEchecDisentLaPremiereRaison) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: no write can be made to fail once";
    }
    RepertoireTemporaire dossier;
    for (const auto& [nom, contenu] : resp::boutique()) {
        dossier.ecrire(nom, contenu);
    }
    const Execution e =
        executerDans(dossier, {.entree = "2\n1\n0\n100\n100\n3\n104\n1\n9\n0\n",
                               .clavier = Lancement::Clavier::Tube,
                               .devant = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=write",
                                          "-e", "inject=write:error=ENOSPC:when=1"},
                               .sortie = Lancement::Sortie::TubeFerme});
    EXPECT_EQ(e.erreurs,
              "panier : erreur d'écriture sur la sortie standard : No space left on device\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), "1 13.30 0\n2 3.00 1\n7 0.00 2\n");
}

} // namespace
