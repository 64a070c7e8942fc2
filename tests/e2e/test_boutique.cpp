// A shop from nothing and a first hour without a stumble: panier --init, the notices about
// a missing or unwritable donnee/, the system's reasons in the user's language (and nothing
// else of the locale), and a usage text that fits 80 columns.

#include "e2e/init_commun.h"
#include "e2e/resp_commun.h"
#include "e2e/session_client.h"
#include "e2e/stockage_commun.h"
#include "support/cas.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace init;

const std::string REFUS_DECALAGE = "\t Veuillez entrer un nombre valide : ";
const std::string TROP_LONG = "\t /!/ Mot de passe trop long /!/ \n";
const std::string DIFFERENTS = "\tLes mot de passe ne sont pas identiques !\n";
const std::string ECHEC_MDP = "\t/!/ Erreur lors du changement de mot de passe. /!/\n";
const std::string VERROU = "\033[31mERREUR : Le dossier donnee/ est utilisé par une autre "
                           "session de panier ; réessayez plus tard.\033[0m\n";

std::string noticeSansDossier(const RepertoireTemporaire& dossier) {
    return "Attention : aucun dossier donnee/ dans " + fs::canonical(dossier.chemin()).string() +
           " ; les fichiers de la boutique y sont attendus.\n";
}

std::string noticeNonInscriptible(const std::string& raison) {
    return "Attention : donnee/ n'est pas accessible en écriture (" + raison +
           ") ; aucune sauvegarde ne pourra être faite.\n";
}

mode_t umaskCourant() {
    const mode_t masque = ::umask(0);
    ::umask(masque);
    return masque;
}

fs::perms droits(const fs::path& chemin) {
    return fs::status(chemin).permissions() & fs::perms::all;
}

// ---------------------------------------------------------------------------------------
// --init

struct CasInit {
    const char* nom;
    Depart depart;
    std::string entree;
    std::string sortie; // what follows the first prompt
};

