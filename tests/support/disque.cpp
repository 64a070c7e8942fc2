/*
 * Replays the file calls of an strace trace on a small model of a disk and lists the states a
 * crash could leave. lireTrace turns the trace into calls, and suivre applies them one by one, in
 * trace order, since paths are resolved with the names known at that moment. Names and contents
 * are kept apart: a folder entry points to an inode, and an inode holds its current bytes and
 * those already synced. etatsPossibles then replays the name changes with every choice of unsynced
 * ones lost, and recreer writes a state to a real folder.
 */
#include "support/disque.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The path inside the first "<...>" of texte from position debut on; empty when none.
fs::path cheminEntreChevrons(const std::string& texte, std::size_t debut) {
    const std::size_t ouvre = texte.find('<', debut);
    // With no opening bracket, npos passes through to ferme, so one test covers both missing
    // brackets.
    const std::size_t ferme = ouvre == std::string::npos ? ouvre : texte.find('>', ouvre);
    return ferme == std::string::npos ? fs::path()
                                      : fs::path(texte.substr(ouvre + 1, ferme - ouvre - 1));
}

} // namespace

std::vector<Appel> lireTrace(const fs::path& trace, const fs::path& dossier) {
    std::vector<Appel> appels;
    std::ifstream lignes(trace);
    for (std::string ligne; std::getline(lignes, ligne);) {
        const std::size_t parenthese = ligne.find('(');
        // strace may pad the space before " = " to align the results.
        const std::size_t egal = ligne.rfind(" = ");
        // Searching backwards from the result leaves parentheses inside the arguments alone. The
        // test below checks fermante before it reads at egal + 3, so egal is a real position
        // there; a result that begins with a minus sign marks a failed call, which changed
        // nothing.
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
        // Starting at the result skips the paths of the arguments: in openat(AT_FDCWD</t>, "a",
        // O_CREAT) = 3</t/a>, descripteur is /t and ouvert is /t/a.
        appel.ouvert = cheminEntreChevrons(ligne, egal);
        appel.creation = arguments.find("O_CREAT") != std::string::npos;
        appel.ligne = ligne;
        appels.push_back(std::move(appel));
    }
    return appels;
}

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
            // Takes at most three octal digits: \303 followed by 1 gives the byte 195, then the
            // character 1. The loop stops one past the last digit, so i steps back for the outer
            // loop's own increment.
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
            // The two strings match by position; a character missing from the first, such as a
            // quote or a backslash, stands for itself.
            const std::string echappes = "ntrvf";
            const std::string valeurs = "\n\t\r\v\f";
            const std::size_t rang = echappes.find(c);
            octets.push_back(rang == std::string::npos ? c : valeurs[rang]);
        }
    }
    return octets;
}

Disque::Disque(fs::path racine, const EtatDisque& initial) : racine_(std::move(racine)) {
    // Inode 0 is the working directory itself, the folder from which entreeDe and decrire start.
    inodes_.push_back({true, "", ""});
    // The map's order puts "donnee/" before "donnee/a.txt", so a folder has its inode before its
    // contents are placed in it. A file whose folder is not listed makes the constructor throw.
    for (const auto& [chemin, contenu] : initial) {
        const bool dossier = chemin.ends_with('/');
        const Entree entree =
            entreeDe(racine_ / (dossier ? chemin.substr(0, chemin.size() - 1) : chemin));
        if (entree.first < 0) {
            throw std::invalid_argument("no folder for " + chemin);
        }
        noms_[entree] = nouvelInode(dossier, contenu);
    }
    // The initial names count as durable: etatsPossibles starts each replay from this copy, while
    // noms_ goes on following the calls.
    initiaux_ = noms_;
}

int Disque::nouvelInode(bool dossier, const std::string& contenu) {
    inodes_.push_back({dossier, contenu, contenu});
    return static_cast<int>(inodes_.size()) - 1;
}

