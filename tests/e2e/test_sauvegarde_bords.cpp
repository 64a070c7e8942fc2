// The edges of a save and of its recovery: a file found under a temporary's name, a journal
// of exactly the largest size and one byte more, the journal's own sync failing, a rename
// failing while a start completes a journal, a journal whose entries were cut or repeated, a
// start that runs without the lock, and the locks on the folders links lead into.

#include "e2e/resp_commun.h"
#include "e2e/stockage_commun.h"
#include "support/cas.h"
#include "support/coupure.h"
#include "support/disque.h"
#include "support/lanceur.h"
#include "support/proc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace resp;
using namespace stockage;
namespace fs = std::filesystem;

const std::string ECHEC = "\033[31mERREUR : La sauvegarde a échoué ; les fichiers de donnee/ "
                          "n'ont pas été modifiés.\033[0m\n";
const std::string REESSAYER = "Réessayer la sauvegarde ? (1 pour Oui, 0 pour Non) : ";
const std::string REPRISE = "Attention : donnee/ : une sauvegarde interrompue a été terminée.\n";
const std::string CONSERVES = "Le journal donnee/.journal et les fichiers temporaires sont "
                              "conservés ; le prochain démarrage terminera la sauvegarde une "
                              "fois la cause corrigée.\n";
const std::string INVITE_INTERFACE = "Vous choisissez l'interface n°: ";
const std::string CLIENTS_APRES_ACHAT = "1 13.30 0\n2 3.00 1\n7 0.00 2\n";
// A password change to "nouveau" with the shift 5, then the quit.
const std::string CHANGEMENT_MDP = CONNEXION + "13\n0\nnouveau\nnouveau\n5\n14\n";

std::string inachevable(const std::string& raison) {
    return "\033[31mERREUR : donnee/ : une sauvegarde interrompue n'a pas pu être terminée (" +
           raison + ").\033[0m\n" + CONSERVES;
}

std::string sansVerrou(const std::string& dossier, const std::string& raison) {
    return "Attention : " + dossier + " ne peut pas être verrouillé (" + raison +
           ") ; une autre session ouverte en même temps pourrait perdre des modifications.\n";
}

std::string occupe(const std::string& dossier) {
    return "\033[31mERREUR : Le dossier " + dossier +
           " est utilisé par une autre session de panier ; réessayez plus tard.\033[0m\n";
}

// Writes fichiers into the donnee/ of dossier.
void remplirDe(const RepertoireTemporaire& dossier,
               const std::map<std::string, std::string>& fichiers) {
    for (const auto& [nom, contenu] : fichiers) {
        dossier.ecrire(nom, contenu);
    }
}

// The entries of a folder, by name; none when it is gone.
std::set<std::string> entreesDe(const fs::path& dossier) {
    std::set<std::string> noms;
    std::error_code absent;
    for (const auto& entree : fs::directory_iterator(dossier, absent)) {
        noms.insert(entree.path().filename().string());
    }
    return noms;
}

