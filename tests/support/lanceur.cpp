#include "support/lanceur.h"

#include "support/proc.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Horloge = std::chrono::steady_clock;
constexpr auto DELAI = std::chrono::seconds(10); // of every wait for a text or a stop
constexpr unsigned ALARME = 60;                  // seconds a run may last

using Clavier = Lancement::Clavier;
using Sortie = Lancement::Sortie;

// Number of times motif stands in texte.
int occurrences(const std::string& texte, const std::string& motif) {
    int n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos;
         p = texte.find(motif, p + motif.size())) {
        ++n;
    }
    return n;
}

// The counter compteur ("syscw:", "rchar:") of /proc/pid/io for the ended but not yet
// reaped process pid; -1 if unknown.
long compteurIo(pid_t pid, const std::string& compteur) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string nom;
    long valeur = 0;
    while (io >> nom >> valeur) {
        if (nom == compteur) {
            return valeur;
        }
    }
    return -1;
}

// Opens chemin with drapeaux (close-on-exec added); throws if it cannot.
int ouvrir(const fs::path& chemin, int drapeaux) {
    const int fd = ::open(chemin.c_str(), drapeaux | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("open " + chemin.string());
    }
    return fd;
}

// A pipe whose two ends close on exec; throws if it cannot be made.
void tube(int (&extremites)[2]) {
    if (::pipe2(extremites, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
}

// The settings the run adds to the environment: the fault library with what it must fail,
// the sanitizer's options that go with it or with a tracer, then the test's own.
std::vector<std::string> reglagesDe(const Lancement& lancement) {
    std::vector<std::string> reglages;
    std::string asan;
    if (!lancement.pannes.empty()) {
        reglages.emplace_back(std::string("LD_PRELOAD=") + PANNE_LIB);
        asan += ":verify_asan_link_order=0"; // its runtime would otherwise insist on coming first
    }
    if (!lancement.devant.empty()) {
        asan += ":detect_leaks=0";
    }
    if (!asan.empty()) {
        const char* avant = std::getenv("ASAN_OPTIONS");
        reglages.push_back("ASAN_OPTIONS=" + std::string(avant != nullptr ? avant : "") + asan);
    }
    reglages.insert(reglages.end(), lancement.pannes.begin(), lancement.pannes.end());
    reglages.insert(reglages.end(), lancement.environnement.begin(), lancement.environnement.end());
    return reglages;
}

// What the child runs, prepared before the fork: the command line and the settings.
struct Commande {
    std::vector<std::string> mots;
    std::vector<std::string> reglages;
    std::vector<char*> argv;
};

Commande commandeDe(const Lancement& lancement) {
    Commande commande{lancement.devant, reglagesDe(lancement), {}};
    commande.mots.push_back(lancement.programme.empty() ? PANIER_EXE : lancement.programme);
    commande.mots.insert(commande.mots.end(), lancement.arguments.begin(),
                         lancement.arguments.end());
    for (std::string& mot : commande.mots) {
        commande.argv.push_back(mot.data());
    }
    commande.argv.push_back(nullptr);
    return commande;
}

// In the child: entree, sortie and erreurs as the standard streams, the working directory,
// the limits, the user and the environment, then the program.
[[noreturn]] void demarrer(const fs::path& dossier, const Lancement& lancement, Commande& commande,
                           int entree, int sortie, int erreurs) {
    if (::dup2(entree, 0) < 0 || ::dup2(sortie, 1) < 0 || ::dup2(erreurs, 2) < 0 ||
        ::chdir(dossier.c_str()) != 0) {
        ::_exit(127);
    }
    // The cap, or the test's own limit below it, binds the program and all it starts.
    const long taille = lancement.limiteFichier >= 0 && lancement.limiteFichier < lancement.plafond
                            ? lancement.limiteFichier
                            : lancement.plafond;
    const rlimit limite{static_cast<rlim_t>(taille), static_cast<rlim_t>(taille)};
    if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) {
        ::_exit(127);
    }
    if (lancement.limiteFichier >= 0) {
        // Ignored, a write beyond the limit fails with EFBIG instead.
        (void)::signal(SIGXFSZ, lancement.signalTailleParDefaut ? SIG_DFL : SIG_IGN);
    }
    if (lancement.utilisateur >= 0) {
        const auto id = static_cast<uid_t>(lancement.utilisateur);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 ||
            ::setresuid(id, id, id) != 0) {
            ::_exit(127);
        }
    }
    ::unsetenv("NO_COLOR");
    for (const std::string& nom : lancement.sansVariables) {
        ::unsetenv(nom.c_str());
    }
    for (std::string& reglage : commande.reglages) {
        ::putenv(reglage.data());
    }
    ::alarm(ALARME);
    ::execvp(commande.argv[0], commande.argv.data());
    ::_exit(127);
}