// Gives the inode of the parent folder and the last name, which need not exist yet: with donnee as
// inode 1, racine/donnee/a.txt gives {1, "a.txt"}. The folder is -1 for the root itself, for a
// path outside it, or when a parent is missing or is not a folder.
Disque::Entree Disque::entreeDe(const fs::path& chemin) const {
    const fs::path relatif = chemin.lexically_normal().lexically_relative(racine_);
    if (relatif.empty() || *relatif.begin() == ".." || relatif == ".") {
        return {-1, ""};
    }
    int dossier = 0;
    fs::path nom;
    for (const fs::path& morceau : relatif) {
        if (morceau.empty()) {
            continue; // the end of a path written with a slash at its end
        }
        // A name is looked up only once another follows it, which leaves the last one unresolved.
        if (!nom.empty()) {
            const auto trouve = noms_.find({dossier, nom.string()});
            if (trouve == noms_.end() ||
                !inodes_.at(static_cast<std::size_t>(trouve->second)).dossier) {
                return {-1, ""};
            }
            dossier = trouve->second;
        }
        nom = morceau;
    }
    return {dossier, nom.string()};
}

int Disque::inodeDe(const fs::path& chemin) const {
    if (chemin.lexically_normal().lexically_relative(racine_) == ".") {
        return 0;
    }
    const Entree entree = entreeDe(chemin);
    const auto trouve = noms_.find(entree);
    return entree.first < 0 || trouve == noms_.end() ? -1 : trouve->second;
}

void Disque::appliquer(const Changement& changement, Noms* noms) {
    // Erasing the source first keeps a file renamed onto itself. In a replay the source may be
    // absent because its creation was lost; the target still gets the inode.
    if (changement.source.first >= 0) {
        noms->erase(changement.source);
    }
    if (changement.inode < 0) {
        noms->erase(changement.cible);
    } else {
        (*noms)[changement.cible] = changement.inode;
    }
}

void Disque::changer(const Changement& changement) {
    if (changement.cible.first < 0) {
        return; // outside the working directory
    }
    changements_.push_back(changement);
    appliquer(changement, &noms_);
}

void Disque::ouvrir(const Appel& appel) {
    const Entree entree = entreeDe(appel.ouvert);
    const auto trouve = noms_.find(entree);
    if (trouve == noms_.end()) {
        changer({{-1, ""}, entree, nouvelInode(false, "")});
    } else if (appel.ligne.find("O_TRUNC") != std::string::npos) {
        // Only the current bytes go; the synced ones stay what a crash would show until the next
        // sync.
        inodes_.at(static_cast<std::size_t>(trouve->second)).actuel.clear();
    }
}

void Disque::ecrire(const Appel& appel) {
    const int inode = inodeDe(appel.descripteur);
    // Leaves out unknown paths (-1), the root (0) and folders.
    if (inode > 0 && !inodes_.at(static_cast<std::size_t>(inode)).dossier) {
        const std::string& ligne = appel.ligne;
        const std::size_t guillemet = ligne.find('"');
        inodes_.at(static_cast<std::size_t>(inode)).actuel +=
            octetsDe(ligne.substr(guillemet + 1, ligne.rfind('"') - guillemet - 1));
    }
}

void Disque::synchroniser(const Appel& appel) {
    const int inode = inodeDe(appel.descripteur);
    if (inode < 0) {
        return;
    }
    Inode& synchronise = inodes_.at(static_cast<std::size_t>(inode));
    if (!synchronise.dossier) {
        synchronise.durable = synchronise.actuel;
        return;
    }
    // Syncing a file secures its bytes but not its name. A name change is secured by syncing the
    // folder that holds its target, so after a rename into donnee/ both outcomes stay possible
    // until donnee/ is synced.
    for (Changement& changement : changements_) {
        if (changement.cible.first == inode) {
            changement.enAttente = false;
        }
    }
}

