// The data files under faults: one session at a time, no record dropped by a save, saves
// that fail without changing anything and can be tried again, saves cut short by a crash,
// outputs that fail, and data paths that are not plain files.

#include "e2e/resp_commun.h"
#include "e2e/session_client.h"
#include "e2e/stockage_commun.h"
#include "support/cas.h"
#include "support/coupure.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace resp;
using namespace stockage;
namespace fs = std::filesystem;

const std::string VERROU = "\033[31mERREUR : Le dossier donnee/ est utilisé par une autre "
                           "session de panier ; réessayez plus tard.\033[0m\n";
const std::string ECHEC = "\033[31mERREUR : La sauvegarde a échoué ; les fichiers de donnee/ "
                          "n'ont pas été modifiés.\033[0m\n";
const std::string REESSAYER = "Réessayer la sauvegarde ? (1 pour Oui, 0 pour Non) : ";
const std::string REPRISE = "Attention : donnee/ : une sauvegarde interrompue a été terminée.\n";
const std::string DIFFEREE =
    "Attention : donnee/ : la sauvegarde sera terminée au prochain démarrage.\n";
const std::string CONSERVES = "Le journal donnee/.journal et les fichiers temporaires sont "
                              "conservés ; le prochain démarrage terminera la sauvegarde une "
                              "fois la cause corrigée.\n";

// The notice of a save in place whose durability could not be confirmed.
std::string nonConfirmee(const std::string& raison) {
    return "Attention : donnee/ : la sauvegarde est faite, mais sa mise sur disque n'a pas pu "
           "être confirmée (" +
           raison + ").\n";
}

// The notice of a session that runs without the lock.
std::string sansVerrou(const std::string& raison) {
    return "Attention : donnee/ ne peut pas être verrouillé (" + raison +
           ") ; une autre session ouverte en même temps pourrait perdre des modifications.\n";
}

// The refusal of a journal that a start cannot complete.
std::string inachevable(const std::string& raison) {
    return "\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être terminée (" +
           raison + ").\033[0m\n" + CONSERVES;
}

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

TEST(Verrou, UneDeuxiemeSessionEstRefuseePendantQueLaPremiereAttend) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    // Its output through a pipe: its first question, which may come after the second session
    // has started, is not in the second's output file.
    PanierLance premiere(dossier,
                         {.clavier = Lancement::Clavier::Tube, .sortie = Lancement::Sortie::Tube});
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
        CasPanne{"FichierDesArticles", "PANIER_PANNE_FSYNC=1",
                 "\n Problème ouverture ficher\ndonnee/articles.txt: Input/output error\n"},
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
    const std::string rate = "\n Problème ouverture ficher\n"
                             "donnee/articles.txt: Input/output error\n"
                             "fopen: Input/output error\n"
                             "Problème ouverture fichier.\n"
                             "donnee/promotion.txt: Input/output error\n" +
                             ECHEC;
    EXPECT_EQ(e.erreurs, INVITE_MDP + rate + rate +
                             "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ");
    EXPECT_TRUE(e.sortie.ends_with(MENU_CHOIX + REESSAYER + REESSAYER + "Au revoir !\n"))
        << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutique());
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

// A file-size limit, with SIGXFSZ ignored beforehand or as the system sets it: the write fails
// instead of killing the program, and the save fails as any other.
TEST(Sauvegarde, UneLimiteDeTailleFaitEchouerLaSauvegardeDuClientSansToucherAuFichier) {
    for (const bool signalIgnore : {true, false}) {
        SCOPED_TRACE(signalIgnore ? "SIGXFSZ ignored" : "SIGXFSZ as the system sets it");
        RepertoireTemporaire dossier;
        // The unread part kept after the records makes the new file larger than the limit.
        const std::string registre = "1 12.50 0\nx" + std::string(100000, 'x') + "\n";
        remplir(&dossier, boutiqueAvec({{"client.txt", registre}}));
        const Execution e = executerDans(dossier, {.entree = ACHAT + "0\n",
                                                   .clavier = Lancement::Clavier::Tube,
                                                   .limiteFichier = 50000,
                                                   .signalTailleParDefaut = !signalIgnore});
        EXPECT_EQ(e.erreurs, illisible("client.txt", 2) + "fopen: File too large\n" + ECHEC);
        EXPECT_TRUE(e.sortie.ends_with("Payement effectué.\n" + REESSAYER + "Au revoir !\n"))
            << e.sortie;
        EXPECT_EQ(e.statut, 1);
        EXPECT_EQ(e.fichiers.at("client.txt"), registre);
        EXPECT_EQ(intrus(dossier), std::set<std::string>{});
    }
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
    EXPECT_EQ(e.statut, 1); // the save is not complete yet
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
    remplir(&dossier, boutiqueAvec({{".client.txt.panier-nouveau", "9 9.00 0\n"},
                                    {".mdp.txt.panier-nouveau", "x 1"},
                                    {".journal.panier-nouveau", "à moitié"},
                                    {".client.txt.ancien", "gardé"},
                                    {".autre", "gardé"}}));
    const Execution e = executerDans(dossier, {.entree = ""});
    EXPECT_EQ(e.erreurs, FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(intrus(dossier), (std::set<std::string>{".autre", ".client.txt.ancien"}));
}

// The checksum a journal records of each new text: FNV-1a over 64 bits.
std::uint64_t somme(const std::string& texte) {
    std::uint64_t resultat = 14695981039346656037ULL;
    for (const char octet : texte) {
        resultat = (resultat ^ static_cast<unsigned char>(octet)) * 1099511628211ULL;
    }
    return resultat;
}

// The first line of a journal of n entries, and that of a journal written before the count
// was recorded.
std::string entete(int n) {
    return "panier journal 3 " + std::to_string(n) + "\n";
}
const std::string ENTETE_SANS_COMPTE = "panier journal 2\n";

// A journal entry: the temporary of cible, holding texte, to be renamed over cible.
std::string entree(const std::string& cible, const std::string& texte) {
    std::array<char, 64> nombres{};
    const int n = std::snprintf(nombres.data(), nombres.size(), "%zu %016llx ", texte.size(),
                                static_cast<unsigned long long>(somme(texte)));
    return std::string(nombres.data(), static_cast<std::size_t>(n)) + cible + '\0';
}

struct CasJournal {
    const char* nom;
    std::string journal;                       // its whole text
    std::map<std::string, std::string> autres; // donnee/ beside it, as boutiqueAvec takes it
    std::string raison;                        // what the start says
};

void PrintTo(const CasJournal& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class JournalInachevable : public testing::TestWithParam<CasJournal> {};

// The journal and the temporaries stay for a later start, nothing is asked or renamed, and
// no file outside donnee/ is touched.
TEST_P(JournalInachevable, ArreteLeProgrammeAvantTouteQuestion) {
    const CasJournal& cas = GetParam();
    RepertoireTemporaire dossier;
    auto fichiers = boutiqueAvec(cas.autres);
    fichiers[".journal"] = cas.journal;
    remplir(&dossier, fichiers);
    std::ofstream(dossier.chemin() / "victime.txt") << "intact";
    std::ofstream(dossier.chemin() / ".victime.txt.panier-nouveau") << "x";
    if (!fichiers.contains("articles.txt")) {
        fs::create_directory(dossier.chemin() / "donnee" / "articles.txt");
    }
    const Execution e = executerDans(dossier, {.entree = ACHAT});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, inachevable(cas.raison));
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, fichiers);
    EXPECT_EQ(contenuFichier(dossier.chemin() / "victime.txt"), "intact");
}

