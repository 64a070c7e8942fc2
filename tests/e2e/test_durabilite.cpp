// The order of the calls that make a save durable, read from a system-call trace of each
// save: what a power cut keeps is only what was synced, so every temporary must be synced
// before it is renamed, and every folder that a step changes must be synced before the step
// that relies on it.

#include "e2e/resp_commun.h"
#include "e2e/stockage_commun.h"
#include "support/cas.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace resp;
using namespace stockage;
namespace fs = std::filesystem;

// One successful call of a trace made with strace -y: the paths it names, absolute.
struct Appel {
    std::string nom;
    std::vector<fs::path> chemins; // its quoted arguments
    fs::path descripteur;          // the file of its first argument, a descriptor
    fs::path ouvert;               // the file of the descriptor it returned
    bool creation = false;         // an openat with O_CREAT
    std::string ligne;             // the whole line
};

// The path inside the first "<...>" of texte from position debut on; empty when none.
fs::path cheminEntreChevrons(const std::string& texte, std::size_t debut) {
    const std::size_t ouvre = texte.find('<', debut);
    const std::size_t ferme = ouvre == std::string::npos ? ouvre : texte.find('>', ouvre);
    return ferme == std::string::npos ? fs::path()
                                      : fs::path(texte.substr(ouvre + 1, ferme - ouvre - 1));
}

// The successful calls of the trace, their relative paths taken from dossier.
std::vector<Appel> lireTrace(const fs::path& trace, const fs::path& dossier) {
    std::vector<Appel> appels;
    std::ifstream lignes(trace);
    for (std::string ligne; std::getline(lignes, ligne);) {
        const std::size_t parenthese = ligne.find('(');
        // strace may pad the space before " = " to align the results.
        const std::size_t egal = ligne.rfind(" = ");
        const std::size_t fermante = egal == std::string::npos ? egal : ligne.rfind(')', egal);
        if (parenthese == std::string::npos || fermante == std::string::npos ||
            fermante < parenthese || ligne.compare(egal + 3, 1, "-") == 0) {
            continue; // not a call, or a failed one
        }
        Appel appel;
        appel.nom = ligne.substr(0, parenthese);
        const std::string arguments = ligne.substr(parenthese + 1, fermante - parenthese - 1);
        for (std::size_t debut = arguments.find('"'); debut != std::string::npos;) {
            const std::size_t fin = arguments.find('"', debut + 1);
            const fs::path chemin = arguments.substr(debut + 1, fin - debut - 1);
            appel.chemins.push_back(
                (chemin.is_absolute() ? chemin : dossier / chemin).lexically_normal());
            debut = arguments.find('"', fin + 1);
        }
        appel.descripteur = cheminEntreChevrons(arguments, 0);
        appel.ouvert = cheminEntreChevrons(ligne, egal);
        appel.creation = arguments.find("O_CREAT") != std::string::npos;
        appel.ligne = ligne;
        appels.push_back(std::move(appel));
    }
    return appels;
}