void PrintTo(const CasInit& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class InitReussie : public testing::TestWithParam<CasInit> {};

TEST_P(InitReussie, CreeLesQuatreFichiersEtLaConnexionSOuvreAvecLeMotDePasse) {
    const CasInit& cas = GetParam();
    const RepertoireTemporaire dossier;
    preparer(dossier, cas.depart);
    const Execution e =
        executerDans(dossier, Lancement{.entree = cas.entree, .arguments = {"--init"}});
    EXPECT_EQ(e.sortie, INVITE_NOUVEAU + cas.sortie);
    EXPECT_EQ(e.erreurs, "");
    EXPECT_EQ(e.statut, 0);
    std::map<std::string, std::string> attendus = BOUTIQUE_VIDE;
    if (cas.depart == Depart::AutreFichier) {
        attendus["lisez-moi.txt"] = "notes\n";
    }
    EXPECT_EQ(e.fichiers, attendus);
    const fs::path donnee = dossier.chemin() / "donnee";
    const auto partages = static_cast<fs::perms>(0666 & ~umaskCourant());
    EXPECT_EQ(droits(donnee / "mdp.txt"), fs::perms::owner_read | fs::perms::owner_write);
    for (const char* nom : {"articles.txt", "client.txt", "promotion.txt"}) {
        EXPECT_EQ(droits(donnee / nom), partages) << nom;
    }
    if (cas.depart == Depart::Absent) {
        EXPECT_EQ(droits(donnee), static_cast<fs::perms>(0777 & ~umaskCourant()));
    }
    EXPECT_EQ(std::set<std::string>{}, [&] {
        std::set<std::string> autres;
        for (const auto& entree : fs::directory_iterator(donnee)) {
            const std::string nom = entree.path().filename().string();
            if (attendus.count(nom) == 0) {
                autres.insert(nom);
            }
        }
        return autres;
    }());

    // The shop opens: the manager logs in with the new password and quits, saving.
    const Execution connexion = executerDans(dossier, {.entree = resp::CONNEXION + "14\n"});
    EXPECT_EQ(connexion.sortie, resp::session({}));
    EXPECT_EQ(connexion.statut, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Init, InitReussie,
    testing::Values(CasInit{"SansDossier", Depart::Absent, "patron\npatron\n3\n",
                            INVITE_CONFIRMATION + INVITE_DECALAGE + PRETE},
                    CasInit{"DossierVide", Depart::Vide, "patron\npatron\n3\n",
                            INVITE_CONFIRMATION + INVITE_DECALAGE + PRETE},
                    CasInit{"DossierSansLesQuatreFichiers", Depart::AutreFichier,
                            "patron\npatron\n3\n", INVITE_CONFIRMATION + INVITE_DECALAGE + PRETE},
                    // The change dialogue's reading rules: blank lines skipped, two words on one
                    // line, a refused shift read again.
                    CasInit{"LignesVidesDeuxMotsEtDecalageRefuse", Depart::Absent,
                            "\n\npatron patron\nx\n-1\n3\n",
                            INVITE_CONFIRMATION + INVITE_DECALAGE + REFUS_DECALAGE +
                                REFUS_DECALAGE + PRETE},
                    // A last answer without its newline counts as if it had one.
                    CasInit{"DecalageSansSautDeLigne", Depart::Absent, "patron\npatron\n3",
                            INVITE_CONFIRMATION + INVITE_DECALAGE + PRETE}),
    nomDuCas<CasInit>);

struct CasRefus {
    const char* nom;
    std::string entree;
    std::string sortie; // what follows the first prompt
    std::string erreurs;
};

void PrintTo(const CasRefus& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class InitRefusee : public testing::TestWithParam<std::tuple<CasRefus, Depart>> {};

TEST_P(InitRefusee, NeCreeRienEtFinitParLeStatutUn) {
    const auto& [cas, depart] = GetParam();
    const RepertoireTemporaire dossier;
    preparer(dossier, depart);
    const Execution e =
        executerDans(dossier, Lancement{.entree = cas.entree, .arguments = {"--init"}});
    EXPECT_EQ(e.sortie, INVITE_NOUVEAU + cas.sortie);
    EXPECT_EQ(e.erreurs, cas.erreurs);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(fs::exists(dossier.chemin() / "donnee"), depart != Depart::Absent);
    const std::map<std::string, std::string> autre = {{"lisez-moi.txt", "notes\n"}};
    EXPECT_EQ(e.fichiers, depart == Depart::AutreFichier ? autre : decltype(autre){});
}

INSTANTIATE_TEST_SUITE_P(
    Init, InitRefusee,
    testing::Combine(
        testing::Values(CasRefus{"EntreesDifferentes", "patron\npatrom\n3\n",
                                 INVITE_CONFIRMATION + INVITE_DECALAGE + ECHEC_MDP, DIFFERENTS},
                        CasRefus{"MotDe21Caracteres",
                                 "abcdefghijklmnopqrstu\nabcdefghijklmnopqrstu\n3\n", TROP_LONG,
                                 ""},
                        CasRefus{"FinDEntreeAvantLaConfirmation", "patron\n", INVITE_CONFIRMATION,
                                 resp::FIN_ENTREE},
                        CasRefus{"FinDEntreeAvantLeDecalage", "patron\npatron\n",
                                 INVITE_CONFIRMATION + INVITE_DECALAGE, resp::FIN_ENTREE},
                        // The confirmation is taken without its newline; the shift is missing.
                        CasRefus{"ConfirmationSansSautDeLigne", "patron\npatron",
                                 INVITE_CONFIRMATION + INVITE_DECALAGE, resp::FIN_ENTREE}),
        testing::Values(Depart::Absent, Depart::Vide, Depart::AutreFichier)),
    [](const testing::TestParamInfo<std::tuple<CasRefus, Depart>>& instance) {
        const Depart depart = std::get<1>(instance.param);
        return std::string(std::get<0>(instance.param).nom) +
               (depart == Depart::Absent ? "SansDossier"
                : depart == Depart::Vide ? "DossierVide"
                                         : "AutreFichier");
    });

TEST(Init, UnMotDe20CaracteresEstAccepte) {
    const RepertoireTemporaire dossier;
    const std::string mot(20, 'a');
    const Execution e = executerDans(
        dossier, Lancement{.entree = mot + "\n" + mot + "\n0\n", .arguments = {"--init"}});
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers.at("mdp.txt"), mot + " 0");
}

class InitEnPanne : public testing::TestWithParam<std::tuple<const char*, Depart>> {};

// The file a failed step of --init's save is told with: the temporary whose sync failed (the
// fsync calls in the order of the instantiation below), else the journal, which every other
// step makes durable.
std::string fichierEnPanne(const std::string& panne, Depart depart) {
    const std::string fsync = "PANIER_PANNE_FSYNC=";
    if (!panne.starts_with(fsync)) {
        return ".journal";
    }
    const int temporaire =
        std::stoi(panne.substr(fsync.size())) - (depart == Depart::Absent ? 1 : 0);
    const std::array<const char*, 4> fichiers = {"articles.txt", "client.txt", "promotion.txt",
                                                 "mdp.txt"};
    return temporaire >= 1 && temporaire <= 4
               ? fichiers.at(static_cast<std::size_t>(temporaire - 1))
               : ".journal";
}

// A shop that cannot be saved whole is not made, and not said to be: the step that fails
// before the journal is in place (each of the four temporaries' syncs, the sync of their
// folder, the journal's own, the journal's rename, the sync that makes it durable) leaves no
// file and, when --init made it, no donnee/.
TEST_P(InitEnPanne, NeLaisseRienEtFinitParLeStatutUn) {
    const auto& [panne, depart] = GetParam();
    const RepertoireTemporaire dossier;
    preparer(dossier, depart);
    const Execution e = executerDans(
        dossier,
        Lancement{.entree = "patron\npatron\n3\n", .arguments = {"--init"}, .pannes = {panne}});
    EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE + ECHEC_MDP);
    EXPECT_EQ(e.erreurs, "donnee/" + fichierEnPanne(panne, depart) + ": Input/output error\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(fs::exists(dossier.chemin() / "donnee"), depart != Depart::Absent);
    const std::map<std::string, std::string> autre = {{"lisez-moi.txt", "notes\n"}};
    EXPECT_EQ(e.fichiers, depart == Depart::AutreFichier ? autre : decltype(autre){});
    if (depart != Depart::Absent) {
        EXPECT_EQ(stockage::intrus(dossier), depart == Depart::AutreFichier
                                                 ? std::set<std::string>{"lisez-moi.txt"}
                                                 : std::set<std::string>{});
    }
}

// The fsync calls: the working directory's when --init makes donnee/, the four temporaries,
// their folder, the journal's temporary, then donnee/ once the journal is renamed into
// place (2 to 7 all come before that last one returns); the first rename is the journal's.
INSTANTIATE_TEST_SUITE_P(
    Init, InitEnPanne,
    testing::Combine(testing::Values("PANIER_PANNE_FSYNC=2", "PANIER_PANNE_FSYNC=5",
                                     "PANIER_PANNE_FSYNC=6", "PANIER_PANNE_FSYNC=7",
                                     "PANIER_PANNE_FSYNC_DOSSIER=2", "PANIER_PANNE_RENAME=1"),
                     testing::Values(Depart::Absent, Depart::Vide, Depart::AutreFichier)),
    [](const testing::TestParamInfo<std::tuple<const char*, Depart>>& instance) {
        std::string nom = std::get<0>(instance.param);
        nom = nom.substr(nom.find("PANNE_") + 6);
        nom[nom.find('=')] = '_';
        const Depart depart = std::get<1>(instance.param);
        return nom + (depart == Depart::Absent ? "SansDossier"
                      : depart == Depart::Vide ? "DossierVide"
                                               : "AutreFichier");
    });

// A rename that fails once the journal holds the shop: no ready line, the notice that the
// next start finishes it, status 1; the next start then finds the four files whole.
class InitDifferee : public testing::TestWithParam<std::tuple<int, Depart>> {};

TEST_P(InitDifferee, LeProchainDemarrageTermineLaBoutique) {
    const auto& [renommage, depart] = GetParam();
    const RepertoireTemporaire dossier;
    preparer(dossier, depart);
    const Execution e = executerDans(
        dossier, Lancement{.entree = "patron\npatron\n3\n",
                           .arguments = {"--init"},
                           .pannes = {"PANIER_PANNE_RENAME=" + std::to_string(renommage)}});
    EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE);
    EXPECT_EQ(e.erreurs,
              "Attention : donnee/ : la sauvegarde sera terminée au prochain démarrage.\n");
    EXPECT_EQ(e.statut, 1);
    const Execution suivante = executerDans(dossier, {});
    EXPECT_EQ(suivante.erreurs,
              "Attention : donnee/ : une sauvegarde interrompue a été terminée.\n" +
                  resp::FIN_ENTREE);
    std::map<std::string, std::string> attendus = BOUTIQUE_VIDE;
    if (depart == Depart::AutreFichier) {
        attendus["lisez-moi.txt"] = "notes\n";
    }
    EXPECT_EQ(suivante.fichiers, attendus);
    EXPECT_EQ(stockage::intrus(dossier).count(".journal"), 0U);
}

INSTANTIATE_TEST_SUITE_P(Init, InitDifferee,
                         testing::Combine(testing::Range(2, 6),
                                          testing::Values(Depart::Absent, Depart::Vide,
                                                          Depart::AutreFichier)));

// Answers --init's questions on the terminal, at its first entry's prompt: the password
// "secret" twice, then the shift 5; the run must end with status 0 and never show the password.
void finirInitSurTerminal(PanierLance& init) {
    init.taper("secret\n");
    ASSERT_TRUE(init.attendreEcran("à nouveau le mot de passe.\r\n\t")) << init.ecran();
    init.taper("secret\n");
    ASSERT_TRUE(init.attendreEcran("décalage\r\n")) << init.ecran();
    init.taper("5\n");
    const Execution fin = init.terminer();
    ASSERT_EQ(fin.signal, 0) << init.ecran();
    EXPECT_EQ(fin.statut, 0) << init.ecran();
    EXPECT_EQ(init.ecran().find("secret"), std::string::npos) << init.ecran();
}

// A shop made whole whose durability cannot be confirmed (the sync of the working directory
// after donnee/ is made, of donnee/ after the renames, after the journal's removal) is said
// to be ready, then that it could not be confirmed on disk, with the status 1.
TEST(Init, UneMiseSurDisqueNonConfirmeeSuitLaBoutiquePrete) {
    for (const char* panne : {"PANIER_PANNE_FSYNC_DOSSIER=1", "PANIER_PANNE_FSYNC_DOSSIER=4",
                              "PANIER_PANNE_FSYNC_DOSSIER=5"}) {
        SCOPED_TRACE(panne);
        const RepertoireTemporaire dossier;
        fs::remove(dossier.chemin() / "donnee");
        const Execution e = executerDans(
            dossier,
            Lancement{.entree = "patron\npatron\n3\n", .arguments = {"--init"}, .pannes = {panne}});
        EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE + PRETE);
        EXPECT_EQ(e.erreurs, "Attention : donnee/ : la sauvegarde est faite, mais sa mise sur "
                             "disque n'a pas pu être confirmée (Input/output error).\n");
        EXPECT_EQ(e.statut, 1);
        // When the renames' sync failed, the journal stays for the next start to redo them.
        std::map<std::string, std::string> fichiers = e.fichiers;
        fichiers.erase(".journal");
        EXPECT_EQ(fichiers, BOUTIQUE_VIDE);
    }
}

