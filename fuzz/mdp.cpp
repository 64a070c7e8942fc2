// The password comparison on any password file and any typed password. The input is laid
// out as: one byte whose remainder by 21 is the typed length L, L bytes of typed text (cut at
// a NUL), four bytes of a shift, then the contents of donnee/mdp.txt.
// - decodageMDP answers 0, -1 or -2 and, in the typed text, changes nothing but letters,
//   never its length, and never touches a byte past its 21-byte buffer;
// - a word written by enregistrerMotDePasse with any shift is then accepted at login.

#include "commun.h"
#include "core_logic/responsable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t LONGUEUR_MDP = 20;

bool estLettre(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The typed text in a buffer of exactly LONGUEUR_MDP + 1 bytes on the heap, so that any
// access past it lands in AddressSanitizer's red zone.
std::vector<char> tampon(const std::vector<char>& texte) {
    std::vector<char> copie(LONGUEUR_MDP + 1, '\0');
    std::copy(texte.begin(), texte.end(), copie.begin());
    return copie;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    entrerDansRepertoireDeTravail();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::uint8_t* fin = donnees + taille;
    const std::uint8_t* curseur = donnees;
    const std::size_t demande = curseur < fin ? *curseur++ % (LONGUEUR_MDP + 1) : 0;
    const std::size_t longueur = std::min(demande, static_cast<std::size_t>(fin - curseur));
    std::vector<char> saisie(curseur, curseur + longueur);
    curseur += longueur;
    saisie.erase(std::find(saisie.begin(), saisie.end(), '\0'), saisie.end());
    std::int32_t decalage = 0;
    const std::size_t octetsDecalage =
        std::min(sizeof decalage, static_cast<std::size_t>(fin - curseur));
    std::memcpy(&decalage, curseur, octetsDecalage);
    curseur += octetsDecalage;
    ecrireFichier(FICHIER_MDP, curseur, static_cast<std::size_t>(fin - curseur));

    std::vector<char> compare = tampon(saisie);
    const int resultat = decodageMDP(compare.data());
    exiger(resultat == 0 || resultat == -1 || resultat == -2, "decodageMDP hors de 0, -1, -2");
    exiger(std::strlen(compare.data()) == saisie.size(), "la saisie a changé de longueur");
    for (std::size_t i = 0; i < saisie.size(); ++i) {
        exiger(estLettre(saisie[i]) || compare[i] == saisie[i],
               "un octet autre qu'une lettre a changé");
    }

    const bool unMot = !saisie.empty() && std::none_of(saisie.begin(), saisie.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    });
    if (unMot) {
        std::vector<char> nouveau = tampon(saisie);
        exiger(enregistrerMotDePasse(nouveau.data(), decalage) == 0,
               "le mot de passe ne s'écrit pas");
        std::vector<char> connexion = tampon(saisie);
        exiger(decodageMDP(connexion.data()) == 0,
               "le mot de passe écrit est refusé à la connexion");
    }
    return 0;
}
