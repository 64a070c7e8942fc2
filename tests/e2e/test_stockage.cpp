// The data files under faults: one session at a time, no record dropped by a save, saves
// that fail without changing anything and can be tried again, saves cut short by a crash,
// outputs that fail, and data paths that are not plain files.

#include "e2e/resp_commun.h"
#include "e2e/session_client.h"
#include "support/cas.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace resp;
namespace fs = std::filesystem;

const std::string VERROU = "\033[31mERREUR : Le dossier donnee/ est utilisé par une autre "
                           "session de panier ; réessayez plus tard.\033[0m\n";
const std::string ECHEC = "\033[31mERREUR : La sauvegarde a échoué ; les fichiers de donnee/ "
                          "n'ont pas été modifiés.\033[0m\n";
const std::string REESSAYER = "Réessayer la sauvegarde ? (1 pour Oui, 0 pour Non) : ";
const std::string REPRISE = "Attention : donnee/ : une sauvegarde interrompue a été terminée.\n";
const std::string DIFFEREE =
    "Attention : donnee/ : la sauvegarde sera terminée au prochain démarrage.\n";

// A manager session that changes all three tables: client 2 deleted, a promotion of 50 % on
// article 101, then quit.
const std::string CHANGEMENTS = CONNEXION + "4\n2\n1\n11\n101\n50\n14\n";
const std::map<std::string, std::string> APRES_CHANGEMENTS = {
    {"articles.txt", "\t 101\t  1.50\t 1.50\t 0.45\n"
                     "\t 102\t  6.00\t 6.00\t 2.40\n"
                     "\t 104\t  2.00\t 3.00\t 8.00\n"},
    {"client.txt", "1 12.50 0\n7 0.00 2\n"},
    {"promotion.txt", "102\t20\n101\t50\n"},
    {"mdp.txt", MDP}};

// A client session of client 1 adding one unit of article 104 (credit 0.80), then checking
// out without a deduction.
const std::string ACHAT = "2\n1\n0\n100\n100\n3\n104\n1\n9\n0\n";

std::string notice(const std::string& nom, int numero) {
    return "Attention : donnee/" + nom +
           " : la partie non lue du fichier, à partir de "
           "l'enregistrement " +
           std::to_string(numero) + ", est conservée à la fin.\n";
}

std::string illisible(const std::string& nom, int numero) {
    return "Attention : donnee/" + nom + " : enregistrement " + std::to_string(numero) +
           " illisible, la suite du fichier est ignorée.\n";
}

// n records of the client file from number premier on, in the saver's layout.
std::string clients(int premier, int n) {
    std::string texte;
    for (int i = premier; i < premier + n; ++i) {
        texte += std::to_string(i) + " 1.00 0\n";
    }
    return texte;
}

std::string promotions(int premier, int n) {
    std::string texte;
    for (int i = premier; i < premier + n; ++i) {
        texte += std::to_string(i) + "\t5\n";
    }
    return texte;
}

RepertoireTemporaire* remplir(RepertoireTemporaire* dossier,
                              const std::map<std::string, std::string>& fichiers) {
    for (const auto& [nom, contenu] : fichiers) {
        dossier->ecrire(nom, contenu);
    }
    return dossier;
}