// What the calls break of the order of durability, one line each; empty when nothing. At
// recovery the temporaries were synced by the save that wrote them.
std::vector<std::string> fautesDOrdre(const std::vector<Appel>& appels, bool reprise) {
    std::vector<std::string> fautes;
    std::set<fs::path> synchronises; // files synced
    std::set<fs::path> changes;      // folders changed and not synced since
    const auto exigerSynchronises = [&](const std::string& etape) {
        for (const fs::path& dossier : changes) {
            fautes.push_back(dossier.string() + " not synced before " + etape);
        }
    };
    bool apresJournal = false;
    for (const Appel& appel : appels) {
        if (appel.nom == "openat" && appel.creation) {
            changes.insert(appel.ouvert.parent_path());
        } else if (appel.nom == "fsync") {
            if (fs::is_directory(appel.descripteur)) {
                changes.erase(appel.descripteur);
            } else {
                synchronises.insert(appel.descripteur);
            }
        } else if (appel.nom.starts_with("rename") && appel.chemins.size() == 2) {
            const fs::path& source = appel.chemins[0];
            const fs::path& cible = appel.chemins[1];
            if (cible.filename() == ".journal") {
                exigerSynchronises("the journal's rename");
                apresJournal = true;
            } else {
                if (!reprise && !synchronises.contains(source)) {
                    fautes.push_back(source.string() + " renamed before it was synced");
                }
                if (apresJournal) {
                    exigerSynchronises("the renames the journal lists");
                    apresJournal = false;
                }
            }
            changes.insert(source.parent_path());
            changes.insert(cible.parent_path());
        } else if (appel.nom.starts_with("unlink") && appel.chemins.size() == 1) {
            if (appel.chemins[0].filename() == ".journal") {
                exigerSynchronises("the journal's removal");
            }
            changes.insert(appel.chemins[0].parent_path());
        }
    }
    exigerSynchronises("the end");
    return fautes;
}

struct CasOrdre {
    const char* nom;
    std::string entree;
    bool lien;    // promotion.txt is a link into another folder
    bool reprise; // the start completes a journal a failed rename left
};

void PrintTo(const CasOrdre& cas, std::ostream* flux) {
    *flux << cas.nom;
}

class OrdreDeDurabilite : public testing::TestWithParam<CasOrdre> {};

TEST_P(OrdreDeDurabilite, ChaqueEtapeSAppuieSurCeQuiEstSurDisque) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: the order of the durability calls is not checked";
    }
    const CasOrdre& cas = GetParam();
    RepertoireTemporaire dossier;
    remplir(&dossier, cas.lien ? boutiqueAvec({{"promotion.txt", "<absent>"}}) : boutique());
    if (cas.lien) {
        fs::create_directory(dossier.chemin() / "ailleurs");
        std::ofstream(dossier.chemin() / "ailleurs" / "promotions.txt") << PROMOTIONS;
        fs::create_symlink("../ailleurs/promotions.txt",
                           dossier.chemin() / "donnee" / "promotion.txt");
    }
    if (cas.reprise) {
        // Renames: the journal, the articles, then the clients, which fails.
        const Execution coupee = executerDans(dossier, {.entree = CHANGEMENTS,
                                                        .clavier = Lancement::Clavier::Tube,
                                                        .pannes = {"PANIER_PANNE_RENAME=3"}});
        ASSERT_EQ(intrus(dossier).count(".journal"), 1U) << coupee.erreurs;
    }
    const fs::path trace = dossier.chemin() / "trace.txt";
    const Execution e = executerDans(
        dossier, {.entree = cas.entree,
                  .clavier = Lancement::Clavier::Tube,
                  .devant = {"strace", "-qq", "-y", "-s", "4096", "-o", trace.string(), "-e",
                             "trace=openat,fsync,rename,renameat,renameat2,unlink,unlinkat"}});
    const std::vector<Appel> appels = lireTrace(trace, fs::canonical(dossier.chemin()));
    int renommages = 0;
    for (const Appel& appel : appels) {
        renommages += appel.nom.starts_with("rename") ? 1 : 0;
    }
    EXPECT_GT(renommages, 0) << e.erreurs;
    EXPECT_EQ(fautesDOrdre(appels, cas.reprise), std::vector<std::string>{});
    EXPECT_EQ(intrus(dossier), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sauvegardes, OrdreDeDurabilite,
    testing::Values(CasOrdre{"DepartDuResponsable", CHANGEMENTS, false, false},
                    CasOrdre{"DepartAvecUnLienVersUnAutreDossier", CHANGEMENTS, true, false},
                    CasOrdre{"Paiement", ACHAT, false, false}, CasOrdre{"Reprise", "", false, true},
                    CasOrdre{"RepriseAvecUnLienVersUnAutreDossier", "", true, true}),
    nomDuCas<CasOrdre>);

