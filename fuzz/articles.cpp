// The articles loader on any file: the count stays within 0 .. capacity, only finite reals
// are stored, nothing is touched past the columns, and saving then reloading gives the same
// table with its reals rounded to the cent.

#include "commun.h"
#include "core_logic/responsable.h"

#include <cmath>
#include <vector>

namespace {

// Columns of exactly TAILLE_MAX entries on the heap, so that a write or read one past the
// end lands in AddressSanitizer's red zone.
struct Colonnes {
    std::vector<int> refs = std::vector<int>(TAILLE_MAX);
    std::vector<float> poids = std::vector<float>(TAILLE_MAX);
    std::vector<float> volumes = std::vector<float>(TAILLE_MAX);
    std::vector<float> prix = std::vector<float>(TAILLE_MAX);

    int charger() {
        return chargementArticles(refs.data(), poids.data(), volumes.data(), prix.data(),
                                  TAILLE_MAX);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    entrerDansRepertoireDeTravail();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    ecrireFichier(FICHIER_ARTICLES, donnees, taille);
    Colonnes lu;
    const int n = lu.charger();
    exiger(n >= 0 && n <= TAILLE_MAX, "nombre d'articles hors de 0 .. TAILLE_MAX");
    const auto compte = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(std::isfinite(lu.poids[i]) && std::isfinite(lu.volumes[i]) &&
                   std::isfinite(lu.prix[i]),
               "réel non fini dans la table des articles");
    }

    exiger(sauvegardArticles(lu.refs.data(), lu.poids.data(), lu.volumes.data(), lu.prix.data(), n), "la sauvegarde a échoué");
    Colonnes relu;
    exiger(relu.charger() == n, "le fichier sauvegardé ne se relit pas en entier");
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(relu.refs[i] == lu.refs[i] && relu.poids[i] == auCentime(lu.poids[i]) &&
                   relu.volumes[i] == auCentime(lu.volumes[i]) &&
                   relu.prix[i] == auCentime(lu.prix[i]),
               "un article relu diffère de l'article sauvegardé");
    }
    return 0;
}