class InitSurBoutique : public testing::TestWithParam<const char*> {};

TEST_P(InitSurBoutique, NeDemandeRienEtNeRemplaceRien) {
    const RepertoireTemporaire dossier;
    const std::map<std::string, std::string> avant = {{GetParam(), "à garder\n"}};
    const Execution e = executerDans(
        dossier,
        Lancement{.fichiers = avant, .entree = "patron\npatron\n3\n", .arguments = {"--init"}});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, DEJA);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, avant);
}

INSTANTIATE_TEST_SUITE_P(Init, InitSurBoutique,
                         testing::Values("articles.txt", "client.txt", "promotion.txt", "mdp.txt"),
                         [](const testing::TestParamInfo<const char*>& instance) {
                             std::string nom = instance.param;
                             return nom.substr(0, nom.find('.'));
                         });

TEST(Init, UnLienSansCibleCompteCommeUnFichierDeLaBoutique) {
    const RepertoireTemporaire dossier;
    fs::create_symlink("ailleurs.txt", dossier.chemin() / "donnee" / "client.txt");
    const Execution e =
        executerDans(dossier, Lancement{.entree = "patron\npatron\n3\n", .arguments = {"--init"}});
    EXPECT_EQ(e.erreurs, DEJA);
    EXPECT_EQ(e.statut, 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dossier.chemin() / "donnee" / "articles.txt")));
}

