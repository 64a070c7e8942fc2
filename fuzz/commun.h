#pragma once

#include <cstddef>
#include <cstdint>

// What the fuzz targets share. The loaders read their files through fixed relative paths,
// so every target works in a scratch directory of its own: libFuzzer must be given
// absolute paths for its corpus and artefacts (fuzz/run.sh does).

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
