// What a runaway program started by a test can do: each file it writes stops at the run's cap,
// so does the output the test reads through a pipe or a terminal, and a program that reaches
// the cap, even one that ignores SIGXFSZ and keeps writing, is killed with what it started;
// and a program gone before its input is typed (killed at its first call) does not take the
// test with it.

#include "support/lanceur.h"
#include "support/proc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;

// A shell script that ignores SIGXFSZ, as panier does, and writes 4 KiB blocks without end
// (every failed write ignored): from a background child into grand.txt when fichier, else
// itself onto its standard output. The child's pid goes to ecrivain.pid.
std::string boucle(bool fichier) {
    const std::string ecrire = "ecrire() { while :; do printf %s \"$bloc\"; done; }\n";
    return "trap '' XFSZ\n"
           "bloc=$(printf '%4096s' x)\n" +
           ecrire +
           (fichier ? "ecrire > grand.txt 2>/dev/null &\necho $! > ecrivain.pid\nwait\n"
                    : "echo $$ > ecrivain.pid\necrire 2>/dev/null\n");
}

// Runs the script boucle(fichier) in dossier with the cap plafond and the given outputs.
Execution executerBoucle(const RepertoireTemporaire& dossier, bool fichier, long plafond,
                         Lancement::Clavier clavier, Lancement::Sortie sortie) {
    std::ofstream(dossier.chemin() / "boucle.sh") << boucle(fichier);
    return executerDans(dossier, {.clavier = clavier,
                                  .programme = "sh",
                                  .arguments = {"boucle.sh"},
                                  .sortie = sortie,
                                  .plafond = plafond});
}

// The writer's process, once the run is over: gone, or a zombie nobody waits for any more.
void verifierEcrivainParti(const RepertoireTemporaire& dossier) {
    pid_t ecrivain = 0;
    std::ifstream(dossier.chemin() / "ecrivain.pid") >> ecrivain;
    ASSERT_GT(ecrivain, 0);
    const auto limite = Horloge::now() + std::chrono::seconds(5);
    while (etatProcessus(ecrivain) != '?' && etatProcessus(ecrivain) != 'Z' &&
           Horloge::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(etatProcessus(ecrivain), 'R');
    EXPECT_NE(etatProcessus(ecrivain), 'S');
}

TEST(Plafond, UnFichierQuiGrossitSansFinEstArreteAuPlafondEtLeProgrammeTue) {
    const RepertoireTemporaire dossier;
    const auto debut = Horloge::now();
    const Execution e = executerBoucle(dossier, true, PLAFOND, Lancement::Clavier::Aucun,
                                       Lancement::Sortie::Fichier);
    EXPECT_LT(Horloge::now() - debut, std::chrono::seconds(10));
    EXPECT_TRUE(e.plafondAtteint);
    EXPECT_EQ(e.signal, SIGKILL);
    EXPECT_EQ(fs::file_size(dossier.chemin() / "grand.txt"), static_cast<std::uintmax_t>(PLAFOND));
    verifierEcrivainParti(dossier);
}

// A test that needs larger files raises the cap: a program that stays below it ends as it
// would, and is not said to have reached it.
TEST(Plafond, UnPlafondReleveLaisseFinirLeProgrammeEnDessous) {
    const RepertoireTemporaire dossier;
    const long taille = PLAFOND + (1L << 20);
    const Execution e =
        executerDans(dossier, {.programme = "sh",
                               .arguments = {"-c", "head -c " + std::to_string(taille) +
                                                       " /dev/zero > grand.txt && echo fait"},
                               .plafond = taille + 1});
    EXPECT_FALSE(e.plafondAtteint);
    EXPECT_EQ(e.statut, 0) << e.erreurs;
    EXPECT_EQ(e.sortie, "fait\n");
    EXPECT_EQ(fs::file_size(dossier.chemin() / "grand.txt"), static_cast<std::uintmax_t>(taille));
}

// A program that ignores SIGXFSZ below a test's own file-size limit meets that limit as the
// test wants it (its writes fail), and is not killed for it.
TEST(Plafond, LaLimiteDeTailleDUnTestNeTuePas) {
    const RepertoireTemporaire dossier;
    const Execution e =
        executerDans(dossier, {.programme = "sh",
                               .arguments = {"-c", "head -c 5000 /dev/zero > petit.txt; echo $?"},
                               .limiteFichier = 1000});
    EXPECT_FALSE(e.plafondAtteint);
    EXPECT_EQ(e.statut, 0) << e.erreurs;
    EXPECT_EQ(e.sortie, "1\n");
    EXPECT_EQ(fs::file_size(dossier.chemin() / "petit.txt"), 1000U);
}

struct CasFlux {
    const char* nom;
    Lancement::Clavier clavier;
    Lancement::Sortie sortie;
    long plafond;
};

void PrintTo(const CasFlux& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class PlafondDuFlux : public testing::TestWithParam<CasFlux> {};

// Output the test reads is kept up to the cap, then the program is killed.
TEST_P(PlafondDuFlux, LaSortieLueEstCoupeeAuPlafondEtLeProgrammeTue) {
    const CasFlux& cas = GetParam();
    const RepertoireTemporaire dossier;
    const auto debut = Horloge::now();
    const Execution e = executerBoucle(dossier, false, cas.plafond, cas.clavier, cas.sortie);
    EXPECT_LT(Horloge::now() - debut, std::chrono::seconds(10));
    EXPECT_TRUE(e.plafondAtteint);
    EXPECT_EQ(e.signal, SIGKILL);
    EXPECT_EQ(e.sortie.size(), static_cast<std::size_t>(cas.plafond));
    verifierEcrivainParti(dossier);
}

INSTANTIATE_TEST_SUITE_P(
    Flux, PlafondDuFlux,
    testing::Values(CasFlux{"Tube", Lancement::Clavier::Aucun, Lancement::Sortie::Tube, PLAFOND},
                    // A terminal is slow to fill: a smaller cap shows the same.
                    CasFlux{"Terminal", Lancement::Clavier::Terminal, Lancement::Sortie::Terminal,
                            1L << 20}),
    [](const testing::TestParamInfo<CasFlux>& instance) { return instance.param.nom; });

// The pipe typed into has no reader left: the write fails, and the test goes on.
TEST(Lanceur, UnProgrammeDejaPartiNeTuePasLeTestQuiTape) {
    const Execution e = executer({.entree = std::string(std::size_t{1} << 20U, 'x'),
                                  .clavier = Lancement::Clavier::Tube,
                                  .programme = "true"});
    EXPECT_EQ(e.statut, 0);
}

} // namespace