// An existing donnee/ is used as it is, never replaced: its mode (setgid included), owner and
// group stay.
TEST(Init, UnDossierExistantGardeSesDroitsEtSonGroupe) {
    const RepertoireTemporaire dossier;
    const fs::path donnee = dossier.chemin() / "donnee";
    fs::permissions(donnee, static_cast<fs::perms>(02770));
    const bool groupe = ::geteuid() == 0 && ::chown(donnee.c_str(), 0, 65534) == 0;
    struct stat avant {};
    ASSERT_EQ(::stat(donnee.c_str(), &avant), 0);
    const Execution e =
        executerDans(dossier, Lancement{.entree = "patron\npatron\n3\n", .arguments = {"--init"}});
    EXPECT_EQ(e.statut, 0) << e.erreurs;
    EXPECT_EQ(e.fichiers, BOUTIQUE_VIDE);
    struct stat apres {};
    ASSERT_EQ(::stat(donnee.c_str(), &apres), 0);
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(apres.st_mode, avant.st_mode);
    EXPECT_EQ(apres.st_uid, avant.st_uid);
    EXPECT_EQ(apres.st_gid, avant.st_gid);
    if (groupe) {
        EXPECT_EQ(apres.st_gid, 65534U);
    }
}

// Where flock is unavailable, --init goes on after the lock notice, as a session does, and
// makes the shop, with or without donnee/ beforehand.
TEST(Init, SansFlockLAvisPuisLaBoutique) {
    for (const Depart depart : {Depart::Absent, Depart::Vide}) {
        SCOPED_TRACE(depart == Depart::Absent ? "no donnee/" : "an empty donnee/");
        const RepertoireTemporaire dossier;
        preparer(dossier, depart);
        const Execution e = executerDans(dossier, Lancement{.entree = "patron\npatron\n3\n",
                                                            .arguments = {"--init"},
                                                            .pannes = {"PANIER_PANNE_FLOCK=1-9"}});
        EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE + PRETE);
        EXPECT_EQ(e.erreurs, "Attention : donnee/ ne peut pas être verrouillé (No locks "
                             "available) ; une autre session ouverte en même temps pourrait "
                             "perdre des modifications.\n");
        EXPECT_EQ(e.statut, 0);
        EXPECT_EQ(e.fichiers, BOUTIQUE_VIDE);
    }
}

// A file of the shop that appears in donnee/ while --init asks its questions is found by the
// second check, under the lock: the refusal, the file untouched, nothing made.
TEST(Init, UnFichierParuPendantLesQuestionsEstRefuse) {
    const RepertoireTemporaire dossier;
    PanierLance init(dossier, {.clavier = Lancement::Clavier::Tube, .arguments = {"--init"}});
    ASSERT_TRUE(init.attendreSortie(INVITE_NOUVEAU));
    dossier.ecrire("client.txt", "7 0.00 0\n");
    init.taper("patron\npatron\n3\n");
    const Execution e = init.terminer();
    EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE + ECHEC_MDP);
    EXPECT_EQ(e.erreurs, DEJA);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, (std::map<std::string, std::string>{{"client.txt", "7 0.00 0\n"}}));
    EXPECT_EQ(stockage::intrus(dossier), std::set<std::string>{});
}

// A donnee/ that cannot be made is said with its reason, nothing else made (run as an
// ordinary user in a folder it may not write in).
TEST(Init, UnDossierQuiNePeutEtreCreeEstDit) {
    if (::geteuid() != 0 || executer({.arguments = {"--help"}, .utilisateur = 65534}).statut != 0) {
        GTEST_SKIP() << "no ordinary user to run as: any folder can be written in";
    }
    const RepertoireTemporaire dossier;
    fs::remove(dossier.chemin() / "donnee");
    fs::permissions(dossier.chemin(), static_cast<fs::perms>(0755));
    const Execution e = executerDans(
        dossier,
        Lancement{.entree = "patron\npatron\n3\n", .arguments = {"--init"}, .utilisateur = 65534});
    EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE + ECHEC_MDP);
    EXPECT_EQ(e.erreurs, "donnee: Permission denied\n");
    EXPECT_EQ(e.statut, 1);
    EXPECT_FALSE(fs::exists(dossier.chemin() / "donnee"));
}

