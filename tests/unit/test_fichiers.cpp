// Loading and saving the articles, clients and promotions files.

#include "core_logic/client.h"
#include "core_logic/responsable.h"
#include "support/capture.h"
#include "support/cas.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Saves, as a lot of its own, what ajouter puts in it; true when the file is in place.
template <typename Ajouter> bool sauver(Ajouter ajouter) {
    // The && skips valider() when ajouter reports failure, so a lot that could not be filled is
    // never committed. The result is then false, as it is when the commit itself ends in a state
    // other than Faite.
    Sauvegarde lot;
    return ajouter(&lot) && lot.valider().etat == IssueSauvegarde::Etat::Faite;
}

// Shared ground for the loader and saver tests: a temporary directory, one table of each kind, and
// a capture of standard error that is started before each test body. A test writes files through
// repertoire_, loads them into the tables, saves through sauver(), then compares the file's bytes
// and the messages.
class Fichiers : public testing::Test {
  protected:
    void SetUp() override { capture_.emplace(STDERR_FILENO); }
    // What the code under test wrote to standard error so far.
    std::string erreurs() { return capture_->fin(); }
    // Optional because the capture begins in SetUp() and not when the fixture is constructed.
    // Being declared first, it is destroyed last, after the directory and the tables.
    std::optional<Capture> capture_;

    // The loaders take no path and look for fixed names under donnee/, so this directory has to be
    // in place before any of them is called.
    DansRepertoireTemporaire repertoire_;
    TableArticles a_;
    TableClients c_;
    TablePromotions p_;

    int chargerArticles() {
        return chargementArticles(a_.refs, a_.poids, a_.volumes, a_.prix, TAILLE_MAX);
    }
    int chargerClients() { return charger_clients(c_.numeros, c_.cagnottes, c_.etats, TAILLE_MAX); }
    int chargerPromotions() { return chargementReduc(p_.refsArticle, p_.pourcentages, TAILLE_MAX); }
    // Reads the saved file back raw, so that tests compare the exact layout and not what a loader
    // would make of it.
    [[nodiscard]] std::string fichier(const char* nom) const {
        return contenuFichier(repertoire_.chemin() / "donnee" / nom);
    }
};

// Builds n numbered records, counting from 1: lignes(2, " 5\n") gives "1 5\n2 5\n". The model must
// bring its own newline, and n = 0 gives an empty text.
std::string lignes(int n, const std::string& modele) {
    std::string texte;
    for (int i = 1; i <= n; ++i) {
        texte += std::to_string(i) + modele;
    }
    return texte;
}

TEST_F(Fichiers, ArticlesLusQuelQueSoitLEspacementEtSauvesDansLaMiseEnPageDuFichier) {
    // The second record is spread over two lines, with its price alone on the second. It must
    // still load as one record, since any blank, a newline included, separates fields.
    repertoire_.ecrire("articles.txt", "\t 101\t  1.50\t 1.50\t 0.90\n102 6 6\n 2.4\n\n\n");
    ASSERT_EQ(chargerArticles(), 2);
    EXPECT_EQ(a_.refs[1], 102);
    EXPECT_EQ(a_.prix[1], 2.4F);
    // A third decimal shows that the save rounds to two: 1.791 is written as 1.79, while 2.4 is
    // padded to 2.40.
    a_.prix[0] = 1.791F;
    EXPECT_TRUE(sauver([&](Sauvegarde* lot) {
        return sauvegardArticles(a_.refs, a_.poids, a_.volumes, a_.prix, 2, {}, lot);
    }));
    EXPECT_EQ(erreurs(), "");
    EXPECT_EQ(fichier("articles.txt"),
              "\t 101\t  1.50\t 1.50\t 1.79\n\t 102\t  6.00\t 6.00\t 2.40\n");
}