const std::string NOUVEAUX_CLIENTS = "1 99.00 0\n";

// The three entries of a quit: the articles as they are (their temporary gone), the clients
// and the promotions given.
std::string troisEntrees(const std::string& clients, const std::string& promotions) {
    return entree("donnee/articles.txt", ARTICLES) + entree("donnee/client.txt", clients) +
           entree("donnee/promotion.txt", promotions);
}

INSTANTIATE_TEST_SUITE_P(
    Journaux, JournalInachevable,
    testing::Values(
        // The target is a directory now: the rename cannot be done.
        CasJournal{"CibleDevenueRepertoire",
                   entete(3) + entree("donnee/articles.txt", "x") +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS) +
                       entree("donnee/promotion.txt", PROMOTIONS),
                   {{"articles.txt", "<absent>"},
                    {".articles.txt.panier-nouveau", "x"},
                    {".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Is a directory"},
        // A journal holds as many entries as its count says: one cut after its second entry,
        // its temporaries whole, is no save to complete.
        CasJournal{"CoupeApresLaDeuxiemeEntree",
                   entete(3) + entree("donnee/articles.txt", ARTICLES) +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Invalid argument"},
        CasJournal{"EnteteSeule", entete(3), {}, "Invalid argument"},
        CasJournal{"QuatreAnnonceesTroisPresentes",
                   entete(4) + troisEntrees(NOUVEAUX_CLIENTS, PROMOTIONS),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Invalid argument"},
        CasJournal{"UneEntreeDeTrop",
                   entete(3) + troisEntrees(NOUVEAUX_CLIENTS, PROMOTIONS) +
                       entree("donnee/mdp.txt", MDP),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Invalid argument"},
        // Only the three tables (a quit) or the four files (--init) are journalled.
        CasJournal{"DeuxEntreesAnnoncees",
                   "panier journal 3 2\n" + entree("donnee/articles.txt", ARTICLES) +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Invalid argument"},
        // The password file has its place in a journal of four only.
        CasJournal{"MotDePasseAuLieuDesPromotions",
                   entete(3) + entree("donnee/articles.txt", ARTICLES) +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS) +
                       entree("donnee/mdp.txt", "x"),
                   {{".mdp.txt.panier-nouveau", "x"}},
                   "Invalid argument"},
        CasJournal{"CheminHorsDuDossier",
                   entete(3) + entree("donnee/../victime.txt", "x") +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS) +
                       entree("donnee/promotion.txt", PROMOTIONS),
                   {},
                   "Invalid argument"},
        CasJournal{"CibleRepetee",
                   entete(3) + entree("donnee/articles.txt", ARTICLES) +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS) +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Invalid argument"},
        CasJournal{"OrdreChange",
                   entete(3) + entree("donnee/client.txt", NOUVEAUX_CLIENTS) +
                       entree("donnee/articles.txt", ARTICLES) +
                       entree("donnee/promotion.txt", PROMOTIONS),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Invalid argument"},
        // A journal of the format before the count recorded the three tables.
        CasJournal{"SansCompteDeuxEntrees",
                   ENTETE_SANS_COMPTE + entree("donnee/articles.txt", ARTICLES) +
                       entree("donnee/client.txt", NOUVEAUX_CLIENTS),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS}},
                   "Invalid argument"},
        CasJournal{"Charabia", "n'importe quoi\n", {}, "Invalid argument"},
        CasJournal{"EntreeCoupee", entete(3) + "10 0123", {}, "Invalid argument"},
        // A journal is never larger than 4 KiB: it is refused unread.
        CasJournal{"TropGrand",
                   entete(3) + troisEntrees(CLIENTS, PROMOTIONS) + std::string(5000, 'x'),
                   {},
                   "File too large"},
        // A temporary is put in place only when it holds the text the journal recorded.
        CasJournal{"TemporaireAltere",
                   entete(3) + troisEntrees(NOUVEAUX_CLIENTS, "1\t1\n"),
                   {{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS},
                    {".promotion.txt.panier-nouveau", "2\t2\n"}},
                   "Invalid argument"},
        // A temporary gone counts as renamed only when its target holds its text.
        CasJournal{"TemporaireDisparuCibleAncienne",
                   entete(3) + troisEntrees(NOUVEAUX_CLIENTS, "1\t1\n"),
                   {{".promotion.txt.panier-nouveau", "1\t1\n"}},
                   "No such file or directory"}),
    nomDuCas<CasJournal>);

// Beside the case above: the target of the temporary gone holds its text, so its rename
// was done, and the start completes the others.
TEST(Reprise, UnTemporaireDisparuDontLaCibleTientLeNouveauTexteEstDejaRenomme) {
    RepertoireTemporaire dossier;
    remplir(&dossier,
            boutiqueAvec({{"client.txt", NOUVEAUX_CLIENTS},
                          {".promotion.txt.panier-nouveau", "1\t1\n"},
                          {".journal", entete(3) + troisEntrees(NOUVEAUX_CLIENTS, "1\t1\n")}}));
    const Execution e = executerDans(dossier, {.entree = ""});
    EXPECT_EQ(e.erreurs, REPRISE + FIN_ENTREE);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers,
              boutiqueAvec({{"client.txt", NOUVEAUX_CLIENTS}, {"promotion.txt", "1\t1\n"}}));
}

// The journals a start completes: --init's, of the four files, and one of the three tables
// left by a crash before the count was recorded.
TEST(Reprise, UnJournalDesQuatreFichiersOuSansCompteEstAcheve) {
    const std::map<std::string, std::string> nouveaux = {{"articles.txt", ""},
                                                         {"client.txt", NOUVEAUX_CLIENTS},
                                                         {"promotion.txt", "1\t1\n"},
                                                         {"mdp.txt", "abc 1"}};
    for (const bool quatre : {true, false}) {
        SCOPED_TRACE(quatre ? "four files" : "no count");
        RepertoireTemporaire dossier;
        std::map<std::string, std::string> fichiers =
            quatre ? std::map<std::string, std::string>{} : boutique();
        std::string journal = quatre ? entete(4) : ENTETE_SANS_COMPTE;
        for (const std::string nom : {"articles.txt", "client.txt", "promotion.txt", "mdp.txt"}) {
            if (!quatre && nom == "mdp.txt") {
                break;
            }
            fichiers[std::string(".").append(nom).append(".panier-nouveau")] = nouveaux.at(nom);
            journal += entree(std::string("donnee/").append(nom), nouveaux.at(nom));
        }
        fichiers[".journal"] = journal;
        remplir(&dossier, fichiers);
        const Execution e = executerDans(dossier, {.entree = ""});
        EXPECT_EQ(e.erreurs, REPRISE + FIN_ENTREE);
        EXPECT_EQ(e.statut, 1);
        std::map<std::string, std::string> attendus = nouveaux;
        if (!quatre) {
            attendus["mdp.txt"] = MDP;
        }
        EXPECT_EQ(e.fichiers, attendus);
    }
}

// A 2 GiB sparse journal is refused at once, without reading it: the program reads far less
// than one mebibyte in all, under a memory limit of 256 MiB (not under AddressSanitizer,
// whose shadow memory needs more), and says so within seconds (a bound for a loaded machine:
// reading the journal through would take longer still).
TEST(Reprise, UnJournalEnormeEstRefuseSansEtreLu) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const fs::path journal = dossier.chemin() / "donnee" / ".journal";
    std::ofstream(journal) << entete(3);
    fs::resize_file(journal, std::uintmax_t{2} << 30U);
    Lancement lancement{.clavier = Lancement::Clavier::Tube};
#ifndef __SANITIZE_ADDRESS__
    lancement.devant = {"prlimit", "--as=268435456", "--"};
#endif
    const auto debut = std::chrono::steady_clock::now();
    PanierLance panier(dossier, lancement);
    panier.taper(ACHAT);
    const fs::path erreurs = dossier.chemin() / "erreurs.txt";
    while (contenuFichier(erreurs) != inachevable("File too large") &&
           std::chrono::steady_clock::now() - debut < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    EXPECT_EQ(fs::file_size(journal), std::uintmax_t{2} << 30U);
    fs::resize_file(journal, 0); // what the run leaves is read back whole
    const Execution e = panier.terminer();
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, inachevable("File too large"));
    EXPECT_EQ(e.statut, 1);
    ASSERT_GE(e.lectures, 0) << "no read count in /proc";
    EXPECT_LT(e.lectures, 1L << 20);
}