// True while process pid holds a flock lock, as /proc/locks shows it.
bool tientUnVerrou(pid_t pid) {
    std::ifstream verrous("/proc/locks");
    std::string marque = " ";
    marque.append(std::to_string(pid)).push_back(' ');
    for (std::string ligne; std::getline(verrous, ligne);) {
        if (ligne.find("FLOCK") != std::string::npos && ligne.find(marque) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The names in donnee/ that are not the four data files.
std::set<std::string> intrus(const RepertoireTemporaire& dossier) {
    std::set<std::string> noms;
    for (const auto& entree : fs::directory_iterator(dossier.chemin() / "donnee")) {
        const std::string nom = entree.path().filename().string();
        if (nom != "articles.txt" && nom != "client.txt" && nom != "promotion.txt" &&
            nom != "mdp.txt") {
            noms.insert(nom);
        }
    }
    return noms;
}

TEST(Verrou, UneDeuxiemeSessionEstRefuseePendantQueLaPremiereAttend) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    PanierLance premiere(dossier, {.clavier = Lancement::Clavier::Tube});
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The lock is taken before the first question, which the first session now waits on.
    while (!tientUnVerrou(premiere.pid())) {
        ASSERT_LT(std::chrono::steady_clock::now(), limite) << "the first session took no lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const Execution refusee = executerDans(dossier, {.entree = ACHAT});
    EXPECT_EQ(refusee.sortie, "");
    EXPECT_EQ(refusee.erreurs, VERROU);
    EXPECT_EQ(refusee.statut, 1);
    EXPECT_EQ(refusee.fichiers, boutique());

    premiere.taper(CHANGEMENTS);
    const Execution faite = premiere.terminer();
    EXPECT_EQ(faite.statut, 0);
    EXPECT_EQ(faite.fichiers, APRES_CHANGEMENTS);

    // Released at the end: the next session runs.
    EXPECT_EQ(executerDans(dossier, {.entree = CONNEXION + "14\n"}).statut, 0);
}

// A file the loader stopped reading early, and what a save of its table must leave.
struct CasPartieNonLue {
    const char* nom;
    std::string fichier;  // the data file concerned
    std::string contenu;  // its text beforehand
    std::string entree;   // the whole session
    std::string apres;    // its text afterwards
    std::string erreurs;  // everything on standard error
    std::string derniere; // the last line of standard output
};

void PrintTo(const CasPartieNonLue& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class PartieNonLue : public testing::TestWithParam<CasPartieNonLue> {};

TEST_P(PartieNonLue, ConserveeApresLesEnregistrementsALOctetPres) {
    const CasPartieNonLue& cas = GetParam();
    const Execution e =
        executer({.fichiers = boutiqueAvec({{cas.fichier, cas.contenu}}), .entree = cas.entree});
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.erreurs, cas.erreurs);
    EXPECT_EQ(e.fichiers.at(cas.fichier), cas.apres);
    EXPECT_TRUE(e.sortie.ends_with(cas.derniere)) << e.sortie;
}

const std::string NUL_AU_MILIEU = std::string("2 3.\0 1\n3 0.00 0\n", 17);

INSTANTIATE_TEST_SUITE_P(
    Fichiers, PartieNonLue,
    testing::Values(
        CasPartieNonLue{"ClientAvecOctetNulAuPaiement", "client.txt", "1 12.50 0\n" + NUL_AU_MILIEU,
                        ACHAT, "1 13.30 0\n" + NUL_AU_MILIEU,
                        illisible("client.txt", 2) + notice("client.txt", 2), "Au revoir !\n"},
        CasPartieNonLue{
            "ClientVirguleDecimaleEnPartant", "client.txt", "1 12.50 0\n  2 0,50 0\n3 1.00 0",
            CONNEXION + "14\n", "1 12.50 0\n2 0,50 0\n3 1.00 0",
            INVITE_MDP + illisible("client.txt", 2) + notice("client.txt", 2), "Au revoir !\n"},
        CasPartieNonLue{"CentCinquanteClientsAuPaiement", "client.txt",
                        "1 12.50 0\n" + clients(2, 149), ACHAT, "1 13.30 0\n" + clients(2, 149),
                        "Tableau plein" + notice("client.txt", 101), "Au revoir !\n"},
        CasPartieNonLue{"CentCinquanteClientsEnPartant", "client.txt", clients(1, 150),
                        CONNEXION + "14\n", clients(1, 150),
                        INVITE_MDP + "Tableau plein" + notice("client.txt", 101), "Au revoir !\n"},
        CasPartieNonLue{
            "ArticleHorsDesFlottants", "articles.txt", ARTICLES + "105 1 1 1e39\n106 1 1 1\n",
            CONNEXION + "14\n", ARTICLES + "105 1 1 1e39\n106 1 1 1\n",
            INVITE_MDP + illisible("articles.txt", 4) + notice("articles.txt", 4), "Au revoir !\n"},
        CasPartieNonLue{"CentCinquantePromotionsSansBruitAuChargement", "promotion.txt",
                        promotions(1, 150), CONNEXION + "14\n", promotions(1, 150),
                        INVITE_MDP + notice("promotion.txt", 101), "Au revoir !\n"},
        // Blanks after the last record are no unread part: the file saves as it always did.
        CasPartieNonLue{"SeulementDesBlancsApres", "client.txt", "1 12.50 0\n \n\t\n", ACHAT,
                        "1 13.30 0\n", "", "Au revoir !\n"}),
    nomDuCas<CasPartieNonLue>);

// A fault that fails one step of the manager's save, and what it makes the program say.
struct CasPanne {
    const char* nom;
    std::string panne;   // the setting of the fault library
    std::string message; // the failure's own line on standard error
};

void PrintTo(const CasPanne& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class PanneUneFois : public testing::TestWithParam<CasPanne> {};

// Nothing changes, no temporary file is left, and the answer 1 makes the whole save again.
TEST_P(PanneUneFois, EstSignaleeEtToutEstRefaitSurUn) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const Execution e = executerDans(dossier, {.entree = CHANGEMENTS + "1\n",
                                               .clavier = Lancement::Clavier::Tube,
                                               .pannes = {GetParam().panne}});
    EXPECT_EQ(e.erreurs, INVITE_MDP + GetParam().message + ECHEC);
    EXPECT_TRUE(e.sortie.ends_with(MENU_CHOIX + REESSAYER + AU_REVOIR)) << e.sortie;
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers, APRES_CHANGEMENTS);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Pannes, PanneUneFois,
    testing::Values(
        // The first fsync is the one of the articles' temporary file.
        CasPanne{"FichierDesArticles", "PANIER_PANNE_FSYNC=1", "\n Problème ouverture ficher\n"},
        // The first rename is the journal's own.
        CasPanne{"Journal", "PANIER_PANNE_RENAME=1", "donnee/.journal: Input/output error\n"}),
    nomDuCas<CasPanne>);

TEST(Sauvegarde, AbandonnerNeChangeAucunFichierEtFinitParLeStatutUn) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    // Every try fails on all three files; a refused answer is asked again.
    const Execution e = executerDans(dossier, {.entree = CHANGEMENTS + "1\n2\n0\n",
                                               .clavier = Lancement::Clavier::Tube,
                                               .pannes = {"PANIER_PANNE_FSYNC=1-99"}});
    const std::string rate = "\n Problème ouverture ficher\nfopen: Input/output error\n"
                             "Problème ouverture fichier.\n" +
                             ECHEC;
    EXPECT_EQ(e.erreurs, INVITE_MDP + rate + rate +
                             "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ");
    EXPECT_TRUE(e.sortie.ends_with(MENU_CHOIX + REESSAYER + REESSAYER + "Au revoir !\n"))
        << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutique());
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

TEST(Sauvegarde, UneLimiteDeTailleFaitEchouerLaSauvegardeDuClientSansToucherAuFichier) {
    RepertoireTemporaire dossier;
    // The unread part kept after the records makes the new file larger than the limit.
    const std::string registre = "1 12.50 0\nx" + std::string(100000, 'x') + "\n";
    remplir(&dossier, boutiqueAvec({{"client.txt", registre}}));
    const Execution e = executerDans(
        dossier,
        {.entree = ACHAT + "0\n", .clavier = Lancement::Clavier::Tube, .limiteFichier = 50000});
    EXPECT_EQ(e.erreurs, illisible("client.txt", 2) + "fopen: File too large\n" + ECHEC);
    EXPECT_TRUE(e.sortie.ends_with("Payement effectué.\n" + REESSAYER + "Au revoir !\n"))
        << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), registre);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