// One damaged file and what its loader must report: lus is the number of records kept, and numero
// is the record that stopped the reading, counted from 1. In a table with room left, numero is
// therefore lus + 1.
struct CasIllisible {
    const char* nom;
    std::string contenu;
    int lus;
    int numero;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. PrintToString
// escapes the tabs and newlines, so the damaged content stays on one line in the output.
void PrintTo(const CasIllisible& cas, std::ostream* os) {
    *os << cas.nom << " " << testing::PrintToString(cas.contenu);
}

// Fichiers already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Illisible : public Fichiers, public testing::WithParamInterface<CasIllisible> {};

// A broken record keeps what came before it and says which record stopped the reading,
// since the next save would otherwise silently drop the rest of the file.
TEST_P(Illisible, SArreteALEnregistrementCasseEtLeDit) {
    const CasIllisible& cas = GetParam();
    repertoire_.ecrire(cas.nom, cas.contenu);
    const std::string nom = cas.nom;
    // Any name other than the first two goes to the promotions loader, so a case for a new kind of
    // file needs its own branch here.
    const int lus = nom == "articles.txt" ? chargerArticles()
                    : nom == "client.txt" ? chargerClients()
                                          : chargerPromotions();
    EXPECT_EQ(lus, cas.lus);
    EXPECT_EQ(erreurs(), "Attention : donnee/" + nom + " : enregistrement " +
                             std::to_string(cas.numero) +
                             " illisible, la suite du fichier est ignorée.\n");
}

// Besides plain letters, the cases cover a record cut short by the end of the file, nan and inf, a
// number too large for its type (1e999, 99999999999), and a percentage with decimals. In that last
// one, "12.5" gives 12 and completes record 2; the ".5" left over is then taken as the start of
// record 3, hence 2 records read and number 3 reported.
INSTANTIATE_TEST_SUITE_P(
    Cas, Illisible,
    testing::Values(CasIllisible{"articles.txt", "1 1 1 1\n2 2 2 2\n3 x 3 3\n4 4 4 4\n", 2, 3},
                    CasIllisible{"articles.txt", "1 1 1 1\n2 2 2", 1, 2},
                    CasIllisible{"articles.txt", "1 nan 1 1\n", 0, 1},
                    CasIllisible{"articles.txt", "1 1 1 1e999\n", 0, 1},
                    CasIllisible{"client.txt", "1 0.5 0\n99999999999 1.0 0\n", 1, 2},
                    CasIllisible{"client.txt", "1 0.5 0\n2 inf 0\n", 1, 2},
                    CasIllisible{"promotion.txt", "1\t10\n2\t12.5\n", 2, 3},
                    CasIllisible{"promotion.txt", "abc\n", 0, 1}));

TEST_F(Fichiers, FichiersVidesNeChargentRienSansMessage) {
    repertoire_.ecrire("articles.txt", "");
    // Blank lines alone count as an empty file, not as a broken first record.
    repertoire_.ecrire("client.txt", "\n\n");
    repertoire_.ecrire("promotion.txt", "");
    EXPECT_EQ(chargerArticles(), 0);
    EXPECT_EQ(chargerClients(), 0);
    EXPECT_EQ(chargerPromotions(), 0);
    EXPECT_EQ(erreurs(), "");
}

// An absent file gives -1, which callers can tell from the 0 of an empty one. Each loader has its
// own wording, and the promotions message ends without a newline.
TEST_F(Fichiers, FichiersAbsentsDonnentMoinsUnEtLeursMessages) {
    EXPECT_EQ(chargerArticles(), -1);
    EXPECT_EQ(chargerClients(), -1);
    EXPECT_EQ(chargerPromotions(), -1);
    EXPECT_EQ(erreurs(), "fopen: No such file or directory\n"
                         "fopen: No such file or directory\n"
                         "Problème ouverture fichier");
}

// The tables hold 100 records, so the 101st has no slot: each loader stops at 100 and leaves the
// last one in refs[99].
TEST_F(Fichiers, CentEtUniemeEnregistrementSignaleSaufPourLesPromotions) {
    repertoire_.ecrire("articles.txt", lignes(101, " 1 1 1\n"));
    repertoire_.ecrire("client.txt", lignes(101, " 1 0\n"));
    repertoire_.ecrire("promotion.txt", lignes(101, " 5\n"));
    EXPECT_EQ(chargerArticles(), 100);
    EXPECT_EQ(chargerClients(), 100);
    EXPECT_EQ(chargerPromotions(), 100);
    EXPECT_EQ(a_.refs[99], 100);
    // Two messages for three loads: the articles and clients loaders each print one, without a
    // newline, and the promotions loader prints nothing.
    EXPECT_EQ(erreurs(), "Tableau plein"
                         "Tableau plein");
    EXPECT_TRUE(sauver([&](Sauvegarde* lot) {
        return sauvegardeReduc(p_.refsArticle, p_.pourcentages, 100, {}, lot);
    }));
    EXPECT_EQ(fichier("promotion.txt"), lignes(100, "\t5\n"));
}

TEST_F(Fichiers, SoldesArrondisAuCentimeEtEtatsInhabituelsConserves) {
    // The second client is spread over three lines. Its balance of -0.004 rounds to zero but keeps
    // its sign, giving "-0.00", and its state 2 is written back unchanged. The float nearest to
    // 12.345 lies slightly above it, so it is written as 12.35.
    repertoire_.ecrire("client.txt", "42 12.345 0\n7\n-0.004\n2\n");
    ASSERT_EQ(chargerClients(), 2);
    EXPECT_EQ(c_.cagnottes[0], 12.345F);
    EXPECT_TRUE(sauver([&](Sauvegarde* lot) {
        return sauvegarde_clients(c_.numeros, c_.cagnottes, c_.etats, 2, {}, lot);
    }));
    EXPECT_EQ(fichier("client.txt"), "42 12.35 0\n7 -0.00 2\n");
    EXPECT_EQ(erreurs(), "");
}

// A count of 0 is a valid save: it replaces the old content with an empty file, and the record
// that was there is not carried over.
TEST_F(Fichiers, SauverRienLaisseUnFichierVide) {
    repertoire_.ecrire("promotion.txt", "1\t10\n");
    EXPECT_TRUE(sauver([&](Sauvegarde* lot) {
        return sauvegardeReduc(p_.refsArticle, p_.pourcentages, 0, {}, lot);
    }));
    EXPECT_EQ(fichier("promotion.txt"), "");
    EXPECT_EQ(erreurs(), "");
}

// A target that cannot be opened for writing is left as it is, with the saver's own
// message, and no temporary file stays behind.
TEST_F(Fichiers, SauvegardesEchoueesLaissentLaCibleEtAucunFichierTemporaire) {
    const auto donnee = repertoire_.chemin() / "donnee";
    for (const char* nom : {"articles.txt", "client.txt", "promotion.txt"}) {
        // A directory bearing the target's name makes opening for writing fail with EISDIR
        // whatever the user's rights, which a read-only file would not do for root.
        std::filesystem::create_directory(donnee / nom);
    }
    EXPECT_FALSE(sauver([&](Sauvegarde* lot) {
        return sauvegardArticles(a_.refs, a_.poids, a_.volumes, a_.prix, 0, {}, lot);
    }));
    EXPECT_FALSE(sauver([&](Sauvegarde* lot) {
        return sauvegarde_clients(c_.numeros, c_.cagnottes, c_.etats, 0, {}, lot);
    }));
    EXPECT_FALSE(sauver([&](Sauvegarde* lot) {
        return sauvegardeReduc(p_.refsArticle, p_.pourcentages, 0, {}, lot);
    }));
    // The messages come in the order of the three saves. Articles and promotions print their own
    // text followed by a line naming the path; clients print a single line.
    EXPECT_EQ(erreurs(), "\n Problème ouverture ficher\n"
                         "donnee/articles.txt: Is a directory\n"
                         "fopen: Is a directory\n"
                         "Problème ouverture fichier.\n"
                         "donnee/promotion.txt: Is a directory\n");
    // Exactly three entries, all directories, shows both that the targets were not replaced and
    // that no temporary file was left beside them.
    int entrees = 0;
    for (const auto& entree : std::filesystem::directory_iterator(donnee)) {
        EXPECT_TRUE(entree.is_directory()) << entree.path();
        ++entrees;
    }
    EXPECT_EQ(entrees, 3);
}

TEST_F(Fichiers, SauvegardesGardentLesDroitsDuFichierRemplace) {
    repertoire_.ecrire("client.txt", "1 0.00 0\n");
    const auto chemin = repertoire_.chemin() / "donnee" / "client.txt";
    // 0640 differs from the 0644 that a newly created file gets under the common umask of 022, so
    // a save that did not carry the old mode over would show.
    std::filesystem::permissions(chemin, std::filesystem::perms(0640));
    EXPECT_TRUE(sauver([&](Sauvegarde* lot) {
        return sauvegarde_clients(c_.numeros, c_.cagnottes, c_.etats, 0, {}, lot);
    }));
    EXPECT_EQ(std::filesystem::status(chemin).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(erreurs(), "");
}

TEST(Recherches, PremiereCorrespondanceOuMoinsUnSansLireUneColonneVide) {
    // The value 4 appears twice, so that returning 0 proves the first match wins. Searching from
    // colonne + 1 with a size of 1 sees only the 7: the 4 just beyond must not be found.
    const int colonne[] = {4, 7, 4};
    EXPECT_EQ(trouver_index_article(4, colonne, 3), 0);
    EXPECT_EQ(trouver_index_article(7, colonne, 3), 1);
    EXPECT_EQ(trouver_index_article(4, colonne + 1, 1), -1);
    // With a size of 0 or below the column must not be dereferenced, which a null pointer makes
    // certain to show.
    EXPECT_EQ(trouver_index_article(4, nullptr, 0), -1);
    EXPECT_EQ(trouver_index_article(4, nullptr, -1), -1);
    EXPECT_EQ(trouver_index_client(7, colonne, 3), 1);
    EXPECT_EQ(trouver_index_client(1, nullptr, 0), -1);

    // Starts at a value that neither search gives, so both 0 and -1 prove that the function wrote
    // its result. Only the failed search prints a message.
    int index = 5;
    Capture erreurs(STDERR_FILENO);
    rechercheRefArticle(colonne, 4, &index, 3);
    EXPECT_EQ(index, 0);
    rechercheRefArticle(colonne, 9, &index, 3);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(erreurs.fin(), "\t Article non trouvé.\n");

    // A cart reference is looked up over the catalogue's whole capacity, the last slot too.
    TableArticles articles;
    // With 42 in slot 3 and in the last slot, the lower index wins; once slot 3 is cleared, the
    // search has to reach TAILLE_MAX - 1.
    articles.refs[TAILLE_MAX - 1] = 42;
    articles.refs[3] = 42;
    EXPECT_EQ(trouver_article_du_panier(42, articles.refs), 3);
    articles.refs[3] = 0;
    EXPECT_EQ(trouver_article_du_panier(42, articles.refs), TAILLE_MAX - 1);
    EXPECT_EQ(trouver_article_du_panier(43, articles.refs), -1);
}

} // namespace

namespace {

// A stream over texte that fails with EIO once panne bytes have been read, like a disk that
// stops answering in the middle of a file.
class FluxEnPanne {
  public:
    // The stream's cookie is this object, so the callbacks read its members directly. flux_ is
    // declared last and is therefore opened once the text, the limit and the position are
    // initialised.
    FluxEnPanne(std::string texte, std::size_t panne)
        : texte_(std::move(texte)), panne_(panne),
          flux_(::fopencookie(this, "r",
                              {&FluxEnPanne::lire, nullptr, &FluxEnPanne::chercher, nullptr})) {
        // One byte at a time, so that the failure strikes exactly where it is asked for.
        (void)std::setvbuf(flux_, nullptr, _IONBF, 0);
    }
    ~FluxEnPanne() { (void)std::fclose(flux_); }
    // A copy would close the same stream a second time, and its cookie would still point at the
    // first object.
    FluxEnPanne(const FluxEnPanne&) = delete;
    FluxEnPanne& operator=(const FluxEnPanne&) = delete;