// Runs the manager's changes in dossier, stopped before each of its renames, and kills it at
// the first stop where donnee/.journal exists: a crash once the journal is in place and none
// of its renames done. Returns the journal's size, -1 when the run ended without one.
long tuerApresLeJournal(const RepertoireTemporaire& dossier) {
    // From a file: a save that fails ends at the end of its input, not waiting for an answer.
    PanierLance panier(dossier, {.entree = CHANGEMENTS,
                                 .pannes = {"PANIER_PANNE_ARRET_RENAME=1-99"},
                                 .sortie = Lancement::Sortie::Tube});
    const fs::path journal = dossier.chemin() / "donnee" / ".journal";
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limite) {
        const char etat = etatProcessus(panier.pid());
        if (etat == '?' || etat == 'Z') {
            (void)panier.terminer();
            return -1;
        }
        if (etat == 'T') {
            if (fs::exists(journal)) {
                const auto taille = static_cast<long>(fs::file_size(journal));
                ::kill(panier.pid(), SIGKILL);
                (void)panier.terminer();
                return taille;
            }
            ::kill(panier.pid(), SIGCONT);
            while (etatProcessus(panier.pid()) == 'T') {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// A file under a temporary's name

struct CasOccupant {
    const char* nom;
    std::string entree;     // the session, typed once the file is there
    std::string temporaire; // the name taken in donnee/
    bool lien;              // a link to a file outside donnee/, else a read-only file
    std::map<std::string, std::string> apres;
    std::string erreurs;
};

void PrintTo(const CasOccupant& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class TemporaireOccupe : public testing::TestWithParam<CasOccupant> {};

// The file appears once the session holds the lock (and so after the start's clean-up): the
// save replaces it, succeeds, and leaves nothing under that name; a link there is not
// followed.
TEST_P(TemporaireOccupe, EstRemplaceEtLaSauvegardeReussit) {
    const CasOccupant& cas = GetParam();
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const fs::path victime = dossier.chemin() / "victime.txt";
    std::ofstream(victime) << "intact";
    PanierLance panier(dossier, {.clavier = Lancement::Clavier::Tube});
    ASSERT_TRUE(panier.attendreSortie(INVITE_INTERFACE)) << panier.sortie();
    const fs::path occupant = dossier.chemin() / "donnee" / cas.temporaire;
    if (cas.lien) {
        fs::create_symlink(victime, occupant);
    } else {
        std::ofstream(occupant) << "occupé\n";
        fs::permissions(occupant, fs::perms(0444));
    }
    panier.taper(cas.entree);
    const Execution e = panier.terminer();
    EXPECT_EQ(e.erreurs, cas.erreurs);
    EXPECT_EQ(e.statut, 0);
    EXPECT_TRUE(e.sortie.ends_with("Au revoir !\n")) << e.sortie;
    EXPECT_EQ(e.fichiers, cas.apres);
    EXPECT_EQ(entreesDe(dossier.chemin() / "donnee").count(cas.temporaire), 0U);
    EXPECT_EQ(contenuFichier(victime), "intact");
}

INSTANTIATE_TEST_SUITE_P(
    Sauvegardes, TemporaireOccupe,
    testing::Values(CasOccupant{"PaiementFichier", ACHAT, ".client.txt.panier-nouveau", false,
                                boutiqueAvec({{"client.txt", CLIENTS_APRES_ACHAT}}), ""},
                    CasOccupant{"PaiementLien", ACHAT, ".client.txt.panier-nouveau", true,
                                boutiqueAvec({{"client.txt", CLIENTS_APRES_ACHAT}}), ""},
                    CasOccupant{"DepartFichier", CHANGEMENTS, ".promotion.txt.panier-nouveau",
                                false, APRES_CHANGEMENTS, INVITE_MDP},
                    CasOccupant{"DepartLien", CHANGEMENTS, ".articles.txt.panier-nouveau", true,
                                APRES_CHANGEMENTS, INVITE_MDP},
                    CasOccupant{"DepartJournal", CHANGEMENTS, ".journal.panier-nouveau", false,
                                APRES_CHANGEMENTS, INVITE_MDP},
                    CasOccupant{"MotDePasse", CHANGEMENT_MDP, ".mdp.txt.panier-nouveau", false,
                                boutiqueAvec({{"mdp.txt", "stzajfz 5"}}), INVITE_MDP}),
    nomDuCas<CasOccupant>);

// ---------------------------------------------------------------------------------------
// The journal's largest size

// Makes donnee/promotion.txt of dossier a link to a file holding the promotions whose
// absolute path is longueur characters long (folders of 200 characters on the way).
fs::path lierPromotions(const RepertoireTemporaire& dossier, std::size_t longueur) {
    std::string chemin = fs::canonical(dossier.chemin()).string() + "/loin";
    while (longueur - chemin.size() - 1 > 200) {
        chemin += "/" + std::string(200, 'd');
    }
    fs::create_directories(chemin);
    const fs::path cible = chemin + "/" + std::string(longueur - chemin.size() - 1, 'p');
    std::ofstream(cible) << PROMOTIONS;
    const fs::path lien = dossier.chemin() / "donnee" / "promotion.txt";
    fs::remove(lien);
    fs::create_symlink(cible, lien);
    return cible;
}

// The size of the journal of the manager's changes with the promotions behind a link of
// longueur characters.
long tailleDuJournal(std::size_t longueur) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    (void)lierPromotions(dossier, longueur);
    return tuerApresLeJournal(dossier);
}

// A journal at most 4 KiB: one of exactly 4,096 bytes is written and completed, one of
// 4,097 is refused before anything changes ("File too large"). The link's length that gives
// 4,096 is found from two journals: each character of its path is one byte of the journal.
TEST(JournalLePlusGrand, QuatreMilleQuatreVingtSeizeOctetsPassentUnDePlusNon) {
    const long petit = tailleDuJournal(1000);
    const long grand = tailleDuJournal(1100);
    ASSERT_GT(petit, 0) << "no journal left by the manager's quit";
    ASSERT_EQ(grand - petit, 100) << "a character of the link's path is not a byte of the journal";
    const auto juste = static_cast<std::size_t>(1000 + 4096 - petit);
    ASSERT_EQ(tailleDuJournal(juste), 4096);

    {
        SCOPED_TRACE("4096 bytes, the quit");
        RepertoireTemporaire dossier;
        remplir(&dossier, boutique());
        const fs::path cible = lierPromotions(dossier, juste);
        const Execution e = executerDans(dossier, {.entree = CHANGEMENTS});
        EXPECT_EQ(e.erreurs, INVITE_MDP);
        EXPECT_EQ(e.statut, 0);
        EXPECT_EQ(e.fichiers, APRES_CHANGEMENTS);
        EXPECT_EQ(intrus(dossier), std::set<std::string>{});
        EXPECT_EQ(entreesDe(cible.parent_path()), std::set<std::string>{cible.filename()});
    }
    {
        SCOPED_TRACE("4096 bytes, completed by the next start");
        RepertoireTemporaire dossier;
        remplir(&dossier, boutique());
        (void)lierPromotions(dossier, juste);
        ASSERT_EQ(tuerApresLeJournal(dossier), 4096);
        const Execution e = executerDans(dossier, {});
        EXPECT_EQ(e.erreurs, REPRISE + FIN_ENTREE);
        EXPECT_EQ(e.fichiers, APRES_CHANGEMENTS);
        EXPECT_EQ(intrus(dossier), std::set<std::string>{});
    }
    {
        SCOPED_TRACE("4097 bytes");
        RepertoireTemporaire dossier;
        remplir(&dossier, boutique());
        const fs::path cible = lierPromotions(dossier, juste + 1);
        const Execution e = executerDans(dossier, {.entree = CHANGEMENTS + "0\n"});
        EXPECT_EQ(e.erreurs, INVITE_MDP + "donnee/.journal: File too large\n" + ECHEC);
        EXPECT_TRUE(e.sortie.ends_with(REESSAYER + "Au revoir !\n")) << e.sortie;
        EXPECT_EQ(e.statut, 1);
        EXPECT_EQ(e.fichiers, boutique());
        EXPECT_EQ(intrus(dossier), std::set<std::string>{});
        EXPECT_EQ(entreesDe(cible.parent_path()), std::set<std::string>{cible.filename()});
    }
}

// ---------------------------------------------------------------------------------------
// The journal's sync

// The number, among the syncs of a folder, of the first one after the journal's rename in a
// trace of the manager's changes: the sync that makes the journal durable. 0 when none.
int synchronisationDuJournal() {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const fs::path trace = dossier.chemin() / "trace.txt";
    (void)executerDans(dossier, {.entree = CHANGEMENTS,
                                 .devant = {"strace", "-qq", "-y", "-o", trace.string(), "-e",
                                            "trace=fsync,fdatasync,rename,renameat,renameat2"}});
    int numero = 0;
    bool apresJournal = false;
    for (const Appel& appel : lireTrace(trace, fs::canonical(dossier.chemin()))) {
        if (appel.nom.starts_with("rename") && appel.chemins.size() == 2) {
            apresJournal = apresJournal || appel.chemins[1].filename() == ".journal";
        } else if (appel.nom.ends_with("sync") && fs::is_directory(appel.descripteur)) {
            ++numero;
            if (apresJournal) {
                return numero;
            }
        }
    }
    return 0;
}

// The save fails as any failed save does, leaves neither the journal nor a temporary, and
// the next start runs on the old files.
TEST(JournalNonDurable, LaSauvegardeEchoueSansRienLaisser) {
    if (!straceDisponible()) {
        GTEST_SKIP() << "strace is not installed: the journal's sync cannot be found";
    }
    const int numero = synchronisationDuJournal();
    ASSERT_GT(numero, 0) << "no folder synced after the journal's rename";
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const Execution e =
        executerDans(dossier, {.entree = CHANGEMENTS + "0\n",
                               .clavier = Lancement::Clavier::Tube,
                               .pannes = {"PANIER_PANNE_FSYNC_DOSSIER=" + std::to_string(numero)}});
    EXPECT_EQ(e.erreurs, INVITE_MDP + "donnee/.journal: Input/output error\n" + ECHEC);
    EXPECT_TRUE(e.sortie.ends_with(REESSAYER + "Au revoir !\n")) << e.sortie;
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutique());
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});

    const Execution suivante = executerDans(dossier, {});
    EXPECT_EQ(suivante.erreurs, FIN_ENTREE);
    EXPECT_EQ(suivante.fichiers, boutique());
}