TEST(Sauvegarde, UnRenommageEchoueApresLeJournalEstAcheveAuDemarrageSuivant) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    // Renames: the journal, the articles, then the clients, which fails.
    const Execution e = executerDans(dossier, {.entree = CHANGEMENTS,
                                               .clavier = Lancement::Clavier::Tube,
                                               .pannes = {"PANIER_PANNE_RENAME=3"}});
    EXPECT_EQ(e.erreurs, INVITE_MDP + DIFFEREE);
    EXPECT_TRUE(e.sortie.ends_with(MENU_CHOIX + AU_REVOIR)) << e.sortie;
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(intrus(dossier).count(".journal"), 1U);

    const Execution suivante = executerDans(dossier, {.entree = ""});
    EXPECT_EQ(suivante.erreurs, REPRISE + FIN_ENTREE);
    EXPECT_EQ(suivante.fichiers, APRES_CHANGEMENTS);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

// The reason of a failed save is the save's own, even when standard output fails too.
TEST(Sauvegarde, LaRaisonDeLEchecResteCelleDeLaSauvegarde) {
    RepertoireTemporaire dossier;
    remplir(&dossier,
            boutiqueAvec({{"client.txt", "1 12.50 0\nx" + std::string(100000, 'x') + "\n"}}));
    const Execution e = executerDans(dossier, {.entree = ACHAT + "0\n",
                                               .clavier = Lancement::Clavier::Tube,
                                               .sortie = Lancement::Sortie::TubeFerme,
                                               .limiteFichier = 50000});
    EXPECT_EQ(e.erreurs, illisible("client.txt", 2) + "fopen: File too large\n" + ECHEC +
                             "panier : erreur d'écriture sur la sortie standard : Broken pipe\n");
    EXPECT_EQ(e.statut, 1);
}

