// Reading "ym2413_tone.wav" back: only a file of exactly the sweep's size
// that starts with the sweep's own header is taken.
#ifndef VANTOR_ATLAS_SWEEP_FILE_H
#define VANTOR_ATLAS_SWEEP_FILE_H

#include <cstdint>
#include <string>
#include <vector>

// Reads the sweep file at `path` into `samples` (all 13,565,952 of them).
// Returns "" on success, else the text to show.
std::string read_sweep_file(const std::string& path, std::vector<int16_t>& samples);

#endif
