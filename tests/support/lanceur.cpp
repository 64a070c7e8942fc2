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

namespace {

// Write system calls of the ended but not yet reaped process pid, from /proc; -1 if unknown.
long ecrituresDe(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string nom;
    long valeur = 0;
    while (io >> nom >> valeur) {
        if (nom == "syscw:") {
            return valeur;
        }
    }
    return -1;
}

} // namespace

Execution executerDans(const RepertoireTemporaire& repertoire, const Scenario& scenario) {
    for (const auto& [nom, contenu] : scenario.fichiers) {
        repertoire.ecrire(nom, contenu);
    }
    const fs::path& dossier = repertoire.chemin();
    const fs::path entreeChemin = dossier / "entree.txt";
    const fs::path sortieChemin = dossier / "sortie.txt";
    const fs::path erreursChemin = dossier / "erreurs.txt";
    std::ofstream(entreeChemin, std::ios::binary) << scenario.entree;

    std::vector<char*> argv{const_cast<char*>("panier")};
    for (const std::string& argument : scenario.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork");
    }
    if (pid == 0) {
        const int in = ::open(entreeChemin.c_str(), O_RDONLY);
        const int out = ::open(sortieChemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = scenario.sortiesFusionnees
                            ? out
                            : ::open(erreursChemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(dossier.c_str()) != 0) {
            ::_exit(127);
        }
        ::unsetenv("NO_COLOR");
        for (const std::string& reglage : scenario.environnement) {
            ::putenv(const_cast<char*>(reglage.c_str()));
        }
        ::alarm(20);
        ::execv(PANIER_EXE, argv.data());
        ::_exit(127);
    }
    // Waited for without being reaped first, so that its counters can still be read.
    siginfo_t fin{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &fin, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    Execution resultat;
    resultat.ecritures = ecrituresDe(pid);
    int etat = 0;
    while (::waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
    }
    resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    resultat.sortie = contenuFichier(sortieChemin);
    resultat.erreurs = scenario.sortiesFusionnees ? "" : contenuFichier(erreursChemin);
    resultat.fichiers = repertoire.donnees();
    return resultat;
}

Execution executerDans(const RepertoireTemporaire& repertoire, const std::string& entree,
                       const std::vector<std::string>& environnement) {
    return executerDans(repertoire, Scenario{.entree = entree, .environnement = environnement});
}

Execution executer(const Scenario& scenario) {
    const RepertoireTemporaire repertoire;
    return executerDans(repertoire, scenario);
}
