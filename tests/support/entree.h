#pragma once

#include "support/repertoire.h"

#include <string>

// Standard input of the test process replaced by a file holding texte, written in dossier,
// until the next call: the console reads it from its start, with nothing left over from
// the input before.
void remplacerEntree(const RepertoireTemporaire& dossier, const std::string& texte);
