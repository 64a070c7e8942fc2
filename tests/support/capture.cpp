#include "support/capture.h"

#include "console/sortie.h"

#include <stdexcept>
#include <unistd.h>

Capture::Capture(int fd) : fd_(fd) {
    (void)viderSortie(); // what was written before stays out of the capture
    int tube[2];
    if (::pipe(tube) != 0) {
        throw std::runtime_error("pipe");
    }
    sauvegarde_ = ::dup(fd);
    if (sauvegarde_ < 0 || ::dup2(tube[1], fd) != fd) {
        throw std::runtime_error("dup2");
    }
    ::close(tube[1]);
    lecture_ = tube[0];
    lecteur_ = std::thread([this] {
        char bloc[4096];
        for (ssize_t lu = ::read(lecture_, bloc, sizeof bloc); lu > 0;
             lu = ::read(lecture_, bloc, sizeof bloc)) {
            texte_.append(bloc, static_cast<std::size_t>(lu));
        }
    });
}

Capture::~Capture() {
    if (sauvegarde_ >= 0) {
        (void)fin();
    }
}

std::string Capture::fin() {
    if (sauvegarde_ >= 0) {
        (void)viderSortie();
        // The pipe's last writing end closes here: the reader meets its end.
        ::dup2(sauvegarde_, fd_);
        ::close(sauvegarde_);
        sauvegarde_ = -1;
        lecteur_.join();
        ::close(lecture_);
    }
    return texte_;
}
