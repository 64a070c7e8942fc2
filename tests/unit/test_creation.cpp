// A new shop's four files appear together, with their rights, or not at all; what a crash
// left is removed only by the holder of donnee/'s lock; and what a lot of several files may
// hold.

#include "stockage/sauvegarde.h"
#include "support/capture.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string motDePasse = "sdwurq 3";

const std::map<std::string, std::string> BOUTIQUE_NEUVE = {
    {"articles.txt", ""}, {"client.txt", ""}, {"promotion.txt", ""}, {"mdp.txt", "sdwurq 3"}};

fs::perms droits(const fs::path& chemin) {
    return fs::status(chemin).permissions();
}

// Without donnee/, in an empty one, and in one holding another file: the four files, the
// password owner only, nothing else, and an existing donnee/ keeps its own mode.
TEST(CreationDeLaBoutique, LesQuatreFichiersParaissentEnsembleAvecLeursDroits) {
    const mode_t masque = ::umask(0);
    ::umask(masque);
    for (const int depart : {0, 1, 2}) {
        SCOPED_TRACE(depart);
        const DansRepertoireTemporaire repertoire;
        std::map<std::string, std::string> attendus = BOUTIQUE_NEUVE;
        if (depart == 0) {
            fs::remove("donnee");
        } else {
            fs::permissions("donnee", fs::perms(02750));
        }
        if (depart == 2) {
            repertoire.ecrire("lisez-moi.txt", "notes\n");
            attendus["lisez-moi.txt"] = "notes\n";
        }
        Verrous verrous;
        const Capture erreurs(STDERR_FILENO);
        EXPECT_EQ(creerBoutique(&verrous, motDePasse).etat, IssueSauvegarde::Etat::Faite);
        EXPECT_EQ(repertoire.donnees(), attendus);
        EXPECT_EQ(droits("donnee/mdp.txt"), fs::perms(0600));
        EXPECT_EQ(droits("donnee/client.txt"), fs::perms(0666 & ~masque));
        EXPECT_EQ(droits("donnee"), fs::perms(depart == 0 ? 0777 & ~masque : 02750));
        std::size_t noms = 0;
        for ([[maybe_unused]] const auto& entree : fs::directory_iterator("donnee")) {
            ++noms;
        }
        EXPECT_EQ(noms, attendus.size());
        EXPECT_TRUE(verrous.tient("donnee/"));
    }
}

// A file that appeared in donnee/ after the first check is found again under the lock: the
// shop is refused, the file kept, and nothing else made.
TEST(CreationDeLaBoutique, UnFichierParuEntreTempsEstRefuseSansRienChanger) {
    const DansRepertoireTemporaire repertoire;
    Verrous verrous;
    const Capture capture(STDERR_FILENO);
    ASSERT_TRUE(ouvrirDonnees(&verrous, false).tenue());
    repertoire.ecrire("client.txt", "1 2.00 0\n");
    EXPECT_EQ(creerBoutique(&verrous, motDePasse).etat, IssueSauvegarde::Etat::Echec);
    EXPECT_EQ(repertoire.donnees(),
              (std::map<std::string, std::string>{{"client.txt", "1 2.00 0\n"}}));
}

// A shop whose save fails (the password file beyond a file-size limit) leaves no donnee/
// when it made it.
TEST(CreationDeLaBoutique, UnEchecNeLaissePasLeDossierQuElleAFait) {
    const DansRepertoireTemporaire repertoire;
    fs::remove("donnee");
    Verrous verrous;
    const Capture capture(STDERR_FILENO);
    const auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limite), 0);
    const rlimit petite{1, limite.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &petite), 0);
    const IssueSauvegarde issue = creerBoutique(&verrous, motDePasse);
    ::setrlimit(RLIMIT_FSIZE, &limite);
    std::signal(SIGXFSZ, ancienSignal);
    EXPECT_EQ(issue.etat, IssueSauvegarde::Etat::Echec);
    EXPECT_EQ(issue.erreur, EFBIG);
    EXPECT_FALSE(fs::exists("donnee"));
}

// The temporaries and the journal's own that a crash left are removed by a start that holds
// donnee/, and left by one that does not: they may be another session's save in progress.
TEST(Reprise, LesRestesNeSontEffacesQueSousLeVerrou) {
    const DansRepertoireTemporaire repertoire;
    for (const char* reste :
         {".mdp.txt.panier-nouveau", ".client.txt.panier-nouveau", ".journal.panier-nouveau"}) {
        repertoire.ecrire(reste, "à moitié");
    }
    const std::size_t restes = repertoire.donnees().size();
    {
        const Verrous sansVerrou; // never taken
        Capture rien(STDERR_FILENO);
        EXPECT_EQ(reprendreSauvegarde(sansVerrou).etat, IssueSauvegarde::Etat::Faite);
        EXPECT_EQ(rien.fin(), ""); // no journal: nothing to tell
        EXPECT_EQ(repertoire.donnees().size(), restes);
    }
    Verrous verrous;
    const Capture capture(STDERR_FILENO);
    ASSERT_TRUE(verrous.prendre(false));
    // Held here, the folder is refused to another holder.
    Verrous autre;
    EXPECT_FALSE(autre.prendre(false));
    EXPECT_EQ(reprendreSauvegarde(verrous).etat, IssueSauvegarde::Etat::Faite);
    EXPECT_EQ(repertoire.donnees(), (std::map<std::string, std::string>{}));
}

// A journal names the three tables or the four files: a lot of two files, one of them the
// password file, is refused before anything is written, and nothing changes.
TEST(Lot, PlusieursFichiersDontLeMotDePasseSontRefusesSansRienChanger) {
    const DansRepertoireTemporaire repertoire;
    repertoire.ecrire("client.txt", "1 2.00 0\n");
    repertoire.ecrire("mdp.txt", "sdwurq 3");
    {
        const Capture capture(STDERR_FILENO);
        Sauvegarde lot;
        ASSERT_EQ(lot.ajouter(FICHIER_CLIENTS, ""), 0);
        ASSERT_EQ(lot.ajouter(FICHIER_MDP, ""), 0);
        const IssueSauvegarde issue = lot.valider();
        EXPECT_EQ(issue.etat, IssueSauvegarde::Etat::Echec);
        EXPECT_EQ(issue.erreur, EINVAL);
    }
    EXPECT_EQ(repertoire.donnees(), (std::map<std::string, std::string>{
                                        {"client.txt", "1 2.00 0\n"}, {"mdp.txt", "sdwurq 3"}}));
}

} // namespace