// A save killed at each of its system calls in turn, then a new start: it must find all the
// old files or all the new ones, and nothing else in donnee/.
struct CasCoupure {
    const char* nom;
    std::string entree;                                     // the session killed
    std::string panneAvant;                                 // a run before it, with this fault
    std::vector<std::map<std::string, std::string>> issues; // what the next start may find
    int tuesMin;                                            // kills that must have happened
};

void PrintTo(const CasCoupure& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class Coupure : public testing::TestWithParam<CasCoupure> {};

TEST_P(Coupure, TueAChaqueAppelSystemeLaisseTousLesAnciensOuTousLesNouveaux) {
    if (!straceDisponible()) {
        GTEST_SKIP() << "strace is not installed: the kill at every system call is not run";
    }
    const CasCoupure& cas = GetParam();
    // Where the killed session starts from: the shop, or what a run with a fault left.
    const auto preparer = [&](RepertoireTemporaire& dossier) {
        remplir(&dossier, boutique());
        if (!cas.panneAvant.empty()) {
            (void)executerDans(dossier, {.entree = CHANGEMENTS,
                                         .clavier = Lancement::Clavier::Tube,
                                         .pannes = {cas.panneAvant}});
        }
    };
    const auto trouvee = [&](const std::map<std::string, std::string>& fichiers) {
        return std::find(cas.issues.begin(), cas.issues.end(), fichiers) != cas.issues.end();
    };
    const BilanCoupures bilan = tuerAChaqueAppel(
        preparer, {.entree = cas.entree, .clavier = Lancement::Clavier::Tube},
        [&](const RepertoireTemporaire& dossier, const Execution& e, const std::string& coupure) {
            if (coupure.empty()) {
                ASSERT_TRUE(trouvee(e.fichiers)) << e.erreurs;
                return;
            }
            const Execution suivante = executerDans(dossier, {.entree = ""});
            EXPECT_TRUE(trouvee(suivante.fichiers)) << testing::PrintToString(suivante.fichiers);
            EXPECT_EQ(intrus(dossier), std::set<std::string>{});
            EXPECT_EQ(suivante.statut, 1);
        });
    EXPECT_GT(bilan.appels.count("rename"), 0U);
    EXPECT_GE(bilan.tues, cas.tuesMin);
}

INSTANTIATE_TEST_SUITE_P(
    Sauvegardes, Coupure,
    testing::Values(
        CasCoupure{"DepartDuResponsable", CHANGEMENTS, "", {boutique(), APRES_CHANGEMENTS}, 50},
        CasCoupure{"Paiement",
                   ACHAT,
                   "",
                   {boutique(), boutiqueAvec({{"client.txt", "1 13.30 0\n2 3.00 1\n7 0.00 2\n"}})},
                   30},
        // The password change, then the quit, which saves the tables as they were.
        CasCoupure{"ChangementDeMotDePasse",
                   CONNEXION + "13\n0\nnouveau\nnouveau\n5\n14\n",
                   "",
                   {boutique(), boutiqueAvec({{"mdp.txt", "stzajfz 5"}})},
                   30},
        // The start that completes a journal left by a rename that failed (the clients'),
        // killed in turn: the save it completes is already decided.
        CasCoupure{"Reprise", "", "PANIER_PANNE_RENAME=3", {APRES_CHANGEMENTS}, 20}),
    nomDuCas<CasCoupure>);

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
    EXPECT_EQ(e.statut, 1);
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

// The checkout's client file afterwards (ACHAT on the shop).
const std::string CLIENTS_APRES_ACHAT = "1 13.30 0\n2 3.00 1\n7 0.00 2\n";

TEST(Verrou, UnVerrouImpossibleEstDitEtLaSessionContinue) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const Execution e = executerDans(
        dossier,
        {.entree = ACHAT, .clavier = Lancement::Clavier::Tube, .pannes = {"PANIER_PANNE_FLOCK=1"}});
    EXPECT_EQ(e.erreurs, sansVerrou("No locks available"));
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers.at("client.txt"), CLIENTS_APRES_ACHAT);
}