// ---------------------------------------------------------------------------------------
// The recovery

class RenommageDeLaReprise : public testing::TestWithParam<int> {};

// The recovery's rename number GetParam() fails: the start stops with its reason, the
// journal and the temporaries not renamed stay (the renames done stay too); once the cause is
// gone the next start completes every file.
TEST_P(RenommageDeLaReprise, ArreteLeDemarrageEtLeSuivantTermine) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    ASSERT_GT(tuerApresLeJournal(dossier), 0);
    const Execution e =
        executerDans(dossier, {.pannes = {"PANIER_PANNE_RENAME=" + std::to_string(GetParam())}});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, inachevable("Input/output error"));
    EXPECT_EQ(e.statut, 1);
    const std::set<std::string> restes = intrus(dossier);
    EXPECT_EQ(restes.count(".journal"), 1U);
    int enAttente = 0;
    for (const char* nom : {"articles.txt", "client.txt", "promotion.txt"}) {
        const bool temporaire = restes.count(std::string(".") + nom + ".panier-nouveau") == 1;
        enAttente += temporaire ? 1 : 0;
        // Each file is either renamed (the new text, no temporary) or still waiting.
        EXPECT_EQ(e.fichiers.at(nom), (temporaire ? boutique() : APRES_CHANGEMENTS).at(nom)) << nom;
    }
    EXPECT_EQ(enAttente, 4 - GetParam());

    const Execution suivante = executerDans(dossier, {});
    EXPECT_EQ(suivante.erreurs, REPRISE + FIN_ENTREE);
    EXPECT_EQ(suivante.fichiers, APRES_CHANGEMENTS);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Reprise, RenommageDeLaReprise, testing::Range(1, 4));