TEST(Reprise, LesFichiersTemporairesRestantsSontEffacesSansUnMot) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutiqueAvec({{".client.txt.panier-a1B2c3", "9 9.00 0\n"},
                                    {".journal.panier-Zz9Yy8", "à moitié"},
                                    {".client.txt.ancien", "gardé"},
                                    {".autre", "gardé"}}));
    const Execution e = executerDans(dossier, {.entree = ""});
    EXPECT_EQ(e.erreurs, FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(intrus(dossier), (std::set<std::string>{".autre", ".client.txt.ancien"}));
}

struct CasJournal {
    const char* nom;
    std::string paire;  // temporary NUL target NUL
    std::string raison; // what the start says
};

void PrintTo(const CasJournal& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class JournalInachevable : public testing::TestWithParam<CasJournal> {};

// The journal stays for a later start, and nothing is asked or renamed.
TEST_P(JournalInachevable, ArreteLeProgrammeAvantTouteQuestion) {
    RepertoireTemporaire dossier;
    const std::string journal = "panier journal 1\n" + GetParam().paire;
    const auto fichiers = boutiqueAvec({{".promotion.txt.panier-a1B2c3", "9\t9\n"},
                                        {".bloque.panier-a1B2c3", "x"},
                                        {".journal", journal}});
    remplir(&dossier, fichiers);
    fs::create_directory(dossier.chemin() / "donnee" / "bloque");
    const Execution e = executerDans(dossier, {.entree = ACHAT});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, "\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être "
                         "terminée (" +
                             GetParam().raison + ").\033[0m\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, fichiers);
}

INSTANTIATE_TEST_SUITE_P(
    Journaux, JournalInachevable,
    testing::Values(
        // The target is a directory now: the rename cannot be done.
        CasJournal{"CibleDevenueRepertoire",
                   std::string("donnee/.bloque.panier-a1B2c3\0donnee/bloque\0", 43),
                   "Is a directory"},
        // A journal may only put a target's own temporary file in its place.
        CasJournal{"FichierEtranger",
                   std::string("donnee/.promotion.txt.panier-a1B2c3\0donnee/mdp.txt\0", 51),
                   "Invalid argument"}),
    nomDuCas<CasJournal>);

// The manager's quit killed at each of its system calls in turn, then a new start: it must
// find all three old files or all three new ones, and nothing else in donnee/.
TEST(Coupure, TueAChaqueAppelSystemeDuDepartLaisseTousLesAnciensOuTousLesNouveaux) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: the kill at every system call is not run";
    }
    const std::string appels = "openat,close,read,write,lseek,fstat,newfstatat,readlink,"
                               "umask,fchmod,fchown,fcntl,fsync,rename,unlink,getdents64,flock,"
                               "getrandom";
    // The calls the whole session makes, by name, counted on a run that is not killed.
    std::map<std::string, int> comptes;
    {
        RepertoireTemporaire dossier;
        remplir(&dossier, boutique());
        const fs::path trace = dossier.chemin() / "trace.txt";
        const Execution e = executerDans(
            dossier, {.entree = CHANGEMENTS,
                      .clavier = Lancement::Clavier::Tube,
                      .devant = {"strace", "-qq", "-o", trace.string(), "-e", "trace=" + appels}});
        ASSERT_EQ(e.statut, 0) << e.erreurs;
        std::ifstream lignes(trace);
        for (std::string ligne; std::getline(lignes, ligne);) {
            const std::size_t parenthese = ligne.find('(');
            if (parenthese != std::string::npos) {
                ++comptes[ligne.substr(0, parenthese)];
            }
        }
    }
    ASSERT_GT(comptes["rename"], 3);

    const std::map<std::string, std::string> avant = boutique();
    int tues = 0;
    for (const auto& [appel, nombre] : comptes) {
        for (int n = 1; n <= nombre; ++n) {
            RepertoireTemporaire dossier;
            remplir(&dossier, avant);
            const Execution tuee = executerDans(
                dossier,
                {.entree = CHANGEMENTS,
                 .clavier = Lancement::Clavier::Tube,
                 .devant = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + appels, "-e",
                            "inject=" + appel + ":signal=KILL:when=" + std::to_string(n)}});
            tues += tuee.statut != 0 ? 1 : 0;
            const Execution suivante = executerDans(dossier, {.entree = ""});
            SCOPED_TRACE(appel + " #" + std::to_string(n) + ", status " +
                         std::to_string(tuee.statut));
            EXPECT_TRUE(suivante.fichiers == avant || suivante.fichiers == APRES_CHANGEMENTS)
                << testing::PrintToString(suivante.fichiers);
            EXPECT_EQ(intrus(dossier), std::set<std::string>{});
            EXPECT_EQ(suivante.statut, 1);
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
    EXPECT_GT(tues, 50);
}

