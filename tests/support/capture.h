#pragma once

#include <string>
#include <thread>

// What the test process writes to one of its file descriptors (standard output or standard
// error) while a capture runs: the descriptor goes to a pipe, read by a thread of its own, so
// that no amount of text can block the writer.
class Capture {
  public:
    explicit Capture(int fd);
    ~Capture(); // ends the capture if fin was not called
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Ends the capture (standard output's buffer written out first) and returns everything
    // written to the descriptor since it began.
    [[nodiscard]] std::string fin();

  private:
    int fd_;
    int sauvegarde_ = -1; // the descriptor as it was, put back by fin
    int lecture_ = -1;    // the pipe's reading end
    std::string texte_;
    std::thread lecteur_;
};