// In the session leader: a new session whose controlling terminal is the slave nom, the
// program below it in the foreground, whose pid goes to the test through annonce; then it
// waits for the program (taking the terminal back at each of its stops with
// reprendreTerminal) and ends as the program did.
[[noreturn]] void mener(const std::string& nom, const fs::path& dossier, const Lancement& lancement,
                        Commande& commande, int sortie, int annonce) {
    if (::setsid() < 0) {
        ::_exit(127);
    }
    const int terminal = ::open(nom.c_str(), O_RDWR | O_CLOEXEC);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) {
        ::_exit(127);
    }
    const pid_t programme = ::fork();
    if (programme == 0) {
        ::setpgid(0, 0);
        // A process of a background group may only take the terminal with SIGTTOU ignored.
        (void)::signal(SIGTTOU, SIG_IGN);
        const bool devant = ::tcsetpgrp(terminal, ::getpid()) == 0;
        (void)::signal(SIGTTOU, SIG_DFL);
        if (!devant) {
            ::_exit(127);
        }
        demarrer(dossier, lancement, commande, terminal,
                 lancement.sortie == Sortie::Terminal ? terminal : sortie, terminal);
    }
    ::setpgid(programme, programme);
    (void)::write(annonce, &programme, sizeof programme);
    ::close(annonce);
    int etat = 0;
    for (;;) {
        if (::waitpid(programme, &etat, WUNTRACED) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::_exit(127);
        }
        if (!WIFSTOPPED(etat)) {
            break;
        }
        if (lancement.reprendreTerminal) {
            (void)::signal(SIGTTOU, SIG_IGN);
            (void)::tcsetpgrp(terminal, ::getpgrp());
            (void)::signal(SIGTTOU, SIG_DFL);
        }
    }
    if (WIFSIGNALED(etat)) {
        (void)::signal(WTERMSIG(etat), SIG_DFL);
        sigset_t tous{};
        sigfillset(&tous);
        ::sigprocmask(SIG_UNBLOCK, &tous, nullptr);
        (void)::raise(WTERMSIG(etat));
    }
    ::_exit(WIFEXITED(etat) ? WEXITSTATUS(etat) : 127);
}

void fermer(int* fd) {
    if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
    }
}

// The descriptors of one start: the child's ends of its standard streams (-1 for those on
// the terminal, which its session leader opens) and the test's ends.
struct Flux {
    int entree = -1;
    int sortie = -1;
    int erreurs = -1;
    int clavier = -1; // the pipe typed into, or the terminal's master side
    int esclave = -1; // the terminal's slave side
    int tube = -1;    // the reading end of standard output's pipe
    std::string nomTerminal;
    int annonce[2] = {-1, -1}; // the session leader tells panier's pid through it
};

