// A data folder created whole: its four files appear together, with their rights, or not at
// all; and what a lot of several files may hold.

#include "core_logic/journal.h"
#include "core_logic/sauvegarde.h"
#include "core_logic/tables.h"
#include "support/repertoire.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool rien(std::FILE* /*flux*/) {
    return true;
}

// The four files of a new shop: three empty tables and the password "patron" shifted by 3.
const std::array<FichierNeuf, 4> BOUTIQUE_NEUVE = {
    FichierNeuf{"articles.txt", Droits::Partages, rien},
    FichierNeuf{"client.txt", Droits::Partages, rien},
    FichierNeuf{"promotion.txt", Droits::Partages, rien},
    FichierNeuf{"mdp.txt", Droits::Prives,
                [](std::FILE* flux) { return std::fputs("sdwurq 3", flux) >= 0; }}};

int creerBoutique() {
    return creerDossier("donnee", BOUTIQUE_NEUVE.data(), static_cast<int>(BOUTIQUE_NEUVE.size()));
}

fs::perms droits(const fs::path& chemin) {
    return fs::status(chemin).permissions();
}

TEST(CreationDuDossier, LesQuatreFichiersParaissentEnsembleAvecLeursDroits) {
    const DansRepertoireTemporaire repertoire;
    for (const bool vide : {false, true}) {
        SCOPED_TRACE(vide ? "an empty donnee/" : "no donnee/");
        fs::remove_all("donnee");
        if (vide) {
            fs::create_directory("donnee");
        }
        ASSERT_EQ(creerBoutique(), 0);
        const mode_t masque = ::umask(0);
        ::umask(masque);
        EXPECT_EQ(repertoire.donnees(),
                  (std::map<std::string, std::string>{{"articles.txt", ""},
                                                      {"client.txt", ""},
                                                      {"promotion.txt", ""},
                                                      {"mdp.txt", "sdwurq 3"}}));
        EXPECT_EQ(droits("donnee/mdp.txt"), fs::perms(0600));
        EXPECT_EQ(droits("donnee/client.txt"), fs::perms(0666 & ~masque));
        EXPECT_FALSE(fs::exists(".donnee.panier-nouveau"));
    }
}

// A donnee/ that holds a file already is left as it was, and nothing else stays.
TEST(CreationDuDossier, UnDossierQuiTientDejaUnFichierNeChangePas) {
    const DansRepertoireTemporaire repertoire;
    repertoire.ecrire("client.txt", "1 2.00 0\n");
    const int erreur = creerBoutique();
    EXPECT_TRUE(erreur == ENOTEMPTY || erreur == EEXIST) << erreur;
    EXPECT_EQ(repertoire.donnees(),
              (std::map<std::string, std::string>{{"client.txt", "1 2.00 0\n"}}));
    EXPECT_FALSE(fs::exists(".donnee.panier-nouveau"));
}

// What a creation cut short leaves is removed by the next start.
TEST(CreationDuDossier, UnDossierNeufLaisseParUnArretEstEffaceAuDemarrage) {
    const DansRepertoireTemporaire repertoire;
    fs::remove_all("donnee");
    fs::create_directory(".donnee.panier-nouveau");
    std::FILE* flux = std::fopen(".donnee.panier-nouveau/client.txt", "w");
    ASSERT_NE(flux, nullptr);
    std::fclose(flux);
    Reprise reprise;
    EXPECT_EQ(reprendreSauvegarde(&reprise), 0);
    EXPECT_FALSE(reprise.terminee);
    EXPECT_FALSE(fs::exists(".donnee.panier-nouveau"));
}

// A creation under way holds its hidden folder (here through a description of its own, as
// another process would): a second creation is refused (EWOULDBLOCK) and a start's clean-up
// leaves it, its file untouched; once released, the folder is reused emptied.
TEST(CreationDuDossier, UnDossierNeufTenuParUneAutreCreationNEstNiReprisNiEfface) {
    const DansRepertoireTemporaire repertoire;
    fs::remove_all("donnee");
    fs::create_directory(".donnee.panier-nouveau");
    std::FILE* flux = std::fopen(".donnee.panier-nouveau/mdp.txt", "w");
    ASSERT_NE(flux, nullptr);
    std::fputs("autre 1", flux);
    std::fclose(flux);
    const int tenu = ::open(".donnee.panier-nouveau", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(::flock(tenu, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(creerBoutique(), EWOULDBLOCK);
    Reprise reprise;
    EXPECT_EQ(reprendreSauvegarde(&reprise), 0);
    EXPECT_FALSE(fs::exists("donnee"));
    std::ifstream lu(".donnee.panier-nouveau/mdp.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lu), {}), "autre 1");
    ::close(tenu);

    ASSERT_EQ(creerBoutique(), 0);
    EXPECT_EQ(repertoire.donnees(), (std::map<std::string, std::string>{{"articles.txt", ""},
                                                                        {"client.txt", ""},
                                                                        {"promotion.txt", ""},
                                                                        {"mdp.txt", "sdwurq 3"}}));
    EXPECT_FALSE(fs::exists(".donnee.panier-nouveau"));
}

// A journal names only the table files: a lot of several files with the password file is
// refused before anything is written, and nothing changes.
TEST(Lot, PlusieursFichiersDontLeMotDePasseSontRefusesSansRienChanger) {
    const DansRepertoireTemporaire repertoire;
    repertoire.ecrire("client.txt", "1 2.00 0\n");
    repertoire.ecrire("mdp.txt", "sdwurq 3");
    {
        Sauvegarde lot;
        ASSERT_EQ(lot.ajouter(FICHIER_CLIENTS, Droits::Partages, rien), 0);
        ASSERT_EQ(lot.ajouter(FICHIER_MDP, Droits::Prives, rien), 0);
        const Sauvegarde::Bilan bilan = lot.valider();
        EXPECT_EQ(bilan.erreur, EINVAL);
        EXPECT_EQ(bilan.etape, Sauvegarde::Etape::Rien);
    }
    EXPECT_EQ(repertoire.donnees(), (std::map<std::string, std::string>{
                                        {"client.txt", "1 2.00 0\n"}, {"mdp.txt", "sdwurq 3"}}));
}

} // namespace
