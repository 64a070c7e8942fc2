#pragma once

#include "core_logic/fichier.h"
#include "core_logic/tables.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// What the fuzz targets share. The table parsers and writers work on streams, which the
// targets open over memory; the password comparison and the console readers read fixed
// relative paths, so those targets work in a scratch directory of their own: libFuzzer must
// be given absolute paths for its corpus and artefacts (fuzz/run.sh does).

// Creates a scratch working directory holding an empty donnee/ and makes it the current
// directory; it is removed when the process exits. Called once, from LLVMFuzzerInitialize.
void entrerDansRepertoireDeTravail();

// Replaces the file at chemin (relative to the working directory) with the taille bytes
// of donnees; stops the process if the file cannot be written.
void ecrireFichier(const char* chemin, const std::uint8_t* donnees, std::size_t taille);

// Reports propriete as broken and aborts unless condition holds: libFuzzer then keeps the
// input that broke it.
void exiger(bool condition, const char* propriete);

// x as the data files store it and read it back: printed with "%.2f", then converted.
[[nodiscard]] float auCentime(float x);

// A read stream over texte, which must outlive it.
[[nodiscard]] Fichier fluxSur(const std::string& texte);

// The file a save of a table read from texte leaves: the records sauve holds, then the part
// of texte that suite names, byte for byte.
[[nodiscard]] std::string sauvegardeDe(const std::string& texte, const PartieNonLue& suite,
                                       std::string sauve);

// Requires a table read back from a save (relu, suiteRelue) to stop where the table read
// from texte (suite) did, on the very same unread text.
void exigerMemeSuite(const std::string& texte, const PartieNonLue& suite, const std::string& sauve,
                     const PartieNonLue& suiteRelue);