// A donnee that is no folder (a file, a link leading nowhere) cannot be made: mkdir's reason
// after the questions, nothing made, and what was there stays as it was.
TEST(Init, UnDonneeQuiNEstPasUnDossierEstUnMkdirManque) {
    for (const bool lien : {false, true}) {
        SCOPED_TRACE(lien ? "lien sans cible" : "fichier");
        const RepertoireTemporaire dossier;
        const fs::path donnee = dossier.chemin() / "donnee";
        fs::remove(donnee);
        if (lien) {
            fs::create_symlink("ailleurs", donnee);
        } else {
            std::ofstream(donnee) << "rien\n";
        }
        const Execution e = executerDans(
            dossier, Lancement{.entree = "patron\npatron\n3\n", .arguments = {"--init"}});
        EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE + ECHEC_MDP);
        EXPECT_EQ(e.erreurs, "donnee: File exists\n");
        EXPECT_EQ(e.statut, 1);
        EXPECT_EQ(lien ? fs::read_symlink(donnee).string() : contenuFichier(donnee),
                  lien ? "ailleurs" : "rien\n");
        EXPECT_FALSE(fs::exists(dossier.chemin() / "ailleurs"));
    }
}

TEST(Init, RefuseeQuandUneSessionTientDonnee) {
    RepertoireTemporaire dossier;
    PanierLance premiere(dossier, {.clavier = Lancement::Clavier::Tube});
    premiere.taper("1\n");
    ASSERT_TRUE(premiere.attendreSortie("Vous avez choisi l'interface responsable.\n"));
    const Execution e =
        executerDans(dossier, Lancement{.entree = "patron\npatron\n3\n", .arguments = {"--init"}});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, VERROU);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, (std::map<std::string, std::string>{}));
    (void)premiere.terminer();
}

TEST(Init, SurUnTerminalLesDeuxEntreesNeSontPasAffichees) {
    const RepertoireTemporaire dossier;
    fs::remove(dossier.chemin() / "donnee");
    PanierLance init(dossier, {.clavier = Lancement::Clavier::Terminal,
                               .arguments = {"--init"},
                               .sortie = Lancement::Sortie::Terminal});
    ASSERT_TRUE(init.pret());
    ASSERT_TRUE(init.attendreEcran("SEULEMENT DES LETTRES\r\n\t")) << init.ecran();
    ASSERT_NO_FATAL_FAILURE(finirInitSurTerminal(init));
    EXPECT_NE(init.ecran().find("La boutique est prête dans donnee/"), std::string::npos);
    EXPECT_EQ(contenuFichier(dossier.chemin() / "donnee" / "mdp.txt"), "xjhwjy 5");
}

// Ctrl-Z at --init's first entry gives the terminal back with echo on; on resume the prompt
// comes again, echo off, and the shop is made from what is typed then.
TEST(Init, CtrlZALaPremiereEntreeRedemandeSansEcho) {
    const RepertoireTemporaire dossier;
    fs::remove(dossier.chemin() / "donnee");
    PanierLance init(dossier, {.clavier = Lancement::Clavier::Terminal,
                               .arguments = {"--init"},
                               .sortie = Lancement::Sortie::Terminal});
    ASSERT_TRUE(init.pret());
    ASSERT_TRUE(init.attendreEcran("SEULEMENT DES LETTRES\r\n\t")) << init.ecran();
    EXPECT_FALSE(init.echoActif());
    ASSERT_TRUE(init.attendreSommeil());
    init.taper("\x1a");
    ASSERT_TRUE(init.attendreArret());
    EXPECT_TRUE(init.echoActif());
    ::kill(init.pid(), SIGCONT);
    ASSERT_TRUE(init.attendreEcran("SEULEMENT DES LETTRES\r\n\t", 2)) << init.ecran();
    EXPECT_FALSE(init.echoActif());
    ASSERT_NO_FATAL_FAILURE(finirInitSurTerminal(init));
    EXPECT_EQ(contenuFichier(dossier.chemin() / "donnee" / "mdp.txt"), "xjhwjy 5");
}

// An --init held just before its journal's rename, holding the lock on the donnee/ it made:
// a second --init and a session's start are refused at once, nothing asked and nothing
// touched; the first then makes its shop whole with its own password.
class InitEnCours : public testing::TestWithParam<Lancement> {};