// A missing donnee/ is not a lock that failed: no lock notice.
TEST(Verrou, SansDossierDonneeAucunAvisDeVerrou) {
    RepertoireTemporaire dossier;
    fs::remove(dossier.chemin() / "donnee");
    const Execution e = executerDans(dossier, {.entree = ACHAT});
    EXPECT_EQ(e.erreurs.find("verrouillé"), std::string::npos) << e.erreurs;
}

// The user the tests run panier as when they need an ordinary one (as root, the rules of
// permissions and sticky folders do not apply), and another one who owns some files.
constexpr uid_t PERSONNE = 65534;
constexpr uid_t AUTRE = 65533;

// Sets *lancement to run panier as an ordinary user in dossier, whose files that user then
// owns; false (the test to be skipped) when privileges cannot be dropped here.
bool commeUtilisateurOrdinaire(const RepertoireTemporaire& dossier, Lancement* lancement) {
    if (::geteuid() != 0) {
        return true; // already one
    }
    // The launcher's child exits with 127 when the user cannot be taken (a user namespace
    // that does not map it, for instance).
    if (executer({.arguments = {"--help"}, .utilisateur = PERSONNE}).statut != 0) {
        return false;
    }
    lancement->utilisateur = PERSONNE;
    fs::permissions(dossier.chemin(), fs::perms(0755));
    for (const auto& element : fs::recursive_directory_iterator(dossier.chemin())) {
        if (::lchown(element.path().c_str(), PERSONNE, PERSONNE) != 0) {
            return false;
        }
    }
    return ::chown(dossier.chemin().c_str(), PERSONNE, PERSONNE) == 0;
}

