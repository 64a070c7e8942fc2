/*
 * Answers questions about running processes from the text files and folders of /proc. File-local
 * helpers do the reading: one returns a whole file as a string, one splits a stat line into
 * fields, one lists the numeric names of a folder, and the public functions combine them. A
 * process may end between two reads, so a file or folder that cannot be opened gives an empty
 * result, which callers turn into "not found" values. No state is kept between calls: an answer is
 * a snapshot that may be out of date once returned.
 */
#include "support/proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The whole text of /proc/pid/nom; empty when the process is gone, even part way through the
// read (an ifstream would throw there: the read fails with ESRCH).
std::string lireProc(pid_t pid, const char* nom) {
    std::string texte;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + nom).c_str(), O_RDONLY);
    if (fd < 0) {
        return texte;
    }
    char bloc[4096];
    // The loop ends on 0 (end of file) and on -1 alike, so a failed read just ends the text.
    for (ssize_t lus = 0; (lus = ::read(fd, bloc, sizeof bloc)) > 0;) {
        texte.append(bloc, static_cast<std::size_t>(lus));
    }
    ::close(fd);
    return texte;
}

// The fields of /proc/pid/stat after the command name in parentheses, from the state on
// (state, ppid, pgrp, session...); none when the process is gone.
std::vector<std::string> champsStat(pid_t pid) {
    const std::string ligne = lireProc(pid, "stat");
    // The command name may itself hold spaces and parentheses, so the search starts from the end:
    // "12 (a) b) S 1 7 7" gives S, 1, 7, 7.
    const std::size_t fin = ligne.rfind(')');
    std::vector<std::string> champs;
    if (fin == std::string::npos) {
        return champs;
    }
    std::istringstream suite(ligne.substr(fin + 1));
    for (std::string champ; suite >> champ;) {
        champs.push_back(champ);
    }
    return champs;
}

// The numeric names of the folder chemin (pids, thread ids, descriptors); none when it is gone.
std::vector<long> numerosDe(const std::string& chemin) {
    std::vector<long> numeros;
    DIR* dossier = ::opendir(chemin.c_str());
    if (dossier == nullptr) {
        return numeros;
    }
    while (const dirent* entree = ::readdir(dossier)) {
        const std::string nom = entree->d_name;
        // This skips "." and "..", and leaves std::stol nothing but digits to convert.
        if (!nom.empty() && nom.find_first_not_of("0123456789") == std::string::npos) {
            numeros.push_back(std::stol(nom));
        }
    }
    ::closedir(dossier);
    return numeros;
}

} // namespace

std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> trouves;
    std::vector<pid_t> aVoir = {pid};
    // A depth-first walk with a stack: a child found goes both into the result and onto the stack,
    // while pid itself is not in the result. The kernel lists children under the thread that
    // created them, so the folder of each thread is read.
    while (!aVoir.empty()) {
        const pid_t parent = aVoir.back();
        aVoir.pop_back();
        for (const long tache : numerosDe("/proc/" + std::to_string(parent) + "/task")) {
            std::istringstream enfants(
                lireProc(parent, ("task/" + std::to_string(tache) + "/children").c_str()));
            for (pid_t enfant = 0; enfants >> enfant;) {
                trouves.push_back(enfant);
                aVoir.push_back(enfant);
            }
        }
    }
    return trouves;
}

bool ecritUnFichierDe(pid_t pid, long taille) {
    const std::string racine = "/proc/" + std::to_string(pid) + "/";
    for (const long fd : numerosDe(racine + "fd")) {
        // The flags of fdinfo are octal: O_WRONLY and O_RDWR are the low two bits.
        std::istringstream infos(lireProc(pid, ("fdinfo/" + std::to_string(fd)).c_str()));
        // Stays 0 when the flags cannot be read, which counts as O_RDONLY and skips the
        // descriptor.
        unsigned long drapeaux = 0;
        for (std::string nom; infos >> nom;) {
            if (nom == "flags:") {
                infos >> std::oct >> drapeaux;
                break;
            }
        }
        struct stat etat {};
        // stat follows the fd link to the open file itself; S_ISREG then sets aside pipes,
        // terminals and sockets.
        if ((drapeaux & O_ACCMODE) != O_RDONLY &&
            ::stat((racine + "fd/" + std::to_string(fd)).c_str(), &etat) == 0 &&
            S_ISREG(etat.st_mode) && etat.st_size >= taille) {
            return true;
        }
    }
    return false;
}

std::vector<pid_t> processusDeSession(pid_t membre, const fs::path& executable) {
    std::vector<pid_t> trouves;
    const std::vector<std::string> siens = champsStat(membre);
    // The session is the fourth field (state, ppid, pgrp, session), hence index 3.
    if (siens.size() <= 3) {
        return trouves;
    }
    const std::string& session = siens[3];
    std::error_code erreur;
    // The exe links read below hold resolved absolute paths, so executable is resolved the same
    // way. If that fails, cible is empty and matches no link that was read.
    const fs::path cible = fs::canonical(executable, erreur);
    for (const auto& entree : fs::directory_iterator("/proc", erreur)) {
        const std::string nom = entree.path().filename().string();
        if (nom.empty() || nom.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(nom));
        std::error_code illisible;
        const fs::path programme = fs::read_symlink(entree.path() / "exe", illisible);
        const std::vector<std::string> champs = champsStat(pid);
        if (!illisible && programme == cible && champs.size() > 3 && champs[3] == session) {
            trouves.push_back(pid);
        }
    }
    return trouves;
}

char etatProcessus(pid_t pid) {
    const std::vector<std::string> champs = champsStat(pid);
    return champs.empty() || champs[0].empty() ? '?' : champs[0][0];
}

unsigned long long signauxIgnores(pid_t pid) {
    std::istringstream status(lireProc(pid, "status"));
    for (std::string ligne; std::getline(status, ligne);) {
        if (ligne.rfind("SigIgn:", 0) == 0) {
            // Skips the 7 characters of "SigIgn:"; stoull passes over the tab and reads
            // hexadecimal. Signal n is bit n-1, so ignoring just SIGINT (2) gives 0x2.
            return std::stoull(ligne.substr(7), nullptr, 16);
        }
    }
    return 0;
}
