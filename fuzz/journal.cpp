// The start's recovery on any journal. Each input is donnee/.journal, in a donnee/ holding
// the four data files with their old texts, a temporary of each with a fixed new text (the
// seeds record those texts' sizes and checksums), and a file of its own; beside donnee/, a
// file and a temporary of its name. The recovery runs holding donnee/'s lock.
// - nothing is renamed or removed but the four files, their temporaries and the journal:
//   the other files stay, and each data file holds its old text or its new one;
// - a save is completed only when the journal's count and shape match: "panier journal 3 N"
//   with N 3 or 4 (or the first line before the count, N 3), then exactly N entries naming
//   the data files in their order; the first N files then hold their new texts, the others
//   their old ones, and neither the journal nor a temporary stays;
// - a journal not completed stays.

#include "stockage/journal.h"
#include "commun.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> NOUVEAUX = {"\t 1\t  1.00\t 1.00\t 1.00\n", "1 1.00 0\n",
                                                      "1\t10\n", "nouveau 1"};

std::string ancien(std::size_t i) {
    return "ancien " + std::to_string(i) + "\n";
}

std::string lire(const fs::path& chemin) {
    std::string texte;
    std::FILE* flux = std::fopen(chemin.c_str(), "rb");
    exiger(flux != nullptr, "un fichier qui devait rester a disparu");
    for (int c = std::fgetc(flux); c != EOF; c = std::fgetc(flux)) {
        texte.push_back(static_cast<char>(c));
    }
    (void)std::fclose(flux);
    return texte;
}

void ecrire(const std::string& chemin, const std::string& texte) {
    ecrireFichier(chemin.c_str(), reinterpret_cast<const std::uint8_t*>(texte.data()),
                  texte.size());
}

// The count a journal of this text announces when its shape is one a save writes, else 0:
// the first line, then exactly that many entries "SIZE CHECKSUM PATH\0", each naming the
// data file of its rank.
std::size_t compteValide(std::string_view texte) {
    std::size_t compte = 0;
    if (texte.starts_with("panier journal 2\n")) {
        compte = 3;
        texte.remove_prefix(17);
    } else if (texte.starts_with("panier journal 3 3\n") ||
               texte.starts_with("panier journal 3 4\n")) {
        compte = static_cast<std::size_t>(texte[17] - '0');
        texte.remove_prefix(19);
    } else {
        return 0;
    }
    for (std::size_t i = 0; i < compte; ++i) {
        const std::size_t nul = texte.find('\0');
        if (nul == std::string_view::npos ||
            !texte.substr(0, nul).ends_with(std::string(" ") + FICHIERS_DONNEES.at(i))) {
            return 0;
        }
        texte.remove_prefix(nul + 1);
    }
    return texte.empty() ? compte : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    entrerDansRepertoireDeTravail();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static Verrous verrous;
    static const bool pris = verrous.prendre(false) && verrous.tient("donnee/");
    exiger(pris, "le verrou de donnee/ ne peut être pris");
    for (const auto& entree : fs::directory_iterator("donnee")) {
        fs::remove_all(entree.path());
    }
    for (std::size_t i = 0; i < FICHIERS_DONNEES.size(); ++i) {
        ecrire(FICHIERS_DONNEES.at(i), ancien(i));
        ecrire(cheminTemporaire(FICHIERS_DONNEES.at(i)), std::string(NOUVEAUX.at(i)));
    }
    ecrire("donnee/autre.txt", "autre");
    ecrire("victime.txt", "victime");
    ecrire(".victime.txt.panier-nouveau", "victime");
    ecrireFichier(FICHIER_JOURNAL, donnees, taille);

    bool trouve = false;
    const IssueSauvegarde issue = reprendreSauvegarde(verrous, &trouve);

    exiger(trouve, "le journal n'a pas été trouvé");
    exiger(lire("donnee/autre.txt") == "autre" && lire("victime.txt") == "victime" &&
               lire(".victime.txt.panier-nouveau") == "victime",
           "un fichier hors de la sauvegarde a changé");
    std::size_t nouveaux = 0;
    for (std::size_t i = 0; i < FICHIERS_DONNEES.size(); ++i) {
        const std::string texte = lire(FICHIERS_DONNEES.at(i));
        exiger(texte == ancien(i) || texte == NOUVEAUX.at(i),
               "un fichier de données ne tient ni son ancien texte ni le nouveau");
        nouveaux += texte == NOUVEAUX.at(i) ? 1 : 0;
    }
    const bool journalReste = fs::exists(FICHIER_JOURNAL);
    if (issue.etat == IssueSauvegarde::Etat::Differee) {
        exiger(journalReste, "un journal non terminé a disparu");
        return 0;
    }
    const std::size_t compte =
        compteValide(std::string_view(reinterpret_cast<const char*>(donnees), taille));
    exiger(compte != 0, "un journal dont le compte ou la forme ne va pas a été terminé");
    exiger(!journalReste, "un journal terminé est resté");
    for (std::size_t i = 0; i < FICHIERS_DONNEES.size(); ++i) {
        exiger((lire(FICHIERS_DONNEES.at(i)) == NOUVEAUX.at(i)) == (i < compte),
               "la sauvegarde terminée n'est pas celle que le journal compte");
        exiger(!fs::exists(cheminTemporaire(FICHIERS_DONNEES.at(i))),
               "un fichier temporaire est resté après la reprise");
    }
    exiger(nouveaux == compte, "la sauvegarde terminée n'est pas celle que le journal compte");
    return 0;
}
