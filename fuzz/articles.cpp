// The articles parser on any text: the count stays within 0 .. capacity, only finite reals
// are stored, nothing is touched past the columns, and what a save leaves (the records,
// then the unread part) reads back as the same table with its reals rounded to the cent,
// stopping where the first reading stopped.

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

    int lire(const std::string& texte, PartieNonLue* suite) {
        return lireArticles(fluxSur(texte).get(), refs.data(), poids.data(), volumes.data(),
                            prix.data(), TAILLE_MAX, suite);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    Colonnes lu;
    PartieNonLue suite;
    const int n = lu.lire(texte, &suite);
    exiger(n >= 0 && n <= TAILLE_MAX, "nombre d'articles hors de 0 .. TAILLE_MAX");
    const auto compte = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(std::isfinite(lu.poids[i]) && std::isfinite(lu.volumes[i]) &&
                   std::isfinite(lu.prix[i]),
               "réel non fini dans la table des articles");
    }

    const std::string sauve = sauvegardeDe(
        texte, suite,
        texteArticles(lu.refs.data(), lu.poids.data(), lu.volumes.data(), lu.prix.data(), n));
    Colonnes relu;
    PartieNonLue suiteRelue;
    exiger(relu.lire(sauve, &suiteRelue) == n, "le fichier sauvegardé ne se relit pas en entier");
    for (std::size_t i = 0; i < compte; ++i) {
        exiger(relu.refs[i] == lu.refs[i] && relu.poids[i] == auCentime(lu.poids[i]) &&
                   relu.volumes[i] == auCentime(lu.volumes[i]) &&
                   relu.prix[i] == auCentime(lu.prix[i]),
               "un article relu diffère de l'article sauvegardé");
    }
    exigerMemeSuite(texte, suite, sauve, suiteRelue);
    return 0;
}
