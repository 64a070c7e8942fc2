#pragma once

// What the storage tests share: the sessions that save, what they leave, and a look at what
// donnee/ holds beside the data files.

#include "e2e/resp_commun.h"
#include "support/repertoire.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace stockage {

// A manager session that changes all three tables: client 2 deleted, a promotion of 50 % on
// article 101, then quit.
inline const std::string CHANGEMENTS = resp::CONNEXION + "4\n2\n1\n11\n101\n50\n14\n";
inline const std::map<std::string, std::string> APRES_CHANGEMENTS = {
    {"articles.txt", "\t 101\t  1.50\t 1.50\t 0.45\n"
                     "\t 102\t  6.00\t 6.00\t 2.40\n"
                     "\t 104\t  2.00\t 3.00\t 8.00\n"},
    {"client.txt", "1 12.50 0\n7 0.00 2\n"},
    {"promotion.txt", "102\t20\n101\t50\n"},
    {"mdp.txt", resp::MDP}};

// A client session of client 1 adding one unit of article 104 (credit 0.80), then checking
// out without a deduction.
inline const std::string ACHAT = "2\n1\n0\n100\n100\n3\n104\n1\n9\n0\n";

inline RepertoireTemporaire* remplir(RepertoireTemporaire* dossier,
                                     const std::map<std::string, std::string>& fichiers) {
    for (const auto& [nom, contenu] : fichiers) {
        dossier->ecrire(nom, contenu);
    }
    return dossier;
}

// The names in donnee/ that are not the four data files.
inline std::set<std::string> intrus(const RepertoireTemporaire& dossier) {
    std::set<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator(dossier.chemin() / "donnee")) {
        const std::string nom = entree.path().filename().string();
        if (nom != "articles.txt" && nom != "client.txt" && nom != "promotion.txt" &&
            nom != "mdp.txt") {
            noms.insert(nom);
        }
    }
    return noms;
}

} // namespace stockage
