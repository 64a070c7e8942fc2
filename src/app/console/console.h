#pragma once

// The whole console at once, for the files that use all three of its sides: the program's
// output (sortie.h), standard input (entree.h) and the scanning both standard input and the
// data files use (balayage.h).

#include "console/balayage.h"
#include "console/entree.h"
#include "console/sortie.h"