    [[nodiscard]] std::FILE* flux() const { return flux_; }

  private:
    // Gives the smallest of what was asked, what remains before the failure and what remains of
    // the text. If panne_ lies beyond the end of the text, the reads end with 0, an ordinary end
    // of file, and the error never occurs.
    static ssize_t lire(void* cookie, char* tampon, std::size_t taille) {
        auto* soi = static_cast<FluxEnPanne*>(cookie);
        if (soi->position_ >= soi->panne_) {
            errno = EIO;
            return -1;
        }
        const std::size_t n =
            std::min({taille, soi->panne_ - soi->position_, soi->texte_.size() - soi->position_});
        std::memcpy(tampon, soi->texte_.data() + soi->position_, n);
        soi->position_ += n;
        return static_cast<ssize_t>(n);
    }
    // Answers only a request for the current position, a move of 0 from SEEK_CUR, as ftell makes.
    // Any real move is refused, so code that reads this stream can note offsets but cannot rewind.
    static int chercher(void* cookie, off64_t* position, int depuis) {
        auto* soi = static_cast<FluxEnPanne*>(cookie);
        if (depuis != SEEK_CUR || *position != 0) {
            return -1;
        }
        *position = static_cast<off64_t>(soi->position_);
        return 0;
    }

    std::string texte_;
    std::size_t panne_;
    std::size_t position_ = 0;
    std::FILE* flux_;
};

// A stream over a text held in memory.
struct FluxEnMemoire {
    // fmemopen reads straight from the string's buffer, so texte_ must be declared before flux_
    // and stay unmodified while the stream is open. The size passed leaves out the terminating
    // null, which is therefore never read as data.
    explicit FluxEnMemoire(std::string texte)
        : texte_(std::move(texte)), flux_(::fmemopen(texte_.data(), texte_.size(), "r")) {}
    ~FluxEnMemoire() { (void)std::fclose(flux_); }
    FluxEnMemoire(const FluxEnMemoire&) = delete;
    FluxEnMemoire& operator=(const FluxEnMemoire&) = delete;

