// --init cut short and --init twice at once: after a kill at any of its system calls, or any
// state a power cut may leave, the next start (and --init) finds none of the shop's four
// files or all four, whatever donnee/ was beforehand (missing, empty, holding another file),
// and an existing donnee/ is never replaced; of two --init at once, one makes the shop and
// the other replaces nothing.

#include "e2e/init_commun.h"
#include "e2e/resp_commun.h"
#include "support/coupure.h"
#include "support/disque.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace init;
namespace fs = std::filesystem;

const std::string ENTREE = "patron\npatron\n3\n";

// What donnee/ holds, by name, every kind of entry included; none without donnee/.
std::set<std::string> nomsDe(const fs::path& dossier) {
    std::set<std::string> noms;
    std::error_code absent;
    for (const auto& entree : fs::directory_iterator(dossier, absent)) {
        noms.insert(entree.path().filename().string());
    }
    return noms;
}

// The inode of donnee/, 0 without one.
ino_t inodeDe(const fs::path& chemin) {
    struct stat etat {};
    return ::lstat(chemin.c_str(), &etat) == 0 ? etat.st_ino : 0;
}

// What a start after a crash of --init must find in dossier, which started as depart (its
// donnee/ then the inode inode, 0 when --init had to make it): none of the four files or all
// four of the shop, the other file kept, nothing else in donnee/ or beside it. With none, a new
// --init then makes the shop. *entieres counts the shops found whole.
void verifierToutOuRien(const RepertoireTemporaire& dossier, Depart depart, ino_t inode,
                        int* entieres) {
    const fs::path donnee = dossier.chemin() / "donnee";
    const Execution demarrage = executerDans(dossier, {});
    std::map<std::string, std::string> autres;
    if (depart == Depart::AutreFichier) {
        autres = AUTRE_FICHIER;
    }
    std::map<std::string, std::string> boutique = BOUTIQUE_VIDE;
    boutique.insert(autres.begin(), autres.end());
    const std::map<std::string, std::string> trouves = dossier.donnees();
    EXPECT_TRUE(trouves == autres || trouves == boutique)
        << testing::PrintToString(trouves) << demarrage.erreurs;
    std::set<std::string> attendus;
    for (const auto& [nom, contenu] : trouves) {
        attendus.insert(nom);
    }
    EXPECT_EQ(nomsDe(donnee), attendus);
    std::set<std::string> aCote = nomsDe(dossier.chemin());
    for (const char* nom : {"donnee", "entree.txt", "sortie.txt", "erreurs.txt"}) {
        aCote.erase(nom);
    }
    EXPECT_EQ(aCote, std::set<std::string>{});
    if (inode != 0) {
        EXPECT_EQ(inodeDe(donnee), inode) << "donnee/ was replaced";
    }
    if (trouves == boutique) {
        ++*entieres;
        return;
    }
    const Execution refaite = executerDans(dossier, {.entree = ENTREE, .arguments = {"--init"}});
    EXPECT_EQ(refaite.statut, 0) << refaite.erreurs;
    EXPECT_TRUE(refaite.sortie.ends_with(PRETE)) << refaite.sortie;
    EXPECT_EQ(dossier.donnees(), boutique);
}

class InitTuee : public testing::TestWithParam<Depart> {};