TEST_P(InitEnCours, LaisseLaCreationDeLaPremiereIntacte) {
    const RepertoireTemporaire dossier;
    fs::remove(dossier.chemin() / "donnee");
    PanierLance premiere(dossier, Lancement{.entree = "patron\npatron\n3\n",
                                            .arguments = {"--init"},
                                            .pannes = {"PANIER_PANNE_ARRET_RENAME=1"},
                                            .sortie = Lancement::Sortie::Tube});
    ASSERT_TRUE(premiere.attendreArret());
    const std::set<std::string> laisses = stockage::intrus(dossier);
    const Execution seconde = executerDans(dossier, GetParam());
    EXPECT_EQ(seconde.sortie, "");
    EXPECT_EQ(seconde.erreurs, VERROU);
    EXPECT_EQ(seconde.statut, 1);
    EXPECT_EQ(stockage::intrus(dossier), laisses);
    // The second run's standard error is in the same file, which the first has not written to.
    fs::resize_file(dossier.chemin() / "erreurs.txt", 0);
    ::kill(premiere.pid(), SIGCONT);
    const Execution e = premiere.terminer();
    EXPECT_EQ(e.sortie, INVITE_NOUVEAU + INVITE_CONFIRMATION + INVITE_DECALAGE + PRETE);
    EXPECT_EQ(e.erreurs, "");
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers, BOUTIQUE_VIDE);
    EXPECT_EQ(stockage::intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Init, InitEnCours,
                         testing::Values(Lancement{.entree = "autre\nautre\n1\n",
                                                   .arguments = {"--init"}},
                                         Lancement{.entree = "2\n"}),
                         [](const testing::TestParamInfo<Lancement>& instance) {
                             return instance.param.arguments.empty() ? "Session" : "AutreInit";
                         });

// ---------------------------------------------------------------------------------------
// Where the shop's data is

struct CasDepart {
    const char* nom;
    std::map<std::string, std::string> fichiers;
    std::string entree;
};

void PrintTo(const CasDepart& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class SansDossierDonnee : public testing::TestWithParam<CasDepart> {};

// Without donnee/ the notice comes first, naming the working directory, and the session
// then goes exactly as with an empty donnee/.
TEST_P(SansDossierDonnee, LeDitEnNommantLeRepertoirePuisToutSuitSonCours) {
    const RepertoireTemporaire vide;
    const Execution attendue = executerDans(vide, {.entree = GetParam().entree});
    const RepertoireTemporaire sans;
    fs::remove(sans.chemin() / "donnee");
    const Execution e = executerDans(sans, {.entree = GetParam().entree});
    EXPECT_EQ(e.erreurs, noticeSansDossier(sans) + attendue.erreurs);
    EXPECT_EQ(e.sortie, attendue.sortie);
    EXPECT_EQ(e.statut, attendue.statut);
    EXPECT_FALSE(fs::exists(sans.chemin() / "donnee"));
}

INSTANTIATE_TEST_SUITE_P(Depart, SansDossierDonnee,
                         testing::Values(CasDepart{"Client", {}, "2\n"},
                                         CasDepart{"Responsable", {}, resp::CONNEXION}),
                         nomDuCas<CasDepart>);

// A file named donnee is no data folder: the same notice, then the session goes exactly as
// without one (the files in it cannot be opened: "Not a directory"), and the file stays.
TEST_P(SansDossierDonnee, UnFichierNommeDonneeCompteCommeUnDossierAbsent) {
    const RepertoireTemporaire sans;
    fs::remove(sans.chemin() / "donnee");
    const Execution attendue = executerDans(sans, {.entree = GetParam().entree});
    const RepertoireTemporaire dossier;
    fs::remove(dossier.chemin() / "donnee");
    std::ofstream(dossier.chemin() / "donnee") << "rien\n";
    const Execution e = executerDans(dossier, {.entree = GetParam().entree});
    std::string erreurs = attendue.erreurs.substr(noticeSansDossier(sans).size());
    for (std::size_t i = 0;
         (i = erreurs.find("No such file or directory", i)) != std::string::npos;) {
        erreurs.replace(i, 25, "Not a directory");
    }
    EXPECT_EQ(e.erreurs, noticeSansDossier(dossier) + erreurs);
    EXPECT_EQ(e.sortie, attendue.sortie);
    EXPECT_EQ(e.statut, attendue.statut);
    EXPECT_EQ(contenuFichier(dossier.chemin() / "donnee"), "rien\n");
}

class DonneeNonInscriptible : public testing::TestWithParam<CasDepart> {};

// A donnee/ this process may not write in is said at once, before any question; the session
// then goes exactly as in a writable one (up to the end of input, before any save).
TEST_P(DonneeNonInscriptible, LeDitAvantToutePuisToutSuitSonCours) {
    const CasDepart& cas = GetParam();
    const RepertoireTemporaire inscriptible;
    const Execution attendue =
        executerDans(inscriptible, Lancement{.fichiers = cas.fichiers, .entree = cas.entree});

    RepertoireTemporaire dossier;
    for (const auto& [nom, contenu] : cas.fichiers) {
        dossier.ecrire(nom, contenu);
    }
    fs::permissions(dossier.chemin(), static_cast<fs::perms>(0755));
    fs::permissions(dossier.chemin() / "donnee", static_cast<fs::perms>(0555));
    // The superuser may write anywhere: the program then runs as nobody.
    Lancement lancement{.entree = cas.entree, .clavier = Lancement::Clavier::Tube};
    if (::geteuid() == 0) {
        constexpr long PERSONNE = 65534;
        // The launcher's child exits with 127 when the user cannot be taken.
        if (executer({.arguments = {"--help"}, .utilisateur = PERSONNE}).statut != 0) {
            GTEST_SKIP() << "run as root and unable to drop privileges: donnee/ cannot be made "
                            "unwritable";
        }
        lancement.utilisateur = PERSONNE;
    }
    const Execution e = executerDans(dossier, lancement);
    EXPECT_EQ(e.erreurs, noticeNonInscriptible("Permission denied") + attendue.erreurs);
    EXPECT_EQ(e.sortie, attendue.sortie);
    EXPECT_EQ(e.statut, attendue.statut);
    EXPECT_EQ(dossier.donnees(), cas.fichiers);
}

INSTANTIATE_TEST_SUITE_P(Depart, DonneeNonInscriptible,
                         testing::Values(CasDepart{"Client",
                                                   {{"articles.txt", client::CATALOGUE},
                                                    {"client.txt", client::REGISTRE}},
                                                   "2\n1\n0\n100\n100\n3\n10\n1\n"},
                                         CasDepart{"Responsable", resp::boutique(),
                                                   resp::CONNEXION + "7\n"}),
                         nomDuCas<CasDepart>);

TEST(Depart, NiLAideNiLaVersionNeDisentRienDeDonnee) {
    for (const char* option : {"--help", "--version"}) {
        const RepertoireTemporaire dossier;
        fs::remove(dossier.chemin() / "donnee");
        const Execution e = executerDans(dossier, Lancement{.arguments = {option}});
        EXPECT_EQ(e.erreurs, "") << option;
        EXPECT_EQ(e.statut, 0) << option;
    }
}

// ---------------------------------------------------------------------------------------
// The locale

const std::string FRANCAIS = "fr_FR.UTF-8";
// A single-byte locale whose letters and case differ from ASCII's: 'I' lowers to the dotless
// i (0xFD) and 0xE7 (ç) is a letter.
const std::string TURC = "tr_TR.ISO-8859-9";

// Builds the locale nom (language_TERRITORY.charmap) in dossier; false when it cannot be.
bool construireLocale(const fs::path& dossier, const std::string& nom) {
    const std::size_t point = nom.find('.');
    const std::string commande = "localedef -i " + nom.substr(0, point) + " -f " +
                                 nom.substr(point + 1) + " '" + (dossier / nom).string() +
                                 "' >/dev/null 2>&1";
    // localedef succeeds with warnings under status 1.
    return std::system(commande.c_str()) != -1 && fs::exists(dossier / nom / "LC_MESSAGES");
}

// A French and a Turkish locale built for the tests, in a folder of their own used through
// LOCPATH; skipped where the French one cannot be built or the C library's French messages
// are not installed.
class Locale : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dossier_ = new RepertoireTemporaire();
        prete_ = construireLocale(dossier_->chemin(), FRANCAIS);
        turc_ = construireLocale(dossier_->chemin(), TURC);
    }

    static void TearDownTestSuite() {
        delete dossier_;
        dossier_ = nullptr;
    }

    void SetUp() override {
        if (!prete_) {
            GTEST_SKIP() << "no French locale can be made here (localedef, or the locales "
                            "package's fr_FR sources, missing): the locale is not tested";
        }
        if (!fs::exists("/usr/share/locale/fr/LC_MESSAGES/libc.mo")) {
            GTEST_SKIP() << "the C library's French messages (libc-l10n) are not installed";
        }
    }

    // The settings of a run in the locale nom, chosen through variable (LC_ALL, LC_MESSAGES
    // or LANG); the two others are cleared.
    static std::vector<std::string> francais(const std::string& variable,
                                             const std::string& nom = FRANCAIS) {
        std::vector<std::string> reglages = {"LOCPATH=" + dossier_->chemin().string(),
                                             "LC_ALL=", "LC_MESSAGES=", "LANG="};
        for (std::string& reglage : reglages) {
            if (reglage == variable + "=") {
                reglage += nom;
            }
        }
        return reglages;
    }

    static inline RepertoireTemporaire* dossier_ = nullptr;
    static inline bool prete_ = false;
    static inline bool turc_ = false;
};