TEST(Verrou, UnDossierDonneeIlliblePourLUtilisateurEstDitEtLaSessionContinue) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    Lancement lancement{.entree = ACHAT, .clavier = Lancement::Clavier::Tube};
    if (!commeUtilisateurOrdinaire(dossier, &lancement)) {
        GTEST_SKIP() << "privileges cannot be dropped: no ordinary user to run as";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: donnee/ cannot be handed to another user";
    }
    fs::permissions(dossier.chemin() / "donnee", fs::perms(0333));
    const Execution e = executerDans(dossier, lancement);
    fs::permissions(dossier.chemin() / "donnee", fs::perms(0755));
    // A folder that cannot be opened cannot be synced either: the save is made, but that it
    // is on disk cannot be confirmed.
    EXPECT_EQ(e.erreurs, sansVerrou("Permission denied") + nonConfirmee("Permission denied"));
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(contenuFichier(dossier.chemin() / "donnee" / "client.txt"), CLIENTS_APRES_ACHAT);
}

// A donnee/ the user may read but not search (mode 0666) holds no journal this process could
// find: the session goes on, each file it cannot open said with its reason, and nothing
// changes.
TEST(Reprise, UnDossierDonneeSansDroitDeTraverseeNArretePasLaSession) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    Lancement lancement{.entree = ACHAT, .clavier = Lancement::Clavier::Tube};
    if (!commeUtilisateurOrdinaire(dossier, &lancement)) {
        GTEST_SKIP() << "privileges cannot be dropped: no ordinary user to run as";
    }
    fs::permissions(dossier.chemin() / "donnee", fs::perms(0666));
    const Execution e = executerDans(dossier, lancement);
    fs::permissions(dossier.chemin() / "donnee", fs::perms(0755));
    EXPECT_EQ(e.erreurs, "fopen: Permission denied\nfopen: Permission denied\n\033[31mERREUR : "
                         "Aucun client n'est enregistré.\033[0m\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(dossier.donnees(), boutique());
}

// A read error while the unread part is copied: the save fails, the file is not cut short.
TEST(Sauvegarde, UneErreurDeLectureEnCopiantLaSuiteFaitEchouerLaSauvegarde) {
    RepertoireTemporaire dossier;
    const std::string registre = "1 12.50 0\nx 2 3\n4 5.00 0\n";
    remplir(&dossier, boutiqueAvec({{"client.txt", registre}}));
    const Execution e =
        executerDans(dossier, {.entree = ACHAT + "0\n",
                               .clavier = Lancement::Clavier::Tube,
                               .pannes = {"PANIER_PANNE_LECTURE=donnee/client.txt"}});
    EXPECT_EQ(e.erreurs, illisible("client.txt", 2) + "fopen: Input/output error\n" + ECHEC);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), registre);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

// donnee/ without its hidden files.
std::map<std::string, std::string> visibles(std::map<std::string, std::string> fichiers) {
    std::erase_if(fichiers, [](const auto& fichier) { return fichier.first.starts_with('.'); });
    return fichiers;
}

struct CasNonConfirmee {
    const char* nom;
    std::string panne;
    bool journalReste; // the journal is still there afterwards, for the next start
};

void PrintTo(const CasNonConfirmee& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class NonConfirmee : public testing::TestWithParam<CasNonConfirmee> {};

// The files are in place, but a failure after the renames is told, and the status is 1.
TEST_P(NonConfirmee, LesLignesDeLaSauvegardePuisLAvisEtLeStatutUn) {
    const CasNonConfirmee& cas = GetParam();
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const Execution e = executerDans(
        dossier,
        {.entree = CHANGEMENTS, .clavier = Lancement::Clavier::Tube, .pannes = {cas.panne}});
    EXPECT_EQ(e.erreurs, INVITE_MDP + nonConfirmee("Input/output error"));
    EXPECT_TRUE(e.sortie.ends_with(MENU_CHOIX + AU_REVOIR)) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(visibles(e.fichiers), APRES_CHANGEMENTS);
    EXPECT_EQ(intrus(dossier),
              cas.journalReste ? std::set<std::string>{".journal"} : std::set<std::string>{});

    const Execution suivante = executerDans(dossier, {.entree = ""});
    EXPECT_EQ(suivante.erreurs, (cas.journalReste ? REPRISE : "") + FIN_ENTREE);
    EXPECT_EQ(suivante.fichiers, APRES_CHANGEMENTS);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Pannes, NonConfirmee,
    testing::Values(
        // Directory syncs: the temporaries' folder, the journal's rename, the renames, the
        // journal's removal.
        CasNonConfirmee{"SynchronisationApresLesRenommages", "PANIER_PANNE_FSYNC_DOSSIER=3", true},
        CasNonConfirmee{"SynchronisationApresLeJournal", "PANIER_PANNE_FSYNC_DOSSIER=4", false},
        CasNonConfirmee{"SuppressionDuJournal", "PANIER_PANNE_UNLINK=donnee/.journal", true}),
    nomDuCas<CasNonConfirmee>);

TEST(Sauvegarde, UnPaiementDontLaMiseSurDisqueEchoueLeDitEtFinitParLeStatutUn) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const Execution e = executerDans(dossier, {.entree = ACHAT,
                                               .clavier = Lancement::Clavier::Tube,
                                               .pannes = {"PANIER_PANNE_FSYNC_DOSSIER=1"}});
    EXPECT_EQ(e.erreurs, nonConfirmee("Input/output error"));
    EXPECT_TRUE(e.sortie.ends_with("Payement effectué.\nAu revoir !\n")) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers.at("client.txt"), CLIENTS_APRES_ACHAT);
}