TEST_P(InitTuee, AChaqueAppelSystemeLaisseToutOuRien) {
    if (!straceDisponible()) {
        GTEST_SKIP() << "strace is not installed: the kill at every system call is not run";
    }
    const Depart depart = GetParam();
    ino_t inode = 0;
    int entieres = 0;
    const BilanCoupures bilan = tuerAChaqueAppel(
        [&](RepertoireTemporaire& dossier) {
            preparer(dossier, depart);
            inode = depart == Depart::Absent ? 0 : inodeDe(dossier.chemin() / "donnee");
        },
        {.entree = ENTREE, .clavier = Lancement::Clavier::Tube, .arguments = {"--init"}},
        [&](const RepertoireTemporaire& dossier, const Execution& e, const std::string& coupure) {
            if (coupure.empty()) {
                ASSERT_EQ(e.statut, 0) << e.erreurs;
                ASSERT_TRUE(e.sortie.ends_with(PRETE)) << e.sortie;
                return;
            }
            verifierToutOuRien(dossier, depart, inode, &entieres);
        });
    EXPECT_GT(bilan.appels.count("rename"), 0U);
    // No folder is made but a missing donnee/.
    EXPECT_EQ(bilan.appels.count("mkdir") > 0, depart == Depart::Absent);
    EXPECT_GT(bilan.tues, 20);
    EXPECT_GT(entieres, 0);
}

INSTANTIATE_TEST_SUITE_P(Init, InitTuee,
                         testing::Values(Depart::Absent, Depart::Vide, Depart::AutreFichier),
                         [](const testing::TestParamInfo<Depart>& instance) {
                             return nomDuDepart(instance.param);
                         });

class InitCoupureDeCourant : public testing::TestWithParam<Depart> {};

// --init traced, then every state a power cut at any instant of it may leave, each given to
// a new start.
TEST_P(InitCoupureDeCourant, ChaqueEtatPossibleDonneToutOuRien) {
    if (!straceDisponible()) {
        GTEST_SKIP() << "strace is not installed: the states a power cut may leave are not built";
    }
    const Depart depart = GetParam();
    RepertoireTemporaire dossier;
    preparer(dossier, depart);
    const fs::path trace = dossier.chemin() / "trace.txt";
    const Execution e = executerDans(
        dossier, {.entree = ENTREE,
                  .clavier = Lancement::Clavier::Tube,
                  .devant = {"strace", "-qq", "-y", "-s", "65536", "-o", trace.string(), "-e",
                             "trace=openat,write,fsync,fdatasync,mkdir,rename,renameat2,unlink,"
                             "rmdir"},
                  .arguments = {"--init"}});
    ASSERT_EQ(e.statut, 0) << e.erreurs;

    const fs::path racine = fs::canonical(dossier.chemin());
    EtatDisque initial;
    if (depart != Depart::Absent) {
        initial = dansDonnee(depart == Depart::AutreFichier ? AUTRE_FICHIER
                                                            : std::map<std::string, std::string>{});
    }
    Disque disque(racine, initial);
    std::set<EtatDisque> etats = disque.etatsPossibles();
    for (const Appel& appel : lireTrace(trace, racine)) {
        disque.suivre(appel);
        const auto possibles = disque.etatsPossibles();
        etats.insert(possibles.begin(), possibles.end());
    }
    EXPECT_GT(etats.size(), 4U);

    int entieres = 0;
    for (const EtatDisque& etat : etats) {
        SCOPED_TRACE(testing::PrintToString(etat));
        RepertoireTemporaire apres;
        recreer(apres.chemin(), etat);
        const ino_t inode = depart == Depart::Absent ? 0 : inodeDe(apres.chemin() / "donnee");
        verifierToutOuRien(apres, depart, inode, &entieres);
        if (testing::Test::HasFailure()) {
            return;
        }
    }
    EXPECT_GT(entieres, 0);
}

INSTANTIATE_TEST_SUITE_P(Init, InitCoupureDeCourant,
                         testing::Values(Depart::Absent, Depart::Vide, Depart::AutreFichier),
                         [](const testing::TestParamInfo<Depart>& instance) {
                             return nomDuDepart(instance.param);
                         });