// Opens in dossier the streams lancement asks for, all closed on exec; throws if one cannot be.
Flux ouvrirFlux(const fs::path& dossier, const Lancement& lancement) {
    Flux flux;
    if (lancement.clavier == Clavier::Aucun) {
        std::ofstream(dossier / "entree.txt", std::ios::binary | std::ios::trunc)
            << lancement.entree;
        flux.entree = ouvrir(dossier / "entree.txt", O_RDONLY);
    } else if (lancement.clavier == Clavier::Tube) {
        int extremites[2];
        tube(extremites);
        flux.entree = extremites[0];
        flux.clavier = extremites[1];
    } else {
        flux.clavier = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (flux.clavier < 0 || ::grantpt(flux.clavier) != 0 || ::unlockpt(flux.clavier) != 0) {
            throw std::runtime_error("posix_openpt");
        }
        flux.nomTerminal = ::ptsname(flux.clavier);
        flux.esclave = ouvrir(flux.nomTerminal, O_RDWR | O_NOCTTY);
        tube(flux.annonce);
    }
    switch (lancement.sortie) {
    case Sortie::Fichier:
    case Sortie::Fusionnee:
        flux.sortie = ouvrir(dossier / "sortie.txt", O_WRONLY | O_CREAT | O_TRUNC);
        break;
    case Sortie::Chemin:
        flux.sortie = ouvrir(lancement.cheminSortie, O_WRONLY | O_CREAT | O_TRUNC);
        break;
    case Sortie::TubeFerme:
    case Sortie::Tube: {
        int extremites[2];
        tube(extremites);
        flux.sortie = extremites[1];
        flux.tube = extremites[0];
        if (lancement.sortie == Sortie::TubeFerme) {
            fermer(&flux.tube);
        }
        break;
    }
    case Sortie::Terminal:
        break;
    }
    if (lancement.clavier != Clavier::Terminal) {
        flux.erreurs = lancement.sortie == Sortie::Fusionnee
                           ? flux.sortie
                           : ouvrir(dossier / "erreurs.txt", O_WRONLY | O_CREAT | O_TRUNC);
    }
    return flux;
}

} // namespace

PanierLance::PanierLance(const RepertoireTemporaire& repertoire, const Lancement& lancement)
    : repertoire_(repertoire), genreSortie_(lancement.sortie),
      reprendreTerminal_(lancement.reprendreTerminal), plafond_(lancement.plafond) {
    const bool surTerminal = lancement.clavier == Clavier::Terminal;
    if ((lancement.sortie == Sortie::Terminal && !surTerminal) ||
        (lancement.sortie == Sortie::Fusionnee && surTerminal)) {
        throw std::invalid_argument("Sortie::Terminal goes with Clavier::Terminal only, "
                                    "Sortie::Fusionnee without it");
    }
    for (const auto& [nom, contenu] : lancement.fichiers) {
        repertoire.ecrire(nom, contenu);
    }
    Commande commande = commandeDe(lancement);
    Flux flux = ouvrirFlux(repertoire.chemin(), lancement);
    clavier_ = flux.clavier;
    esclave_ = flux.esclave;
    tube_ = flux.tube;

    enfant_ = ::fork();
    if (enfant_ < 0) {
        throw std::runtime_error("fork");
    }
    if (enfant_ == 0) {
        const rlimit sansCore{0, 0}; // a test that ends the program with SIGQUIT leaves none
        ::setrlimit(RLIMIT_CORE, &sansCore);
        if (surTerminal) {
            mener(flux.nomTerminal, repertoire.chemin(), lancement, commande, flux.sortie,
                  flux.annonce[1]);
        }
        demarrer(repertoire.chemin(), lancement, commande, flux.entree, flux.sortie, flux.erreurs);
    }
    if (flux.erreurs == flux.sortie) {
        flux.erreurs = -1; // one descriptor for both
    }
    for (int* fd : {&flux.entree, &flux.sortie, &flux.erreurs, &flux.annonce[1]}) {
        fermer(fd);
    }
    if (surTerminal) {
        pid_t programme = -1;
        if (::read(flux.annonce[0], &programme, sizeof programme) ==
            static_cast<ssize_t>(sizeof programme)) {
            programme_ = programme;
        }
        fermer(&flux.annonce[0]);
    } else {
        programme_ = enfant_;
    }
    surveillant_ = std::thread(&PanierLance::surveiller, this);
    if (lancement.clavier != Clavier::Aucun) {
        taper(lancement.entree);
    }
}

PanierLance::~PanierLance() {
    arreterSurveillance();
    if (enfant_ > 0 && !termine_) {
        if (programme_ > 0 && programme_ != enfant_) {
            ::kill(programme_, SIGKILL);
        }
        ::kill(enfant_, SIGKILL);
        ::waitpid(enfant_, nullptr, 0);
    }
    for (int* fd : {&clavier_, &esclave_, &tube_}) {
        fermer(fd);
    }
}