// How a real journal is changed: its entries (the pieces of its text that end with a newline
// or a NUL and name a table file) dropped or repeated.
struct CasJournalRetouche {
    const char* nom;
    const char* fichier; // the entry concerned
    bool repetee;        // repeated, else dropped
};

void PrintTo(const CasJournalRetouche& cas, std::ostream* flux) {
    *flux << cas.nom;
}

// The journal's text with the entry of fichier dropped or repeated; unchanged when none names
// it.
std::string retoucher(const std::string& journal, const CasJournalRetouche& cas) {
    std::string texte;
    for (std::size_t debut = 0; debut < journal.size();) {
        std::size_t fin = journal.find_first_of(std::string("\n\0", 2), debut);
        fin = fin == std::string::npos ? journal.size() : fin + 1;
        const std::string morceau = journal.substr(debut, fin - debut);
        const bool visee = morceau.find(cas.fichier) != std::string::npos;
        if (!visee || cas.repetee) {
            texte += morceau;
        }
        if (visee && cas.repetee) {
            texte += morceau;
        }
        debut = fin;
    }
    return texte;
}

class JournalRetouche : public testing::TestWithParam<CasJournalRetouche> {};

// A journal whose entries are fewer or more than it says cannot be completed: EINVAL, its
// second line, and nothing renamed or removed.
TEST_P(JournalRetouche, NEstPasTermineEtRienNeChange) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    ASSERT_GT(tuerApresLeJournal(dossier), 0);
    const fs::path journal = dossier.chemin() / "donnee" / ".journal";
    const std::string texte = contenuFichier(journal);
    const std::string retouche = retoucher(texte, GetParam());
    ASSERT_NE(retouche, texte) << "no entry names " << GetParam().fichier;
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << retouche;
    const std::map<std::string, std::string> avant = dossier.donnees();

    const Execution e = executerDans(dossier, {.entree = ACHAT});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, inachevable("Invalid argument"));
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, avant);
}

INSTANTIATE_TEST_SUITE_P(
    Reprise, JournalRetouche,
    testing::Values(CasJournalRetouche{"SansLaDerniere", "promotion.txt", false},
                    CasJournalRetouche{"SansLaPremiere", "articles.txt", false},
                    CasJournalRetouche{"UneRepetee", "client.txt", true}),
    nomDuCas<CasJournalRetouche>);

// ---------------------------------------------------------------------------------------
// A start without the lock