const std::vector<std::string> VARIABLES_DE_LOCALE = {"LC_ALL", "LC_MESSAGES", "LANG"};

TEST_F(Locale, LaRaisonDUnFichierManquantEstEnFrancais) {
    for (const std::string& variable : VARIABLES_DE_LOCALE) {
        SCOPED_TRACE(variable);
        const Lancement lancement{.fichiers = {{"articles.txt", client::CATALOGUE}},
                                  .entree = "2\n"};
        const Execution c = executer(lancement);
        Lancement enFrancais = lancement;
        enFrancais.environnement = francais(variable);
        const Execution fr = executer(enFrancais);
        const std::string anglais = "fopen: No such file or directory\n";
        ASSERT_NE(c.erreurs.find(anglais), std::string::npos) << c.erreurs;
        std::string attendues = c.erreurs;
        attendues.replace(attendues.find(anglais), anglais.size(),
                          "fopen: Aucun fichier ou dossier de ce type\n");
        EXPECT_EQ(fr.erreurs, attendues);
        EXPECT_EQ(fr.sortie, c.sortie);
        EXPECT_EQ(fr.statut, c.statut);
    }
}

TEST_F(Locale, LaSortieStandardFermeeEstDiteEnFrancais) {
    const RepertoireTemporaire dossier;
    const Execution e = executerDans(dossier, {.clavier = Lancement::Clavier::Tube,
                                               .arguments = {"--version"},
                                               .environnement = francais("LANG"),
                                               .sortie = Lancement::Sortie::Chemin,
                                               .cheminSortie = "/dev/full"});
    EXPECT_EQ(e.erreurs, "panier : erreur d'écriture sur la sortie standard : Aucun espace "
                         "disponible sur le périphérique\n");
    EXPECT_EQ(e.statut, 1);
}

