// The clients loader on any file: the count stays within 0 .. capacity, no non-finite
// balance is stored, nothing is touched past the columns, and saving then reloading gives
// the same table with its balances rounded to the cent.

#include "commun.h"
#include "core_logic/client.h"

#include <cmath>
#include <vector>

namespace {

// Columns of exactly TAILLE_MAX entries on the heap, so that a write or read one past the
// end lands in AddressSanitizer's red zone.
struct Colonnes {
    std::vector<int> numeros = std::vector<int>(TAILLE_MAX);
    std::vector<float> cagnottes = std::vector<float>(TAILLE_MAX);
    std::vector<int> etats = std::vector<int>(TAILLE_MAX);

    int charger() {
        return charger_clients(numeros.data(), cagnottes.data(), etats.data(), TAILLE_MAX);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    entrerDansRepertoireDeTravail();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    ecrireFichier(FICHIER_CLIENTS, donnees, taille);
    Colonnes lu;
    const int n = lu.charger();
    exiger(n >= 0 && n <= TAILLE_MAX, "nombre de clients hors de 0 .. TAILLE_MAX");
    const auto compte = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(std::isfinite(lu.cagnottes[i]), "cagnotte non finie dans la table des clients");
    }

    exiger(sauvegarde_clients(lu.numeros.data(), lu.cagnottes.data(), lu.etats.data(), n), "la sauvegarde a échoué");
    Colonnes relu;
    exiger(relu.charger() == n, "le fichier sauvegardé ne se relit pas en entier");
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(relu.numeros[i] == lu.numeros[i] && relu.etats[i] == lu.etats[i] &&
                   relu.cagnottes[i] == auCentime(lu.cagnottes[i]),
               "un client relu diffère du client sauvegardé");
    }
    return 0;
}
