/*
 * Puts a file on descriptor 0 of the running process, then has the console start over on it.
 */
#include "support/entree.h"

#include "console/entree.h"

#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

void remplacerEntree(const RepertoireTemporaire& dossier, const std::string& texte) {
    const auto chemin = dossier.chemin() / "entree.txt";
    std::ofstream(chemin, std::ios::binary | std::ios::trunc) << texte;
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("open " + chemin.string());
    }
    // The duplicate keeps the file open after fd is closed, and does not inherit its close-on-exec
    // flag.
    const bool remplace = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
    ::close(fd);
    if (!remplace) {
        throw std::runtime_error("dup2");
    }
    reprendreEntreeStandard();
}