struct CasSortie {
    const char* nom;
    Lancement::Sortie sortie;
    std::string chemin;
    std::string raison;
};

void PrintTo(const CasSortie& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class SortieEnEchec : public testing::TestWithParam<CasSortie> {};

TEST_P(SortieEnEchec, LaSessionSauvegardeQuandMemeEtLEchecEstDit) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const Execution e = executerDans(dossier, {.entree = ACHAT,
                                               .clavier = Lancement::Clavier::Tube,
                                               .sortie = GetParam().sortie,
                                               .cheminSortie = GetParam().chemin});
    EXPECT_EQ(e.erreurs,
              "panier : erreur d'écriture sur la sortie standard : " + GetParam().raison + "\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), "1 13.30 0\n2 3.00 1\n7 0.00 2\n");
}

INSTANTIATE_TEST_SUITE_P(Sorties, SortieEnEchec,
                         testing::Values(CasSortie{"DisquePlein", Lancement::Sortie::Chemin,
                                                   "/dev/full", "No space left on device"},
                                         CasSortie{"TubeFerme", Lancement::Sortie::TubeFerme, "",
                                                   "Broken pipe"}),
                         nomDuCas<CasSortie>);

TEST(SortieEnEchec, LAideSurUnDisquePleinFinitParLeStatutUn) {
    RepertoireTemporaire dossier;
    const Execution e = executerDans(dossier, {.clavier = Lancement::Clavier::Tube,
                                               .arguments = {"--help"},
                                               .sortie = Lancement::Sortie::Chemin,
                                               .cheminSortie = "/dev/full"});
    EXPECT_EQ(e.erreurs,
              "panier : erreur d'écriture sur la sortie standard : No space left on device\n");
    EXPECT_EQ(e.statut, 1);
}

// A single write that fails is told with its own reason, though the next ones succeed.
TEST(SortieEnEchec, UneSeuleEcritureEnEchecEstDiteAvecSaRaison) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: no write can be made to fail once";
    }
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    // The first write is the first prompt, flushed before the program waits for its answer.
    const Execution e =
        executerDans(dossier, {.entree = ACHAT,
                               .clavier = Lancement::Clavier::Tube,
                               .devant = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=write",
                                          "-e", "inject=write:error=ENOSPC:when=1"}});
    EXPECT_EQ(e.erreurs,
              "panier : erreur d'écriture sur la sortie standard : No space left on device\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), "1 13.30 0\n2 3.00 1\n7 0.00 2\n");
    EXPECT_TRUE(e.sortie.ends_with("Payement effectué.\nAu revoir !\n")) << e.sortie;
}

