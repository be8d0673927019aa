// Reading a sweep file back: only a file of exactly the size its
// description gives that starts with the header it gives is taken.
#ifndef VANTOR_ATLAS_SWEEP_FILE_H
#define VANTOR_ATLAS_SWEEP_FILE_H

#include "sweep_description.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the samples of the sweep d's file d.file, which must be the size
// and start with the header the description gives, into `samples`. A sweep
// whose atlas would be too large is refused first, unread: more than 4,096
// values of a field, 1,048,576 steps or 67,108,864 samples, or a picture
// wider or higher than 16,384 pixels. Returns "" on success, else the text
// to show.
std::string read_sweep_file(const SweepDescription& d, std::vector<int16_t>& samples);

#endif