// The bytes of a string argument as strace quotes it, C escapes undone.
std::string octetsDe(const std::string& cite) {
    std::string octets;
    for (std::size_t i = 0; i < cite.size(); ++i) {
        if (cite[i] != '\\' || i + 1 == cite.size()) {
            octets.push_back(cite[i]);
            continue;
        }
        const char c = cite[++i];
        if (c >= '0' && c <= '7') {
            int valeur = 0;
            for (int chiffres = 0;
                 chiffres < 3 && i < cite.size() && cite[i] >= '0' && cite[i] <= '7';
                 ++chiffres, ++i) {
                valeur = valeur * 8 + (cite[i] - '0');
            }
            --i;
            octets.push_back(static_cast<char>(valeur));
        } else if (c == 'x') {
            octets.push_back(static_cast<char>(std::stoi(cite.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            const std::string echappes = "ntrvf";
            const std::string valeurs = "\n\t\r\v\f";
            const std::size_t rang = echappes.find(c);
            octets.push_back(rang == std::string::npos ? c : valeurs[rang]);
        }
    }
    return octets;
}

// What a file system keeps across a power cut, rebuilt from a trace: file contents only
// once synced, directory changes only once their folder is synced; whatever was not may be
// lost, change by change.
class Disque {
  public:
    // A change of a folder's entries: name cible given inode (a creation, or a rename from
    // source), or name cible removed (inode -1).
    struct Changement {
        fs::path source;
        fs::path cible;
        int inode;
        bool enAttente = true; // not yet synced with its folder
    };

    // The files of dossier (relative paths), all on disk to begin with.
    Disque(const fs::path& racine, const std::map<std::string, std::string>& fichiers)
        : racine_(racine) {
        for (const auto& [nom, contenu] : fichiers) {
            initiaux_[racine / "donnee" / nom] = nouvelInode(contenu, contenu);
        }
    }

    // Follows one call of the trace (the lines lireTrace reads, with writes).
    void suivre(const Appel& appel) {
        const std::string& ligne = appel.ligne;
        const auto interne = [&](const fs::path& chemin) {
            return chemin.parent_path() != racine_ && chemin.string().starts_with(racine_.string());
        };
        if (appel.nom == "openat" && appel.creation && interne(appel.ouvert)) {
            changements_.push_back({{}, appel.ouvert, nouvelInode("", "")});
        } else if (appel.nom == "write" && interne(appel.descripteur)) {
            const std::size_t guillemet = ligne.find('"');
            contenus_.at(static_cast<std::size_t>(inodeDe(appel.descripteur))).actuel +=
                octetsDe(ligne.substr(guillemet + 1, ligne.rfind('"') - guillemet - 1));
        } else if (appel.nom == "fsync" &&
                   appel.descripteur.string().starts_with(racine_.string())) {
            if (fs::is_directory(appel.descripteur)) {
                for (Changement& changement : changements_) {
                    if (changement.cible.parent_path() == appel.descripteur) {
                        changement.enAttente = false;
                    }
                }
            } else if (interne(appel.descripteur)) {
                Contenu& contenu =
                    contenus_.at(static_cast<std::size_t>(inodeDe(appel.descripteur)));
                contenu.durable = contenu.actuel;
            }
        } else if (appel.nom == "rename" && appel.chemins.size() == 2 &&
                   interne(appel.chemins[1])) {
            changements_.push_back({appel.chemins[0], appel.chemins[1], inodeDe(appel.chemins[0])});
        } else if (appel.nom == "unlink" && appel.chemins.size() == 1 &&
                   interne(appel.chemins[0])) {
            changements_.push_back({{}, appel.chemins[0], -1});
        }
    }

    // Every state a power cut at this instant may leave: donnee/ by name, each one made of
    // the changes on disk and a choice of the pending ones.
    [[nodiscard]] std::set<std::map<std::string, std::string>> etatsPossibles() const {
        std::vector<std::size_t> attente;
        for (std::size_t i = 0; i < changements_.size(); ++i) {
            if (changements_[i].enAttente) {
                attente.push_back(i);
            }
        }
        std::set<std::map<std::string, std::string>> etats;
        for (std::size_t choix = 0; choix < (std::size_t{1} << attente.size()); ++choix) {
            std::map<fs::path, int> noms = initiaux_;
            std::size_t rang = 0;
            for (std::size_t i = 0; i < changements_.size(); ++i) {
                const Changement& changement = changements_[i];
                if (changement.enAttente && (choix >> rang++ & 1U) == 0) {
                    continue; // lost
                }
                if (!changement.source.empty()) {
                    noms.erase(changement.source);
                }
                if (changement.inode < 0) {
                    noms.erase(changement.cible);
                } else {
                    noms[changement.cible] = changement.inode;
                }
            }
            std::map<std::string, std::string> etat;
            for (const auto& [chemin, inode] : noms) {
                etat[chemin.filename().string()] =
                    contenus_.at(static_cast<std::size_t>(inode)).durable;
            }
            etats.insert(etat);
        }
        return etats;
    }

  private:
    struct Contenu {
        std::string durable;
        std::string actuel;
    };

    int nouvelInode(const std::string& durable, const std::string& actuel) {
        contenus_.push_back({durable, actuel});
        return static_cast<int>(contenus_.size()) - 1;
    }

    // The inode chemin names now, every change applied.
    [[nodiscard]] int inodeDe(const fs::path& chemin) const {
        std::map<fs::path, int> noms = initiaux_;
        for (const Changement& changement : changements_) {
            if (!changement.source.empty()) {
                noms.erase(changement.source);
            }
            if (changement.inode < 0) {
                noms.erase(changement.cible);
            } else {
                noms[changement.cible] = changement.inode;
            }
        }
        return noms.at(chemin);
    }

    fs::path racine_;
    std::map<fs::path, int> initiaux_;
    std::vector<Contenu> contenus_;
    std::vector<Changement> changements_;
};

// The manager's quit traced, then every state a power cut at any instant of it may leave,
// each given to a new start: it must find all three old files or all three new ones.
TEST(CoupureDeCourant, ChaqueEtatPossibleDonneTousLesAnciensOuTousLesNouveaux) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed: the states a power cut may leave are not built";
    }
    RepertoireTemporaire dossier;
    remplir(&dossier, boutique());
    const fs::path trace = dossier.chemin() / "trace.txt";
    const Execution e = executerDans(
        dossier, {.entree = CHANGEMENTS,
                  .clavier = Lancement::Clavier::Tube,
                  .devant = {"strace", "-qq", "-y", "-s", "65536", "-o", trace.string(), "-e",
                             "trace=openat,write,fsync,rename,unlink"}});
    ASSERT_EQ(e.fichiers, APRES_CHANGEMENTS) << e.erreurs;

    const fs::path racine = fs::canonical(dossier.chemin());
    Disque disque(racine, boutique());
    std::set<std::map<std::string, std::string>> etats = disque.etatsPossibles();
    for (const Appel& appel : lireTrace(trace, racine)) {
        disque.suivre(appel);
        const auto possibles = disque.etatsPossibles();
        etats.insert(possibles.begin(), possibles.end());
    }
    EXPECT_GT(etats.size(), 10U);

    for (const auto& etat : etats) {
        RepertoireTemporaire apres;
        remplir(&apres, etat);
        const Execution demarrage = executerDans(apres, {.entree = ""});
        SCOPED_TRACE(testing::PrintToString(etat));
        EXPECT_TRUE(demarrage.fichiers == boutique() || demarrage.fichiers == APRES_CHANGEMENTS)
            << demarrage.erreurs << testing::PrintToString(demarrage.fichiers);
        EXPECT_EQ(intrus(apres), std::set<std::string>{});
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
