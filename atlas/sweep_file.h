// Reading "ym2413_tone.wav" back: only a file of exactly the sweep's size
// that starts with the sweep's own header is taken.
#ifndef VANTOR_ATLAS_SWEEP_FILE_H
#define VANTOR_ATLAS_SWEEP_FILE_H

#include "sweep_description.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the sweep file at `path` into `samples` (all 13,565,952 of them).
// Returns "" on success, else the text to show.
std::string read_sweep_file(const std::string& path, std::vector<int16_t>& samples);

// Reads the samples of the described sweep's file d.file, which must be
// the size and start with the header the description gives.
std::string read_described_sweep(const SweepDescription& d, std::vector<int16_t>& samples);

#endif