// Leftover temporaries may belong to another session's save: a quit held before its first
// rename, its temporaries written, while a second session starts without the lock, which
// leaves them; the quit then ends as it would have.
TEST(SansVerrou, LaSauvegardeDUneAutreSessionSeTermine) {
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    PanierLance premiere(dossier, {.entree = CHANGEMENTS,
                                   .clavier = Lancement::Clavier::Tube,
                                   .pannes = {"PANIER_PANNE_ARRET_RENAME=1"},
                                   .sortie = Lancement::Sortie::Tube});
    ASSERT_TRUE(premiere.attendreArret());
    ASSERT_FALSE(intrus(dossier).empty()) << "no temporary written before the first rename";
    const Execution seconde = executerDans(dossier, {.pannes = {"PANIER_PANNE_FLOCK=1"}});
    EXPECT_EQ(seconde.erreurs, sansVerrou("donnee/", "No locks available") + FIN_ENTREE);
    ::kill(premiere.pid(), SIGCONT);
    const Execution e = premiere.terminer();
    EXPECT_EQ(e.statut, 0);
    EXPECT_TRUE(e.sortie.ends_with(AU_REVOIR)) << e.sortie;
    EXPECT_EQ(e.fichiers, APRES_CHANGEMENTS);
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

// ---------------------------------------------------------------------------------------
// The folders links lead into

// A shop in a scratch directory of its own whose data files link, by name, to files of the
// shared folder partage (the others are the shop's own).
void lierDans(const RepertoireTemporaire& boutique_, const fs::path& partage,
              const std::map<std::string, std::string>& liens) {
    remplirDe(boutique_, boutique());
    for (const auto& [nom, cible] : liens) {
        const fs::path lien = boutique_.chemin() / "donnee" / nom;
        if (!fs::exists(partage / cible)) {
            fs::copy_file(lien, partage / cible);
        }
        fs::remove(lien);
        fs::create_symlink(partage / cible, lien);
    }
}

// Two shops whose client.txt link to two files of one folder are one session at a time (the
// lock is the folder's): the second is refused, nothing asked and nothing written, the folder
// named by its absolute path.
TEST(DossierPartage, DeuxFichiersDUnMemeDossierUneSessionALaFois) {
    const RepertoireTemporaire commun;
    const fs::path partage = commun.chemin() / "partage";
    fs::create_directory(partage);
    const RepertoireTemporaire premiere;
    const RepertoireTemporaire seconde;
    lierDans(premiere, partage, {{"client.txt", "clients.txt"}});
    lierDans(seconde, partage, {{"client.txt", "autres.txt"}});
    PanierLance enCours(premiere, {.clavier = Lancement::Clavier::Tube});
    ASSERT_TRUE(enCours.attendreSortie(INVITE_INTERFACE)) << enCours.sortie();

    const std::set<std::string> avant = entreesDe(partage);
    const Execution e = executerDans(seconde, {.entree = ACHAT});
    EXPECT_EQ(e.sortie, "");
    EXPECT_EQ(e.erreurs, occupe(fs::canonical(partage).string() + "/"));
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.fichiers, boutique());
    EXPECT_EQ(entreesDe(partage), avant);
    EXPECT_EQ(contenuFichier(partage / "autres.txt"), CLIENTS);
    (void)enCours.terminer();
}

// Folders are locked once each, compared by what they are: links into one folder, into
// donnee/ itself or through another name of it do not make a session refuse itself.
struct CasLiens {
    const char* nom;
    std::map<std::string, std::string> liens; // data file, its target from the scratch dir
};

void PrintTo(const CasLiens& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class LiensVersUnMemeDossier : public testing::TestWithParam<CasLiens> {};

TEST_P(LiensVersUnMemeDossier, LaSessionNeSeRefusePasElleMeme) {
    const RepertoireTemporaire dossier;
    remplirDe(dossier, boutique());
    fs::create_directory(dossier.chemin() / "partage");
    fs::create_directory_symlink("donnee", dossier.chemin() / "autre-nom");
    for (const auto& [nom, cible] : GetParam().liens) {
        const fs::path lien = dossier.chemin() / "donnee" / nom;
        const fs::path vers = dossier.chemin() / cible;
        fs::copy_file(lien, dossier.chemin() / "copie");
        fs::remove(lien);
        fs::rename(dossier.chemin() / "copie", vers);
        fs::create_symlink(vers, lien);
    }
    const Execution e = executerDans(dossier, {.entree = ACHAT});
    EXPECT_EQ(e.erreurs, "");
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers.at("client.txt"), CLIENTS_APRES_ACHAT);
}

INSTANTIATE_TEST_SUITE_P(Verrou, LiensVersUnMemeDossier,
                         testing::Values(CasLiens{"DeuxLiensDansUnDossier",
                                                  {{"client.txt", "partage/clients.txt"},
                                                   {"promotion.txt", "partage/promotions.txt"}}},
                                         CasLiens{"LienDansDonnee",
                                                  {{"client.txt", "donnee/registre.txt"}}},
                                         CasLiens{"LienParUnAutreNomDeDonnee",
                                                  {{"client.txt", "autre-nom/registre.txt"}}}),
                         nomDuCas<CasLiens>);

} // namespace
