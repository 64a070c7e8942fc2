#pragma once

#include <filesystem>
#include <sys/types.h>
#include <vector>

// What /proc says of a process: its state, the signals it ignores, the processes of its
// session, those below it and the files it writes, for the tests that look at a program
// started by another one (a shell, make) and for the launcher's cap.

// The processes running executable (a path) in the session of process membre, by pid.
[[nodiscard]] std::vector<pid_t> processusDeSession(pid_t membre,
                                                    const std::filesystem::path& executable);

// The state letter of process pid (R, S, T...), '?' when it is gone.
[[nodiscard]] char etatProcessus(pid_t pid);

// The mask of the signals process pid ignores (SigIgn of /proc/pid/status), 0 when unknown.
[[nodiscard]] unsigned long long signauxIgnores(pid_t pid);

// Every process below pid (its children, theirs...), from /proc/pid/task/*/children; none when
// it is gone.
[[nodiscard]] std::vector<pid_t> descendants(pid_t pid);

// Whether process pid holds open for writing a regular file of at least taille bytes.
[[nodiscard]] bool ecritUnFichierDe(pid_t pid, long taille);
