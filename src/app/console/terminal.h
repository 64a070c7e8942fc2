#pragma once

#include <string>

// Reading a secret: on a terminal without echo, as a careful password reader does.

// What a secret is made of: the login takes the whole next line; the password change takes
// one word, on a terminal as the one word of a line (blank lines skipped, a line of more
// words refused), elsewhere as "%s" reads it (blank lines skipped, the rest of the line left
// in the input).
enum class FormeSecret { Ligne, Mot };

// Prints invite and reads a secret of the given form from standard input. On a terminal:
// the prompt goes to the terminal (Ligne) or to standard output (Mot); what was typed
// beforehand is discarded; echo is off during the read and comes back on every path and on
// the terminating signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR), which then end the program; the newline of Enter is
// echoed; a line of more than one word (Mot) is answered on standard output with "Veuillez
// recommencer la saisie : " and the read starts again, echo still off; Ctrl-Z gives the
// terminal back before the program stops, and on resume echo goes off again and the last
// prompt is printed again. Off a terminal the prompt goes to standard error (Ligne) or
// standard output (Mot) and the secret is read as the other console reads are. Throws
// FinEntree at end of input.
[[nodiscard]] std::string saisirSecret(const char* invite, FormeSecret forme);