TEST(CheminsParticuliers, UnTubeOuUnRepertoireEstUnFichierQuiNePeutEtreOuvert) {
    for (const bool tube : {true, false}) {
        SCOPED_TRACE(tube ? "FIFO" : "directory");
        RepertoireTemporaire dossier;
        remplir(&dossier, boutiqueAvec({{"client.txt", "<absent>"}}));
        const fs::path chemin = dossier.chemin() / "donnee" / "client.txt";
        if (tube) {
            ASSERT_EQ(::mkfifo(chemin.c_str(), 0600), 0);
        } else {
            fs::create_directory(chemin);
        }
        const Execution achat = executerDans(dossier, {.entree = ACHAT});
        EXPECT_EQ(achat.sortie, client::DEBUT);
        EXPECT_EQ(achat.erreurs, std::string("fopen: ") +
                                     (tube ? "Invalid argument" : "Is a directory") +
                                     "\n\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n");
        EXPECT_EQ(achat.statut, 1);

        // The manager's quit cannot replace it: nothing changes and the save is given up.
        const Execution resp = executerDans(dossier, {.entree = CONNEXION + "14\n0\n"});
        EXPECT_EQ(resp.erreurs,
                  INVITE_MDP + "fopen: " + (tube ? "Invalid argument" : "Is a directory") +
                      "\nfopen: " + (tube ? "Invalid argument" : "Is a directory") + "\n" + ECHEC);
        EXPECT_EQ(resp.statut, 1);
        EXPECT_EQ(tube ? fs::is_fifo(chemin) : fs::is_directory(chemin), true);
        EXPECT_EQ(resp.fichiers, boutiqueAvec({{"client.txt", "<absent>"}}));
    }
}

// The manager's save through a link into another folder, cut short after its journal: the
// next start finishes it beside the link's target, and the link stays.
TEST(CheminsParticuliers, UnLienVersUnAutreDossierSeReprendApresLeJournal) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutiqueAvec({{"promotion.txt", "<absent>"}}));
    const fs::path ailleurs = dossier.chemin() / "ailleurs";
    fs::create_directory(ailleurs);
    std::ofstream(ailleurs / "promotions.txt") << PROMOTIONS;
    const fs::path lien = dossier.chemin() / "donnee" / "promotion.txt";
    fs::create_symlink("../ailleurs/promotions.txt", lien);

    // Renames: the journal, the articles, the clients, then the promotions, which fails.
    const Execution e = executerDans(dossier, {.entree = CHANGEMENTS,
                                               .clavier = Lancement::Clavier::Tube,
                                               .pannes = {"PANIER_PANNE_RENAME=4"}});
    EXPECT_EQ(e.erreurs, INVITE_MDP + DIFFEREE);
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(contenuFichier(ailleurs / "promotions.txt"), PROMOTIONS);

    const Execution suivante = executerDans(dossier, {.entree = ""});
    EXPECT_EQ(suivante.erreurs, REPRISE + FIN_ENTREE);
    EXPECT_TRUE(fs::is_symlink(lien));
    EXPECT_EQ(contenuFichier(ailleurs / "promotions.txt"), APRES_CHANGEMENTS.at("promotion.txt"));
    EXPECT_EQ(suivante.fichiers.at("client.txt"), APRES_CHANGEMENTS.at("client.txt"));
    int entrees = 0;
    for ([[maybe_unused]] const auto& entree : fs::directory_iterator(ailleurs)) {
        ++entrees;
    }
    EXPECT_EQ(entrees, 1) << "a temporary file was left beside the link's target";
}

TEST(CheminsParticuliers, UnLienSymboliqueEstSauveATraversEtReste) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutiqueAvec({{"client.txt", "<absent>"}}));
    const fs::path ailleurs = dossier.chemin() / "ailleurs";
    fs::create_directory(ailleurs);
    std::ofstream(ailleurs / "registre.txt") << CLIENTS;
    fs::permissions(ailleurs / "registre.txt", fs::perms(0640));
    const fs::path lien = dossier.chemin() / "donnee" / "client.txt";
    fs::create_symlink("../ailleurs/registre.txt", lien);

    const Execution e = executerDans(dossier, {.entree = ACHAT});
    EXPECT_EQ(e.statut, 0);
    EXPECT_TRUE(fs::is_symlink(lien));
    EXPECT_EQ(fs::read_symlink(lien), "../ailleurs/registre.txt");
    EXPECT_EQ(contenuFichier(ailleurs / "registre.txt"), "1 13.30 0\n2 3.00 1\n7 0.00 2\n");
    EXPECT_EQ(fs::status(ailleurs / "registre.txt").permissions(), fs::perms(0640));
    int entrees = 0;
    for ([[maybe_unused]] const auto& entree : fs::directory_iterator(ailleurs)) {
        ++entrees;
    }
    EXPECT_EQ(entrees, 1) << "a temporary file was left beside the link's target";
}

} // namespace
