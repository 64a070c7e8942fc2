/*
 * Gives the fuzz targets scratch files, in-memory streams and the checks on a save's round trip.
 * Broken properties end in exiger, which aborts at the offending input. A table target reads a
 * text through fluxSur, builds the saved text with sauvegardeDe, reads that back and hands both
 * readings to exigerMemeSuite. Targets needing real files enter the scratch directory first,
 * because ecrireFichier resolves relative paths against it.
 */
#include "commun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sanitizer/common_interface_defs.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path repertoireDeTravail;

void supprimerRepertoireDeTravail() {
    std::error_code ignore;
    fs::remove_all(repertoireDeTravail, ignore);
}

} // namespace

void entrerDansRepertoireDeTravail() {
    // In memory when the machine offers it: the savers sync every file they replace.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // mkdtemp replaces the XXXXXX in place, hence a writable string.
    std::string modele = (base / "panier-fuzz-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    // Set only once mkdtemp has succeeded, as the exit handler deletes this path recursively.
    repertoireDeTravail = modele;
    fs::create_directory(repertoireDeTravail / "donnee");
    fs::current_path(repertoireDeTravail);
    (void)std::atexit(supprimerRepertoireDeTravail);
}

void ecrireFichier(const char* chemin, const std::uint8_t* donnees, std::size_t taille) {
    std::FILE* fichier = std::fopen(chemin, "wb");
    exiger(fichier != nullptr, "le fichier d'entrée ne peut être créé");
    const bool ecrit = std::fwrite(donnees, 1, taille, fichier) == taille;
    // fclose flushes, so a full disk may show only here; it comes first in the test to close the
    // file even after a short write.
    exiger(std::fclose(fichier) == 0 && ecrit, "le fichier d'entrée ne peut être écrit");
}

void exiger(bool condition, const char* propriete) {
    if (condition) {
        return;
    }
    // libFuzzer may have closed standard error (-close_fd_mask); the sanitizer's report
    // channel stays open.
    const std::string rapport = std::string("propriété non tenue : ") + propriete;
    __sanitizer_report_error_summary(rapport.c_str());
    std::abort();
}

// 0.125 prints as "0.12" and comes back as 0.12F; the largest float needs 43 characters, so 64
// bytes suffice.
float auCentime(float x) {
    char texte[64]{};
    (void)std::snprintf(texte, sizeof texte, "%.2f", static_cast<double>(x));
    return std::strtof(texte, nullptr);
}

Fichier fluxSur(const std::string& texte) {
    std::FILE* flux = ::fmemopen(const_cast<char*>(texte.data()), texte.size(), "r");
    exiger(flux != nullptr, "le flux d'entrée ne peut être ouvert");
    return Fichier{flux};
}

std::string sauvegardeDe(const std::string& texte, const PartieNonLue& suite, std::string sauve) {
    if (suite.debut >= 0) {
        exiger(static_cast<std::size_t>(suite.debut) < texte.size(),
               "la partie non lue commence hors du fichier");
        // With 10 bytes and debut 7, the last 3 are appended; a negative debut appends nothing.
        sauve.append(texte, static_cast<std::size_t>(suite.debut));
    }
    return sauve;
}

void exigerMemeSuite(const std::string& texte, const PartieNonLue& suite, const std::string& sauve,
                     const PartieNonLue& suiteRelue) {
    exiger(suite.numero == suiteRelue.numero,
           "la relecture ne s'arrête pas au même enregistrement");
    // Compares the two tails through to their ends; their offsets may differ, since rewritten
    // records can change length.
    exiger(suite.debut < 0 ||
               sauve.compare(static_cast<std::size_t>(suiteRelue.debut), std::string::npos, texte,
                             static_cast<std::size_t>(suite.debut)) == 0,
           "la partie non lue n'est pas conservée à l'octet près");
}