// A save whose target rename(2) would refuse, run as an ordinary user.
struct CasIrremplacable {
    const char* nom;
    const char* fichier; // the file that cannot be replaced
    bool collant;        // donnee/ is a shared sticky folder, the file another user's (0666)
    std::string entree;  // the session, the save given up
    std::string erreurs; // what the save says before the ERREUR line
    std::string prefixe; // standard error before the save's lines
};

void PrintTo(const CasIrremplacable& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class Irremplacable : public testing::TestWithParam<CasIrremplacable> {};

TEST_P(Irremplacable, LaSauvegardeEchoueAvantToutRenommage) {
    const CasIrremplacable& cas = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root: the files cannot be given to other users";
    }
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    Lancement lancement{.entree = cas.entree, .clavier = Lancement::Clavier::Tube};
    if (!commeUtilisateurOrdinaire(dossier, &lancement)) {
        GTEST_SKIP() << "privileges cannot be dropped: no ordinary user to run as";
    }
    const fs::path donnee = dossier.chemin() / "donnee";
    const fs::path cible = donnee / cas.fichier;
    if (cas.collant) {
        ASSERT_EQ(::chown(donnee.c_str(), 0, 0), 0);
        fs::permissions(donnee, fs::perms(01777));
        ASSERT_EQ(::chown(cible.c_str(), AUTRE, AUTRE), 0);
        fs::permissions(cible, fs::perms(0666));
    } else {
        fs::permissions(cible, fs::perms(0444));
    }
    const Execution e = executerDans(dossier, lancement);
    EXPECT_EQ(e.erreurs, cas.prefixe + cas.erreurs + ECHEC);
    EXPECT_TRUE(e.sortie.ends_with(REESSAYER + "Au revoir !\n")) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutique());
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Droits, Irremplacable,
    testing::Values(CasIrremplacable{"DossierCollantAuDepart", "articles.txt", true,
                                     CHANGEMENTS + "0\n",
                                     "\n Problème ouverture ficher\n"
                                     "donnee/articles.txt: Operation not permitted\n",
                                     INVITE_MDP},
                    CasIrremplacable{"DossierCollantAuPaiement", "client.txt", true, ACHAT + "0\n",
                                     "fopen: Operation not permitted\n", ""},
                    CasIrremplacable{"LectureSeuleAuPaiement", "client.txt", false, ACHAT + "0\n",
                                     "fopen: Permission denied\n", ""}),
    nomDuCas<CasIrremplacable>);

// Sets (oui) or clears the append-only attribute of chemin; false when this file system or
// user cannot.
bool ajoutSeul(const fs::path& chemin, bool oui) {
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    int drapeaux = 0;
    bool fait = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &drapeaux) == 0;
    drapeaux = oui ? drapeaux | FS_APPEND_FL : drapeaux & ~FS_APPEND_FL;
    fait = fait && ::ioctl(fd, FS_IOC_SETFLAGS, &drapeaux) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return fait;
}

// A data file made append-only (chattr +a): writable, yet rename cannot replace it.
struct CasAjoutSeul {
    const char* nom;
    const char* fichier;
    std::string entree;  // the session, the save given up
    std::string erreurs; // what the save says, the ERREUR line included
    std::string fin;     // the end of standard output
    int statut;
};

