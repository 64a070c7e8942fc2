// The clients parser on any text: the count stays within 0 .. capacity, no non-finite
// balance is stored, nothing is touched past the columns, and what a save leaves (the
// records, then the unread part) reads back as the same table with its balances rounded to
// the cent, stopping where the first reading stopped.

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

    int lire(const std::string& texte, PartieNonLue* suite) {
        return lireClients(fluxSur(texte).get(), numeros.data(), cagnottes.data(), etats.data(),
                           TAILLE_MAX, suite);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    Colonnes lu;
    PartieNonLue suite;
    const int n = lu.lire(texte, &suite);
    exiger(n >= 0 && n <= TAILLE_MAX, "nombre de clients hors de 0 .. TAILLE_MAX");
    const auto compte = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(std::isfinite(lu.cagnottes[i]), "cagnotte non finie dans la table des clients");
    }

    const std::string sauve = sauvegardeDe(
        texte, suite, texteClients(lu.numeros.data(), lu.cagnottes.data(), lu.etats.data(), n));
    Colonnes relu;
    PartieNonLue suiteRelue;
    exiger(relu.lire(sauve, &suiteRelue) == n, "le fichier sauvegardé ne se relit pas en entier");
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(relu.numeros[i] == lu.numeros[i] && relu.etats[i] == lu.etats[i] &&
                   relu.cagnottes[i] == auCentime(lu.cagnottes[i]),
               "un client relu diffère du client sauvegardé");
    }
    exigerMemeSuite(texte, suite, sauve, suiteRelue);
    return 0;
}