const std::string& PanierLance::sortie() const {
    return genreSortie_ == Sortie::Terminal ? ecran_ : sortie_;
}

void PanierLance::taper(const std::string& texte) const {
    // A program already gone (killed at its first calls) has closed the pipe's reading end: the
    // write then fails with EPIPE, and the SIGPIPE it raises in this thread, blocked here, is
    // taken back so that it does not end the test.
    sigset_t tube{};
    sigemptyset(&tube);
    sigaddset(&tube, SIGPIPE);
    sigset_t avant{};
    ::pthread_sigmask(SIG_BLOCK, &tube, &avant);
    std::size_t ecrit = 0;
    while (clavier_ >= 0 && ecrit < texte.size()) {
        const ssize_t n = ::write(clavier_, texte.data() + ecrit, texte.size() - ecrit);
        if (n <= 0) {
            break; // the program is gone: what it did is checked by the caller
        }
        ecrit += static_cast<std::size_t>(n);
    }
    const timespec sansAttente{};
    while (::sigtimedwait(&tube, nullptr, &sansAttente) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &avant, nullptr);
}

bool PanierLance::attendreSortie(const std::string& texte, int fois) {
    return attendre(genreSortie_ == Sortie::Terminal ? ecran_ : sortie_, texte, fois);
}

bool PanierLance::attendreEcran(const std::string& texte, int fois) {
    return attendre(ecran_, texte, fois);
}

bool PanierLance::attendre(const std::string& lu, const std::string& texte, int fois) {
    const auto limite = Horloge::now() + DELAI;
    while (occurrences(lu, texte) < fois) {
        if (Horloge::now() > limite) {
            return false;
        }
        lire(20);
    }
    return true;
}

bool PanierLance::attendreArret() {
    return attendreEtat("T", reprendreTerminal_);
}

bool PanierLance::attendreSommeil() {
    return attendreEtat("S");
}

bool PanierLance::attendreFin() {
    return attendreEtat("Z?");
}

bool PanierLance::attendreEtat(const std::string& etats, bool leTerminalAuMeneur) {
    const auto limite = Horloge::now() + DELAI;
    for (;;) {
        // The master side tells the terminal's foreground group, unlike the slave side, which
        // would need to be the test's controlling terminal.
        if (etats.find(etatProcessus(programme_)) != std::string::npos &&
            (!leTerminalAuMeneur || ::tcgetpgrp(clavier_) != programme_)) {
            return true;
        }
        if (Horloge::now() > limite) {
            return false;
        }
        lire(20);
    }
}

Execution PanierLance::terminer() {
    if (esclave_ < 0) {
        fermer(&clavier_);
    }
    // Waited for without being reaped first, so that its counters can still be read; while
    // a pipe or the terminal is read, the wait polls and is bounded.
    const bool aLire = tube_ >= 0 || esclave_ >= 0;
    const auto limite = Horloge::now() + std::chrono::seconds(ALARME + 5);
    for (;;) {
        siginfo_t fin{};
        const int attente = ::waitid(P_PID, static_cast<id_t>(enfant_), &fin,
                                     WEXITED | WNOWAIT | (aLire ? WNOHANG : 0));
        if (attente == 0 && fin.si_pid == enfant_) {
            break;
        }
        if (attente < 0 && errno != EINTR) {
            throw std::runtime_error("waitid");
        }
        if (aLire) {
            lire(20);
            if (Horloge::now() > limite) {
                ::kill(programme_, SIGKILL);
                ::kill(enfant_, SIGKILL);
            }
        }
    }
    arreterSurveillance();
    Execution resultat;
    resultat.ecritures = programme_ == enfant_ ? compteurIo(enfant_, "syscw:") : -1;
    resultat.lectures = programme_ == enfant_ ? compteurIo(enfant_, "rchar:") : -1;
    int etat = 0;
    while (::waitpid(enfant_, &etat, 0) < 0 && errno == EINTR) {
    }
    termine_ = true;
    lire(0);
    resultat.signal = WIFSIGNALED(etat) ? WTERMSIG(etat) : 0;
    resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + resultat.signal;
    resultat.sortie = sortie();
    if (esclave_ >= 0) {
        resultat.erreurs = ecran_;
    } else if (genreSortie_ != Sortie::Fusionnee) {
        resultat.erreurs = contenuFichier(repertoire_.chemin() / "erreurs.txt");
    }
    resultat.fichiers = repertoire_.donnees();
    resultat.plafondAtteint = plafondAtteint_;
    return resultat;
}