void PrintTo(const CasAjoutSeul& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class AjoutSeul : public testing::TestWithParam<CasAjoutSeul> {};

// The save fails before anything is written or promised (no journal left to a start that
// could not complete it), with the reason rename would give.
TEST_P(AjoutSeul, LaSauvegardeEchoueAvantLeJournal) {
    const CasAjoutSeul& cas = GetParam();
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const fs::path cible = dossier.chemin() / "donnee" / cas.fichier;
    if (!ajoutSeul(cible, true)) {
        GTEST_SKIP() << "no append-only attribute here (not root, or not this file system)";
    }
    const Execution e =
        executerDans(dossier, {.entree = cas.entree, .clavier = Lancement::Clavier::Tube});
    ASSERT_TRUE(ajoutSeul(cible, false));
    EXPECT_EQ(e.erreurs, cas.erreurs);
    EXPECT_TRUE(e.sortie.ends_with(cas.fin)) << e.sortie;
    EXPECT_EQ(e.statut, cas.statut);
    EXPECT_EQ(e.fichiers, boutique());
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Attributs, AjoutSeul,
    testing::Values(CasAjoutSeul{"Depart", "articles.txt", CHANGEMENTS + "0\n",
                                 INVITE_MDP +
                                     "\n Problème ouverture ficher\n"
                                     "donnee/articles.txt: Operation not permitted\n" +
                                     ECHEC,
                                 REESSAYER + "Au revoir !\n", 1},
                    CasAjoutSeul{"Paiement", "client.txt", ACHAT + "0\n",
                                 "fopen: Operation not permitted\n" + ECHEC,
                                 REESSAYER + "Au revoir !\n", 1},
                    CasAjoutSeul{"MotDePasse", "mdp.txt",
                                 CONNEXION + "13\n0\nnouveau\nnouveau\n5\n14\n",
                                 INVITE_MDP + "Erreur lors de l'ouverture du fichier.\n"
                                              "donnee/mdp.txt: Operation not permitted\n",
                                 "Au revoir !\n", 0}),
    nomDuCas<CasAjoutSeul>);

// A name under a temporary's that the save cannot clear: a folder, or in a shared sticky
// folder another user's file (the start's clean-up could not remove it either).
struct CasResteTenace {
    const char* nom;
    bool autre;         // another user's file, panier run as an ordinary user; else a folder
    const char* raison; // why it cannot be removed
};

void PrintTo(const CasResteTenace& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class ResteTenace : public testing::TestWithParam<CasResteTenace> {};

// The save fails before anything is renamed and says why the name cannot be cleared, not
// that it is taken.
TEST_P(ResteTenace, LaSauvegardeEchoueAvecSaRaison) {
    const CasResteTenace& cas = GetParam();
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const fs::path donnee = dossier.chemin() / "donnee";
    const fs::path reste = donnee / ".articles.txt.panier-nouveau";
    Lancement lancement{.entree = CHANGEMENTS + "0\n", .clavier = Lancement::Clavier::Tube};
    if (cas.autre) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "not root: the files cannot be given to other users";
        }
        std::ofstream(reste) << "reste\n";
        if (!commeUtilisateurOrdinaire(dossier, &lancement)) {
            GTEST_SKIP() << "privileges cannot be dropped: no ordinary user to run as";
        }
        ASSERT_EQ(::chown(donnee.c_str(), 0, 0), 0);
        fs::permissions(donnee, fs::perms(01777));
        ASSERT_EQ(::chown(reste.c_str(), AUTRE, AUTRE), 0);
    } else {
        fs::create_directory(reste);
    }
    const Execution e = executerDans(dossier, lancement);
    EXPECT_EQ(e.erreurs, INVITE_MDP + "\n Problème ouverture ficher\ndonnee/articles.txt: " +
                             cas.raison + "\n" + ECHEC);
    EXPECT_TRUE(e.sortie.ends_with(REESSAYER + "Au revoir !\n")) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    std::map<std::string, std::string> attendus = boutique();
    if (cas.autre) {
        attendus[reste.filename().string()] = "reste\n"; // untouched
    }
    EXPECT_EQ(e.fichiers, attendus);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{reste.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Restes, ResteTenace,
                         testing::Values(CasResteTenace{"UnDossier", false, "Is a directory"},
                                         CasResteTenace{"LeFichierDUnAutre", true,
                                                        "Operation not permitted"}),
                         nomDuCas<CasResteTenace>);

// A target that is a mount point of its own (a file bind-mounted over it, in a mount
// namespace of the test's own): rename cannot replace it, so the save fails before anything
// is promised.
TEST(CheminsParticuliers, UnPointDeMontageFaitEchouerLaSauvegardeAvantLeJournal) {
    if (std::system("unshare -m --propagation private true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no mount namespace can be made here: no file can be bind-mounted";
    }
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    std::ofstream(dossier.chemin() / "monte.txt") << ARTICLES;
    const Execution e = executerDans(
        dossier, {.entree = CHANGEMENTS + "0\n",
                  .clavier = Lancement::Clavier::Tube,
                  .devant = {"unshare", "-m", "--propagation", "private", "sh", "-c",
                             "mount --bind monte.txt donnee/articles.txt && exec \"$0\" \"$@\""}});
    EXPECT_EQ(e.erreurs, INVITE_MDP +
                             "\n Problème ouverture ficher\n"
                             "donnee/articles.txt: Device or resource busy\n" +
                             ECHEC);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutique());
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

// The manager's quit through a link into another folder: the link stays, its target holds
// the new data, and nothing is left beside it.
TEST(CheminsParticuliers, UnDepartATraversUnLienLaisseLeLienEtRemplaceSaCible) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutiqueAvec({{"promotion.txt", "<absent>"}}));
    const fs::path ailleurs = dossier.chemin() / "ailleurs";
    fs::create_directory(ailleurs);
    std::ofstream(ailleurs / "promotions.txt") << PROMOTIONS;
    const fs::path lien = dossier.chemin() / "donnee" / "promotion.txt";
    fs::create_symlink("../ailleurs/promotions.txt", lien);

    const Execution e = executerDans(dossier, {.entree = CHANGEMENTS});
    EXPECT_EQ(e.erreurs, INVITE_MDP);
    EXPECT_EQ(e.statut, 0);
    EXPECT_TRUE(fs::is_symlink(lien));
    EXPECT_EQ(contenuFichier(ailleurs / "promotions.txt"), APRES_CHANGEMENTS.at("promotion.txt"));
    EXPECT_EQ(e.fichiers, APRES_CHANGEMENTS);
    int entrees = 0;
    for ([[maybe_unused]] const auto& entree : fs::directory_iterator(ailleurs)) {
        ++entrees;
    }
    EXPECT_EQ(entrees, 1) << "a temporary file was left beside the link's target";
}

// ---------------------------------------------------------------------------------------
// Locks held: leftovers, the folders links lead into, and statuses after a save not confirmed

// A start without the lock (its notice given) removes no temporary: it may be another
// session's save in progress. The session itself goes on and saves.
TEST(Verrou, SansLeVerrouAucunResteNEstEfface) {
    RepertoireTemporaire dossier;
    const std::map<std::string, std::string> restes = {{".articles.txt.panier-nouveau", "en cours"},
                                                       {".journal.panier-nouveau", "en cours"}};
    remplir(&dossier, boutiqueAvec(restes));
    const Execution e = executerDans(
        dossier,
        {.entree = ACHAT, .clavier = Lancement::Clavier::Tube, .pannes = {"PANIER_PANNE_FLOCK=1"}});
    EXPECT_EQ(e.erreurs, sansVerrou("No locks available"));
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers, boutiqueAvec({{"client.txt", CLIENTS_APRES_ACHAT},
                                        {".articles.txt.panier-nouveau", "en cours"},
                                        {".journal.panier-nouveau", "en cours"}}));
}

