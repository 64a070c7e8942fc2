// The console readers on any standard input. The first byte seeds the order in which
// verifInt, verifFloat, saisirMot, saisirLigne and viderLigne are called; the rest is the
// input. Every call must consume input (viderLigne may also return at the end of input; so
// no dialogue can spin), keep its promise about the value it returns, and the end of input
// must surface as FinEntree, only there.

#include "commun.h"
#include "console/entree.h"
#include "console/sortie.h"
#include "core_logic/client.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* FICHIER_ENTREE = "entree.txt";

bool sansBlanc(const std::string& mot) {
    return std::none_of(mot.begin(), mot.end(),
                        [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// Runs one reader, chosen by lecteur, and checks what it returned.
void saisirAvec(unsigned lecteur) {
    switch (lecteur % 5) {
    case 0: {
        int entier = -1;
        verifInt(&entier);
        exiger(entier >= 0, "verifInt a accepté un entier négatif");
        break;
    }
    case 1: {
        float reel = -1.0F;
        verifFloat(&reel);
        exiger(std::isfinite(reel) && reel >= 0.0F,
               "verifFloat a accepté un réel non fini ou négatif");
        break;
    }
    case 2: {
        const std::string mot = saisirMot();
        exiger(!mot.empty() && sansBlanc(mot), "saisirMot a rendu autre chose qu'un mot");
        break;
    }
    case 3:
        exiger(saisirLigne().find('\n') == std::string::npos,
               "saisirLigne a rendu un saut de ligne");
        break;
    default:
        viderLigne();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    entrerDansRepertoireDeTravail();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) {
        return 0;
    }
    ecrireFichier(FICHIER_ENTREE, donnees + 1, taille - 1);
    const int fd = ::open(FICHIER_ENTREE, O_RDONLY | O_CLOEXEC);
    exiger(fd >= 0 && ::dup2(fd, STDIN_FILENO) == STDIN_FILENO, "l'entrée ne peut être ouverte");
    ::close(fd);
    reprendreEntreeStandard();
    unsigned ordre = donnees[0];
    std::uint64_t consomme = 0;
    try {
        for (;;) {
            ordre = ordre * 1103515245U + 12345U;
            saisirAvec(ordre >> 16);
            const std::uint64_t position = positionEntreeStandard();
            // Only viderLigne may return at the end of input: the next read then throws.
            exiger(position > consomme || entreeStandardFinie(),
                   "un lecteur est revenu sans rien consommer");
            consomme = position;
        }
    } catch (const FinEntree&) {
        exiger(entreeStandardFinie(), "FinEntree avant la fin de l'entrée");
    }
    return 0;
}
