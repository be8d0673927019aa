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
// the size and start with the header the description gives. A sweep whose
// atlas would be too large is refused first, unread: more than 4,096
// values of a field, 1,048,576 steps or 67,108,864 samples, or a picture
// wider or higher than 16,384 pixels.
std::string read_described_sweep(const SweepDescription& d, std::vector<int16_t>& samples);

#endif
