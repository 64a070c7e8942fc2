#pragma once

// The kill at every system call: a run traced once to count its calls, then run again and
// killed (SIGKILL, through strace) at each of them in turn, each time in a directory of its
// own prepared the same way, for the tests of what a crash leaves behind.

#include "support/lanceur.h"
#include "support/repertoire.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

// The calls a kill test counts and kills at: every call that reads, writes, syncs, renames,
// removes, locks or looks at a file or a folder, and the others a save or a start makes.
inline constexpr const char* APPELS_COUPES =
    "openat,open,creat,close,read,pread64,readv,write,pwrite64,writev,lseek,fstat,newfstatat,"
    "statx,lstat,stat,readlink,readlinkat,access,faccessat,faccessat2,getcwd,umask,fchmod,"
    "fchmodat,fchown,fchownat,fcntl,ioctl,fsync,fdatasync,ftruncate,rename,renameat,renameat2,"
    "link,linkat,symlink,symlinkat,unlink,unlinkat,mkdir,mkdirat,rmdir,getdents64,flock,"
    "capget,getrandom";

// Whether strace can be run here (a kill test is skipped without it).
[[nodiscard]] bool straceDisponible();

// Adds to *comptes the system calls of an strace trace (one call a line), by name.
void compterAppels(const std::filesystem::path& trace, std::map<std::string, int>* comptes);

// What the loop gives a test after each run: the directory it ran in, what the run did, and
// which call killed it ("rename #3"), empty for the first run, which is not killed.
using VerifierCoupure = std::function<void(const RepertoireTemporaire& dossier,
                                           const Execution& execution, const std::string& coupure)>;

struct BilanCoupures {
    std::map<std::string, int> appels; // the calls of the run not killed, by name
    int tues = 0;                      // runs that ended with a status other than 0
};

// Runs lancement in a directory preparer fills, under strace, counting its calls of
// APPELS_COUPES; then, for each of them, in a new directory prepared the same way, runs it
// killed at that call; each run is given to verifier. Stops at the first failure of the test.
BilanCoupures tuerAChaqueAppel(const std::function<void(RepertoireTemporaire&)>& preparer,
                               const Lancement& lancement, const VerifierCoupure& verifier);
