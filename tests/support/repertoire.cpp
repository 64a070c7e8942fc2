/*
 * Sets up and removes the scratch directories that tests work in, and reads their files back byte
 * for byte. The base class owns the directory and its donnee/ folder; the derived class also moves
 * the process into it for its lifetime. Cleanup ignores errors, because a destructor must not
 * throw.
 */
#include "support/repertoire.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

RepertoireTemporaire::RepertoireTemporaire() {
    std::string modele = (fs::temp_directory_path() / "panier-test-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    chemin_ = modele;
    fs::create_directory(chemin_ / "donnee");
}

RepertoireTemporaire::~RepertoireTemporaire() {
    std::error_code ignore;
    // Emptying donnee/ takes the owner's write and search permission, which a test may have
    // removed, so it is restored before remove_all.
    fs::permissions(chemin_ / "donnee", fs::perms::owner_all, fs::perm_options::add, ignore);
    fs::remove_all(chemin_, ignore);
}

void RepertoireTemporaire::ecrire(const std::string& nom, const std::string& contenu) const {
    std::ofstream(chemin_ / "donnee" / nom, std::ios::binary) << contenu;
}

std::map<std::string, std::string> RepertoireTemporaire::donnees() const {
    std::map<std::string, std::string> fichiers;
    std::error_code absent;
    // A missing donnee/ sets absent and yields the end iterator, so the map is empty.
    for (const auto& entree : fs::directory_iterator(chemin_ / "donnee", absent)) {
        if (entree.is_regular_file()) {
            fichiers[entree.path().filename().string()] = contenuFichier(entree.path());
        }
    }
    return fichiers;
}

std::string contenuFichier(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    if (!flux) {
        return "<absent>";
    }
    std::ostringstream texte;
    texte << flux.rdbuf();
    return texte.str();
}

DansRepertoireTemporaire::DansRepertoireTemporaire() : precedent_(fs::current_path()) {
    fs::current_path(chemin());
}

DansRepertoireTemporaire::~DansRepertoireTemporaire() {
    std::error_code ignore;
    // This body runs before the base destructor, so the process has left the directory by the time
    // it is deleted.
    fs::current_path(precedent_, ignore);
}
