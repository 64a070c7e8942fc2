#include "support/lanceur.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

Execution executerDans(const RepertoireTemporaire& repertoire, const std::string& entree,
                       const std::vector<std::string>& environnement) {
    const fs::path& dossier = repertoire.chemin();
    const fs::path entreeChemin = dossier / "entree.txt";
    const fs::path sortieChemin = dossier / "sortie.txt";
    const fs::path erreursChemin = dossier / "erreurs.txt";
    std::ofstream(entreeChemin, std::ios::binary) << entree;

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        const int in = ::open(entreeChemin.c_str(), O_RDONLY);
        const int out = ::open(sortieChemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(erreursChemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(dossier.c_str()) != 0) {
            ::_exit(127);
        }
        ::unsetenv("NO_COLOR");
        for (const std::string& reglage : environnement) {
            ::putenv(const_cast<char*>(reglage.c_str()));
        }
        ::alarm(20);
        ::execl(PANIER_EXE, "panier", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int etat = 0;
    while (::waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
    }
    Execution resultat;
    resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    resultat.sortie = contenuFichier(sortieChemin);
    resultat.erreurs = contenuFichier(erreursChemin);
    resultat.fichiers = repertoire.donnees();
    return resultat;
}

Execution executer(const Scenario& scenario) {
    const RepertoireTemporaire repertoire;
    for (const auto& [nom, contenu] : scenario.fichiers) {
        repertoire.ecrire(nom, contenu);
    }
    return executerDans(repertoire, scenario.entree, scenario.environnement);
}