// Two shops whose client file links into one shared folder, and a third whose link stays
// in its own donnee/.
struct ParLiens {
    RepertoireTemporaire racine;
    fs::path commun = racine.chemin() / "commun";
    RepertoireTemporaire premiere;
    RepertoireTemporaire seconde;

    ParLiens() {
        fs::create_directory(commun);
        std::ofstream(commun / "client.txt") << CLIENTS;
        for (RepertoireTemporaire* shop : {&premiere, &seconde}) {
            remplir(shop, boutiqueAvec({{"client.txt", "<absent>"}}));
            fs::create_symlink(commun / "client.txt", shop->chemin() / "donnee" / "client.txt");
        }
    }
    [[nodiscard]] std::string nomCommun() const { return fs::canonical(commun).string() + "/"; }
};

// While one shop's session holds the folder its client file links into, the other shop is
// refused at once, naming that folder: nothing asked, nothing written.
TEST(Verrou, UnDossierDeLienTenuParUneAutreSessionEstRefuse) {
    ParLiens liens;
    PanierLance premiere(liens.premiere, {.clavier = Lancement::Clavier::Tube});
    premiere.taper("2\n");
    ASSERT_TRUE(premiere.attendreSortie("Vous avez choisi l'interface client.\n"));
    const Execution e =
        executerDans(liens.seconde, {.entree = ACHAT, .clavier = Lancement::Clavier::Tube});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, "\033[31mERREUR : Le dossier " + liens.nomCommun() +
                             " est utilisé par une autre session de panier ; réessayez plus "
                             "tard.\033[0m\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(contenuFichier(liens.commun / "client.txt"), CLIENTS);
    (void)premiere.terminer();
}

// A link's folder that cannot be locked gets its notice, naming it, and the session goes on
// and saves through the link; a link that stays in donnee/ locks nothing more.
TEST(Verrou, UnDossierDeLienQuiNePeutEtreVerrouilleEstDit) {
    ParLiens liens;
    const Execution e = executerDans(
        liens.premiere,
        {.entree = ACHAT, .clavier = Lancement::Clavier::Tube, .pannes = {"PANIER_PANNE_FLOCK=2"}});
    EXPECT_EQ(e.erreurs, "Attention : " + liens.nomCommun() +
                             " ne peut pas être verrouillé (No locks available) ; une autre "
                             "session ouverte en même temps pourrait perdre des modifications.\n");
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(contenuFichier(liens.commun / "client.txt"), CLIENTS_APRES_ACHAT);

    RepertoireTemporaire dossier;
    remplir(&dossier, boutiqueAvec({{"client.txt", "<absent>"}, {"clients-2.txt", CLIENTS}}));
    fs::create_symlink("clients-2.txt", dossier.chemin() / "donnee" / "client.txt");
    const Execution interne = executerDans(
        dossier,
        {.entree = ACHAT, .clavier = Lancement::Clavier::Tube, .pannes = {"PANIER_PANNE_FLOCK=2"}});
    EXPECT_EQ(interne.erreurs, "");
    EXPECT_EQ(interne.statut, 0);
    EXPECT_EQ(interne.fichiers.at("clients-2.txt"), CLIENTS_APRES_ACHAT);
}

// A password change whose sync fails is in place but not confirmed: the notice at once, and
// the session, ended through its menu with everything else saved, gets the status 1.
TEST(Sauvegarde, UnMotDePasseNonConfirmeSurDisqueDonneLeStatutUn) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const Execution e = executerDans(dossier, {.entree = CONNEXION + "13\n0\nneuf neuf\n3\n14\n",
                                               .clavier = Lancement::Clavier::Tube,
                                               .pannes = {"PANIER_PANNE_FSYNC_DOSSIER=1"}});
    EXPECT_EQ(e.erreurs, INVITE_MDP + nonConfirmee("Input/output error"));
    EXPECT_NE(e.sortie.find("Mot de passe modifié avec succès!"), std::string::npos) << e.sortie;
    EXPECT_TRUE(e.sortie.ends_with(MENU_CHOIX + AU_REVOIR)) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutiqueAvec({{"mdp.txt", "qhxi 3"}}));
}

// A recovery completed whose last sync fails is told at start; the session goes on, saves,
// and ends with the status 1.
TEST(Reprise, UneRepriseNonConfirmeeSurDisqueDonneLeStatutUn) {
    RepertoireTemporaire dossier;
    remplir(&dossier,
            boutiqueAvec({{".client.txt.panier-nouveau", NOUVEAUX_CLIENTS},
                          {".journal", entete(3) + troisEntrees(NOUVEAUX_CLIENTS, PROMOTIONS)}}));
    // Directory syncs of the recovery: the renamed files' folder, then donnee/ once the
    // journal is removed.
    const Execution e = executerDans(dossier, {.entree = "2\n1\n0\n100\n100\n9\n0\n",
                                               .clavier = Lancement::Clavier::Tube,
                                               .pannes = {"PANIER_PANNE_FSYNC_DOSSIER=2"}});
    EXPECT_EQ(e.erreurs, REPRISE + nonConfirmee("Input/output error"));
    EXPECT_TRUE(e.sortie.ends_with("Au revoir !\n")) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutiqueAvec({{"client.txt", NOUVEAUX_CLIENTS}}));
}

} // namespace
