// The promotions parser on any text: the count stays within 0 .. capacity, nothing is
// touched past the columns, and what a save leaves (the records, then the unread part)
// reads back as the same table, stopping where the first reading stopped.

#include "commun.h"
#include "core_logic/responsable.h"

#include <vector>

namespace {

// Columns of exactly TAILLE_MAX entries on the heap, so that a write or read one past the
// end lands in AddressSanitizer's red zone.
struct Colonnes {
    std::vector<int> refsArticle = std::vector<int>(TAILLE_MAX);
    std::vector<int> pourcentages = std::vector<int>(TAILLE_MAX);

    int lire(const std::string& texte, PartieNonLue* suite) {
        return lirePromotions(fluxSur(texte).get(), refsArticle.data(), pourcentages.data(),
                              TAILLE_MAX, suite);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    Colonnes lu;
    PartieNonLue suite;
    const int n = lu.lire(texte, &suite);
    exiger(n >= 0 && n <= TAILLE_MAX, "nombre de promotions hors de 0 .. TAILLE_MAX");

    const std::string sauve = sauvegardeDe(
        texte, suite, textePromotions(lu.refsArticle.data(), lu.pourcentages.data(), n));
    Colonnes relu;
    PartieNonLue suiteRelue;
    exiger(relu.lire(sauve, &suiteRelue) == n, "le fichier sauvegardé ne se relit pas en entier");
    exiger(relu.refsArticle == lu.refsArticle && relu.pourcentages == lu.pourcentages,
           "une promotion relue diffère de la promotion sauvegardée");
    exigerMemeSuite(texte, suite, sauve, suiteRelue);
    return 0;
}
