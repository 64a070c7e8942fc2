// The promotions loader on any file: the count stays within 0 .. capacity, nothing is
// touched past the columns, and saving then reloading gives the same table.

#include "commun.h"
#include "core_logic/responsable.h"

#include <vector>

namespace {

// Columns of exactly TAILLE_MAX entries on the heap, so that a write or read one past the
// end lands in AddressSanitizer's red zone.
struct Colonnes {
    std::vector<int> refsArticle = std::vector<int>(TAILLE_MAX);
    std::vector<int> pourcentages = std::vector<int>(TAILLE_MAX);

    int charger() { return chargementReduc(refsArticle.data(), pourcentages.data(), TAILLE_MAX); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    entrerDansRepertoireDeTravail();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    ecrireFichier(FICHIER_PROMOTIONS, donnees, taille);
    Colonnes lu;
    const int n = lu.charger();
    exiger(n >= 0 && n <= TAILLE_MAX, "nombre de promotions hors de 0 .. TAILLE_MAX");

    exiger(sauvegardeReduc(lu.refsArticle.data(), lu.pourcentages.data(), n), "la sauvegarde a échoué");
    Colonnes relu;
    exiger(relu.charger() == n, "le fichier sauvegardé ne se relit pas en entier");
    exiger(relu.refsArticle == lu.refsArticle && relu.pourcentages == lu.pourcentages,
           "une promotion relue diffère de la promotion sauvegardée");
    return 0;
}