// The locale's files are read for the first system reason only: a session that ends at once
// opens none of them, which keeps its start short; one that says a reason does (its reason
// comes in French, as above).
TEST_F(Locale, SesFichiersNeSontLusQuePourUneRaison) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: the files opened are not traced";
    }
    for (const bool raison : {false, true}) {
        SCOPED_TRACE(raison ? "a reason said" : "no reason said");
        const RepertoireTemporaire dossier;
        const fs::path trace = dossier.chemin() / "trace.txt";
        const Execution e = executerDans(
            dossier, {.fichiers = {{"articles.txt", client::CATALOGUE}},
                      .entree = raison ? "2\n" : "",
                      .devant = {"strace", "-qq", "-o", trace.string(), "-e", "trace=openat"},
                      .environnement = francais("LANG")});
        EXPECT_EQ(e.erreurs.find("Aucun fichier ou dossier de ce type") != std::string::npos,
                  raison)
            << e.erreurs;
        std::ifstream lignes(trace);
        bool lue = false;
        for (std::string ligne; std::getline(lignes, ligne);) {
            lue = lue || ligne.find(dossier_->chemin().string()) != std::string::npos;
        }
        EXPECT_EQ(lue, raison);
    }
}

// Every other byte is the locale's business in no way: whole sessions, with reals typed with
// a point and with a comma, in capitals, bytes above 127 typed and in the data files, give
// the same output, messages and files in the French locale (and in the Turkish one, where it
// can be built) as in the C locale.
TEST_F(Locale, RienDAutreNeChangeDansUneSessionEntiere) {
    // Article 20's record holds a no-break space (UTF-8) inside its weight.
    const std::string articles = "\t 10\t  4.00\t 2.00\t 2.50\n"
                                 "\t 20\t \xc2\xa0"
                                 "1.00\t 5.00\t 10.00\n";
    const std::map<std::string, std::string> fichiers = {{"articles.txt", articles},
                                                         {"client.txt", "1 5.00 0\n2 1,5 0\n"},
                                                         {"promotion.txt", "10\t20\n"},
                                                         {"mdp.txt", resp::MDP}};
    const std::vector<std::string> sessions = {
        // Client: budget with a point; at the boot volume a NaN whose text holds a Latin-5
        // letter, an accented letter and a comma; an infinite load in capitals, refused like
        // a NaN; a no-break space byte at the menu.
        "2\n1\n1\n12.5\nnan(\xe7)\n\xc3\xa9\n100,5\nINF\n50\n3\n10\n2\n\xa0\n1\n5\n10\n3\n9\n1\n"
        "0,25\n",
        // Manager: an article added with reals of both kinds, the listing, a password with an
        // accented letter, then the quit.
        resp::CONNEXION +
            "8\n50\n1,25\n2.5\n3,75\n7\n1\n2\n13\n0\ncaf\xc3\xa9 caf\xc3\xa9\n3\n14\n"};
    for (const std::string& entree : sessions) {
        const Execution c = executer({.fichiers = fichiers, .entree = entree});
        EXPECT_EQ(c.statut, 0) << c.erreurs;
        std::vector<std::vector<std::string>> reglages;
        for (const std::string& variable : VARIABLES_DE_LOCALE) {
            reglages.push_back(francais(variable));
        }
        if (turc_) {
            reglages.push_back(francais("LANG", TURC));
        }
        for (const std::vector<std::string>& environnement : reglages) {
            SCOPED_TRACE(testing::PrintToString(environnement) + ", " + entree.substr(0, 2));
            const Execution autre =
                executer({.fichiers = fichiers, .entree = entree, .environnement = environnement});
            EXPECT_EQ(autre.sortie, c.sortie);
            EXPECT_EQ(autre.erreurs, c.erreurs);
            EXPECT_EQ(autre.fichiers, c.fichiers);
            EXPECT_EQ(autre.statut, c.statut);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The usage text

TEST(Aide, ChaqueLigneTientEnQuatreVingtsColonnes) {
    const Execution e = executer({.arguments = {"--help"}});
    ASSERT_EQ(e.statut, 0);
    std::size_t debut = 0;
    int lignes = 0;
    while (debut < e.sortie.size()) {
        const std::size_t fin = e.sortie.find('\n', debut);
        ASSERT_NE(fin, std::string::npos) << "the text ends with a newline";
        const std::string ligne = e.sortie.substr(debut, fin - debut);
        // Characters of UTF-8: every byte but the continuation bytes 10xxxxxx.
        std::size_t colonnes = 0;
        for (const char octet : ligne) {
            colonnes += (static_cast<unsigned char>(octet) & 0xC0U) != 0x80U ? 1 : 0;
            EXPECT_NE(octet, '\t') << ligne;
        }
        EXPECT_LE(colonnes, 80U) << ligne;
        debut = fin + 1;
        ++lignes;
    }
    EXPECT_GT(lignes, 20);
    for (const char* attendu : {"--init", "LC_MESSAGES", "LANG"}) {
        EXPECT_NE(e.sortie.find(attendu), std::string::npos) << attendu;
    }
}

} // namespace