// One --init waits at its first question, donnee/ still missing, while another makes the
// shop and a manager adds a client to it: the first, answered then, refuses, and the shop
// stays the second's with its client and its password.
TEST(DeuxInit, LaPremiereAttendantSaQuestionNeRemplacePasLaBoutiqueFaiteEntreTemps) {
    const RepertoireTemporaire dossier;
    fs::remove(dossier.chemin() / "donnee");
    PanierLance premiere(dossier, {.clavier = Lancement::Clavier::Tube,
                                   .arguments = {"--init"},
                                   .sortie = Lancement::Sortie::Tube});
    ASSERT_TRUE(premiere.attendreSortie(INVITE_NOUVEAU)) << premiere.sortie();

    const Execution seconde =
        executerDans(dossier, {.entree = "autre\nautre\n1\n", .arguments = {"--init"}});
    ASSERT_EQ(seconde.statut, 0) << seconde.erreurs;
    ASSERT_TRUE(seconde.sortie.ends_with(PRETE));
    const Execution ajout = executerDans(dossier, {.entree = "1\nautre\n3\n7\n14\n"});
    ASSERT_EQ(ajout.statut, 0) << ajout.erreurs;
    const std::map<std::string, std::string> boutique = {{"articles.txt", ""},
                                                         {"client.txt", "7 0.00 0\n"},
                                                         {"promotion.txt", ""},
                                                         {"mdp.txt", "bvusf 1"}};
    ASSERT_EQ(dossier.donnees(), boutique);

    // The first's standard error is the same file, which it has not written to yet.
    fs::resize_file(dossier.chemin() / "erreurs.txt", 0);
    premiere.taper(ENTREE);
    const Execution e = premiere.terminer();
    EXPECT_EQ(e.erreurs, DEJA);
    EXPECT_EQ(e.sortie.find(PRETE), std::string::npos) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutique);
    // The password of the shop made first still opens it.
    EXPECT_EQ(executerDans(dossier, {.entree = "1\nautre\n14\n"}).statut, 0);
}

class DeuxInitEnMemeTemps : public testing::TestWithParam<Depart> {};

// Two --init started together, again and again: never both say the shop is ready, and the
// shop is the one of the --init that said it.
TEST_P(DeuxInitEnMemeTemps, UneSeuleFaitLaBoutique) {
    const std::vector<std::string> entrees = {ENTREE, "autre\nautre\n1\n"};
    const std::vector<std::string> mdp = {resp::MDP, "bvusf 1"};
    for (int essai = 0; essai < 20; ++essai) {
        SCOPED_TRACE("pair " + std::to_string(essai));
        const RepertoireTemporaire dossier;
        preparer(dossier, GetParam());
        std::vector<std::unique_ptr<PanierLance>> inits;
        for (const std::string& entree : entrees) {
            inits.push_back(std::make_unique<PanierLance>(
                dossier, Lancement{.entree = entree,
                                   .clavier = Lancement::Clavier::Tube,
                                   .arguments = {"--init"},
                                   .sortie = Lancement::Sortie::Tube}));
        }
        std::vector<int> pretes;
        for (std::size_t i = 0; i < inits.size(); ++i) {
            const Execution e = inits[i]->terminer();
            const bool prete = e.sortie.find(PRETE) != std::string::npos;
            EXPECT_EQ(prete, e.statut == 0) << e.sortie;
            if (prete) {
                pretes.push_back(static_cast<int>(i));
            }
        }
        ASSERT_EQ(pretes.size(), 1U);
        std::map<std::string, std::string> boutique = BOUTIQUE_VIDE;
        boutique["mdp.txt"] = mdp.at(static_cast<std::size_t>(pretes[0]));
        if (GetParam() == Depart::AutreFichier) {
            boutique.insert(AUTRE_FICHIER.begin(), AUTRE_FICHIER.end());
        }
        ASSERT_EQ(dossier.donnees(), boutique);
    }
}

INSTANTIATE_TEST_SUITE_P(Init, DeuxInitEnMemeTemps,
                         testing::Values(Depart::Absent, Depart::Vide, Depart::AutreFichier),
                         [](const testing::TestParamInfo<Depart>& instance) {
                             return nomDuDepart(instance.param);
                         });

} // namespace
