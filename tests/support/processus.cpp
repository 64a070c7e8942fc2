/*
 * Forks a child that becomes panier, with a pipe as its standard input and, by default, files in
 * the scratch directory as its outputs. The test then types through the pipe, polls the output
 * file for a text, and ends the run by closing the pipe, reaping the child and reading back what
 * it left. The process id and the pipe's writing end are set to -1 once given up, which tells the
 * destructor what remains to be done.
 */
#include "support/processus.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// In the child: the standard streams, the limits and the environment, then the program.
[[noreturn]] void demarrer(const fs::path& dossier, const Lancement& lancement, int entree) {
    const fs::path sortie = dossier / "sortie.txt";
    int out = -1;
    if (lancement.sortie == Lancement::Sortie::TubeFerme) {
        int tube[2];
        if (::pipe(tube) == 0) {
            ::close(tube[0]);
            out = tube[1];
        }
    } else {
        // Opened before the chdir below, so a relative cheminSortie starts from the test's own
        // working directory.
        const std::string chemin = lancement.sortie == Lancement::Sortie::Chemin
                                       ? lancement.cheminSortie
                                       : sortie.string();
        out = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int err = ::open((dossier / "erreurs.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // On failure _exit skips the exit handlers and stdio buffers inherited from the test, which
    // would otherwise run or be flushed twice.
    if (out < 0 || err < 0 || ::dup2(entree, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dossier.c_str()) != 0) {
        ::_exit(127);
    }
    // 0 is a real limit; only a negative value means none. The limit and the ignored signal both
    // survive execvp.
    if (lancement.limiteFichier >= 0) {
        const rlimit limite{static_cast<rlim_t>(lancement.limiteFichier),
                            static_cast<rlim_t>(lancement.limiteFichier)};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        (void)::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails with EFBIG instead
    }
    ::unsetenv("NO_COLOR");
    for (const std::string& reglage : lancement.environnement) {
        ::putenv(const_cast<char*>(reglage.c_str()));
    }
    // With devant {"strace", "-f"} and arguments {"x"}, the words are strace, -f, PANIER_EXE, x.
    // The list must be complete before pointers are taken, as growing it could move the strings.
    std::vector<std::string> mots = lancement.devant;
    mots.emplace_back(PANIER_EXE);
    mots.insert(mots.end(), lancement.arguments.begin(), lancement.arguments.end());
    std::vector<char*> arguments;
    arguments.reserve(mots.size() + 1);
    for (std::string& mot : mots) {
        arguments.push_back(mot.data());
    }
    arguments.push_back(nullptr);
    ::alarm(60);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
}

} // namespace

PanierEnFond::PanierEnFond(const RepertoireTemporaire& repertoire, const Lancement& lancement)
    : repertoire_(repertoire) {
    int tube[2];
    // Without O_CLOEXEC the program would keep a writing end of its own input and never see it
    // end. The copy dup2 puts on descriptor 0 stays open.
    if (::pipe2(tube, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        demarrer(repertoire.chemin(), lancement, tube[0]);
    }
    ::close(tube[0]);
    entree_ = tube[1];
}

PanierEnFond::~PanierEnFond() {
    if (entree_ >= 0) {
        ::close(entree_);
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void PanierEnFond::taper(const std::string& texte) const {
    std::size_t ecrit = 0;
    // A write to a pipe may take only part of the text, so the rest is sent from where it stopped.
    while (ecrit < texte.size()) {
        const ssize_t n = ::write(entree_, texte.data() + ecrit, texte.size() - ecrit);
        if (n <= 0) {
            return; // the program is gone: what it did is checked by the caller
        }
        ecrit += static_cast<std::size_t>(n);
    }
}

bool PanierEnFond::attendreSortie(const std::string& texte) const {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The whole file is searched each time, so a text shown before the call counts too.
    while (contenuFichier(repertoire_.chemin() / "sortie.txt").find(texte) == std::string::npos) {
        if (std::chrono::steady_clock::now() > limite) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Execution PanierEnFond::terminer() {
    ::close(entree_);
    // Keeps the destructor from closing a descriptor number that may since have been reused.
    entree_ = -1;
    int etat = 0;
    while (::waitpid(pid_, &etat, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    Execution resultat;
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
    resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    resultat.sortie = contenuFichier(repertoire_.chemin() / "sortie.txt");
    resultat.erreurs = contenuFichier(repertoire_.chemin() / "erreurs.txt");
    resultat.fichiers = repertoire_.donnees();
    return resultat;
}

Execution executerEnFond(const RepertoireTemporaire& repertoire, const std::string& entree,
                         const Lancement& lancement) {
    PanierEnFond panier(repertoire, lancement);
    panier.taper(entree);
    return panier.terminer();
}