void Disque::suivre(const Appel& appel) {
    if (appel.nom == "openat" && appel.creation) {
        ouvrir(appel);
    } else if (appel.nom == "write") {
        ecrire(appel);
    } else if (appel.nom == "fsync" || appel.nom == "fdatasync") {
        synchroniser(appel);
    } else if (appel.nom.starts_with("mkdir") && !appel.chemins.empty()) {
        changer({{-1, ""}, entreeDe(appel.chemins[0]), nouvelInode(true, "")});
    } else if (appel.nom.starts_with("rename") && appel.chemins.size() == 2) {
        const Entree source = entreeDe(appel.chemins[0]);
        const auto trouve = noms_.find(source);
        if (source.first >= 0 && trouve != noms_.end()) {
            changer({source, entreeDe(appel.chemins[1]), trouve->second});
        }
    } else if ((appel.nom.starts_with("unlink") || appel.nom == "rmdir") &&
               !appel.chemins.empty()) {
        changer({{-1, ""}, entreeDe(appel.chemins[0]), -1});
    }
}

void Disque::decrire(const Noms& noms, int dossier, const std::string& prefixe,
                     EtatDisque* etat) const {
    // Keys sort by folder, then name, so the entries of one folder are contiguous and start here.
    // The walk goes down from the root, so files whose folder was lost do not appear.
    for (auto entree = noms.lower_bound({dossier, ""});
         entree != noms.end() && entree->first.first == dossier; ++entree) {
        const Inode& inode = inodes_.at(static_cast<std::size_t>(entree->second));
        if (inode.dossier) {
            const std::string chemin = prefixe + entree->first.second + "/";
            (*etat)[chemin] = "";
            decrire(noms, entree->second, chemin, etat);
        } else {
            (*etat)[prefixe + entree->first.second] = inode.durable;
        }
    }
}

std::set<EtatDisque> Disque::etatsPossibles() const {
    std::vector<std::size_t> attente;
    for (std::size_t i = 0; i < changements_.size(); ++i) {
        if (changements_[i].enAttente) {
            attente.push_back(i);
        }
    }
    // Each pending change doubles the replays; 20 of them already make 1,048,576.
    if (attente.size() > 20) {
        throw std::length_error("too many changes pending at once to enumerate");
    }
    std::set<EtatDisque> etats;
    for (std::size_t choix = 0; choix < (std::size_t{1} << attente.size()); ++choix) {
        Noms noms = initiaux_;
        std::size_t rang = 0;
        for (const Changement& changement : changements_) {
            // Each bit of choix decides one pending change, and rang advances only on those. With
            // two pending, choix 2 (binary 10) loses the first and keeps the second. Synced
            // changes are applied in every replay, in their original order.
            if (changement.enAttente && (choix >> rang++ & 1U) == 0) {
                continue; // lost
            }
            appliquer(changement, &noms);
        }
        EtatDisque etat;
        decrire(noms, 0, "", &etat);
        etats.insert(etat);
    }
    return etats;
}

void recreer(const fs::path& dossier, const EtatDisque& etat) {
    for (const auto& entree : fs::directory_iterator(dossier)) {
        const std::string nom = entree.path().filename().string();
        if (nom != "entree.txt" && nom != "sortie.txt" && nom != "erreurs.txt") {
            fs::remove_all(entree.path());
        }
    }
    for (const auto& [chemin, contenu] : etat) {
        if (chemin.ends_with('/')) {
            fs::create_directories(dossier / chemin);
        } else {
            // Lets a file be written even if its folder has no entry of its own in etat.
            fs::create_directories((dossier / chemin).parent_path());
            std::ofstream(dossier / chemin, std::ios::binary) << contenu;
        }
    }
}

EtatDisque dansDonnee(const std::map<std::string, std::string>& fichiers) {
    // The folder needs its own entry, or Disque would refuse the files in it.
    EtatDisque etat = {{"donnee/", ""}};
    for (const auto& [nom, contenu] : fichiers) {
        etat["donnee/" + nom] = contenu;
    }
    return etat;
}