void PanierLance::surveiller() {
    std::unique_lock<std::mutex> verrou(attente_);
    while (
        !reveil_.wait_for(verrou, std::chrono::milliseconds(50), [this] { return fini_.load(); })) {
        std::vector<pid_t> arbre = descendants(enfant_);
        arbre.push_back(enfant_);
        for (const pid_t pid : arbre) {
            if (ecritUnFichierDe(pid, plafond_)) {
                tuerPourLePlafond();
                return;
            }
        }
    }
}

void PanierLance::tuerPourLePlafond() {
    plafondAtteint_ = true;
    // The lowest first, so that none is left to an adoptive parent; then the one forked here,
    // which is not reaped yet, so its pid cannot be another process's.
    const std::vector<pid_t> arbre = descendants(enfant_);
    for (std::size_t i = arbre.size(); i-- > 0;) {
        ::kill(arbre[i], SIGKILL);
    }
    ::kill(enfant_, SIGKILL);
}

void PanierLance::garder(std::string* lus, const char* morceau, std::size_t taille) {
    // Kept up to the cap; what comes beyond it is read and dropped.
    const auto plafond = static_cast<std::size_t>(plafond_);
    lus->append(morceau, std::min(taille, plafond - std::min(plafond, lus->size())));
    if (lus->size() >= plafond && !plafondAtteint_) {
        tuerPourLePlafond();
    }
}

void PanierLance::arreterSurveillance() {
    if (surveillant_.joinable()) {
        {
            const std::lock_guard<std::mutex> verrou(attente_);
            fini_ = true;
        }
        reveil_.notify_all();
        surveillant_.join();
    }
}

bool PanierLance::echoActif() const {
    termios reglages{};
    if (esclave_ < 0 || ::tcgetattr(esclave_, &reglages) != 0) {
        return false;
    }
    return (reglages.c_lflag & tcflag_t{ECHO}) != 0;
}

void PanierLance::lire(int millisecondes) {
    if (genreSortie_ == Sortie::Fichier || genreSortie_ == Sortie::Fusionnee) {
        sortie_ = contenuFichier(repertoire_.chemin() / "sortie.txt");
    }
    // The terminal's master side, then standard output's pipe.
    pollfd attente[2] = {{esclave_ >= 0 ? clavier_ : -1, POLLIN, 0}, {tube_, POLLIN, 0}};
    if (attente[0].fd < 0 && attente[1].fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(millisecondes));
        return;
    }
    // One wait of millisecondes for something to read; once the program is gone, until
    // everything left is read.
    for (int delai = millisecondes; ::poll(attente, 2, delai) > 0; delai = 0) {
        char morceau[4096];
        for (int i = 0; i < 2; ++i) {
            if (attente[i].revents == 0) {
                continue;
            }
            const ssize_t lu = ::read(attente[i].fd, morceau, sizeof morceau);
            if (lu > 0) {
                garder(i == 0 ? &ecran_ : &sortie_, morceau, static_cast<std::size_t>(lu));
            } else {
                attente[i].fd = -1; // no writer left
                if (i == 1) {
                    fermer(&tube_);
                }
            }
        }
        if (!termine_) {
            return;
        }
    }
}

Execution executerDans(const RepertoireTemporaire& repertoire, const Lancement& lancement) {
    PanierLance panier(repertoire, lancement);
    return panier.terminer();
}

Execution executer(const Lancement& lancement) {
    const RepertoireTemporaire repertoire;
    return executerDans(repertoire, lancement);
}