    std::string texte_;
    std::FILE* flux_;
};

// suite holds the byte offset where the unread part starts, then the number of its first record,
// counted from 1. {-1, 0} means that everything was read.
struct CasSuite {
    const char* nom;
    std::string texte;
    int lus;
    PartieNonLue suite;
    std::string erreurs;
};

void PrintTo(const CasSuite& cas, std::ostream* os) {
    *os << cas.nom;
}

class Suite : public testing::TestWithParam<CasSuite> {};

// Where a loader stops, the unread part starts at the first non-blank character of the
// first record it did not load.
TEST_P(Suite, CommenceAuPremierEnregistrementNonCharge) {
    const CasSuite& cas = GetParam();
    FluxEnMemoire memoire(cas.texte);
    TableClients c;
    Capture erreurs(STDERR_FILENO);
    // A capacity of 2 lets a three-record text fill the table.
    const int lus = lireClients(memoire.flux_, c.numeros, c.cagnottes, c.etats, 2, &c.suite);
    EXPECT_EQ(erreurs.fin(), cas.erreurs);
    EXPECT_EQ(lus, cas.lus);
    EXPECT_EQ(c.suite.debut, cas.suite.debut);
    EXPECT_EQ(c.suite.numero, cas.suite.numero);
}

// Offsets count bytes from 0. In the second case "1 1 0\n" takes 6 bytes, then a newline, two
// spaces and a tab take 4, so record 2 starts at 10. In the third, two records take 12 bytes and
// three spaces bring record 3 to 15. The first case fills the table exactly and has only blanks
// after it, so nothing is reported. In the last, an unreadable record after a full table gives the
// unreadable message in place of "Tableau plein".
INSTANTIATE_TEST_SUITE_P(
    Clients, Suite,
    testing::Values(
        CasSuite{"LuJusquAuBout", "1 1 0\n2 2 0\n \n", 2, {-1, 0}, ""},
        CasSuite{"EnregistrementIllisible",
                 "1 1 0\n\n  \t2 x 0\n",
                 1,
                 {10, 2},
                 "Attention : donnee/client.txt : enregistrement 2 illisible, la suite du fichier "
                 "est ignorée.\n"},
        CasSuite{"TablePleine", "1 1 0\n2 2 0\n   3 3 0\n", 2, {15, 3}, "Tableau plein"},
        CasSuite{"TablePleineEtSuiteIllisible",
                 "1 1 0\n2 2 0\nabc",
                 2,
                 {12, 3},
                 "Attention : donnee/client.txt : enregistrement 3 illisible, la suite du fichier "
                 "est ignorée.\n"}),
    nomDuCas<CasSuite>);

// A file that is there but cannot be read is kept whole by the next save, never emptied.
TEST_F(Fichiers, UnFichierPresentMaisIllisiblePasseEntierPourNonLu) {
    // A directory stands in for a file that exists but cannot be read. Both loaders return -1
    // here, so only suite tells the cases apart: offset 0 and record 1 mean the whole file is
    // unread, -1 means there is nothing to keep.
    std::filesystem::create_directory(repertoire_.chemin() / "donnee" / "client.txt");
    EXPECT_EQ(charger_clients(c_.numeros, c_.cagnottes, c_.etats, TAILLE_MAX, &c_.suite), -1);
    EXPECT_EQ(c_.suite.debut, 0);
    EXPECT_EQ(c_.suite.numero, 1);
    EXPECT_EQ(chargementReduc(p_.refsArticle, p_.pourcentages, TAILLE_MAX, &p_.suite), -1);
    EXPECT_EQ(p_.suite.debut, -1) << "an absent file has nothing unread";
    EXPECT_EQ(erreurs(), "fopen: Is a directory\nProblème ouverture fichier");
}

TEST(Suite, UneTableDesPromotionsPleineSArreteSansBruitAvantLaSuite) {
    FluxEnMemoire memoire("1 10\n2 20\n\n 3 30\n");
    TablePromotions p;
    Capture erreurs(STDERR_FILENO);
    EXPECT_EQ(lirePromotions(memoire.flux_, p.refsArticle, p.pourcentages, 2, &p.suite), 2);
    EXPECT_EQ(erreurs.fin(), "");
    // Two records of 5 bytes, an empty line and a space put the 3 at offset 12.
    EXPECT_EQ(p.suite.debut, 12);
    EXPECT_EQ(p.suite.numero, 3);
}

// A read error is not the end of the file: the record it cut short is dropped (not read as
// "1" and "2" from "12"), and the unread part starts with it.
TEST(Suite, UneErreurDeLectureAbandonneLEnregistrementCoupeEtLeGardeNonLu) {
    const std::string texte = "\t 101\t  1.50\t 1.50\t 0.90\n\t 102\t  6.00\t 6.00\t 12.40\n";
    // The first line takes 25 bytes and the 102 starts at offset 27. Failing after 45 bytes stops
    // just before the second price, when three fields of the record are already read; after 27,
    // just before its first digit; after 26, among the blanks that precede it.
    for (const std::size_t panne : {std::size_t{45}, std::size_t{27}, std::size_t{26}}) {
        SCOPED_TRACE(panne);
        FluxEnPanne flux(texte, panne);
        TableArticles a;
        Capture erreurs(STDERR_FILENO);
        EXPECT_EQ(
            lireArticles(flux.flux(), a.refs, a.poids, a.volumes, a.prix, TAILLE_MAX, &a.suite), 1);
        EXPECT_EQ(erreurs.fin(),
                  "Attention : donnee/articles.txt : erreur de lecture (Input/output error), la "
                  "suite du fichier est ignorée.\n");
        EXPECT_EQ(a.refs[0], 101);
        // When the failure comes at 26 the loader has not got past the blanks, so the unread part
        // starts where reading stopped. In the other two cases it starts at the record's first
        // character, 27, however many fields had been read.
        EXPECT_EQ(a.suite.debut, panne == 26 ? 26 : 27);
        EXPECT_EQ(a.suite.numero, 2);
    }
}

} // namespace
