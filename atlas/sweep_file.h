// Reading a sweep file back: only a file of exactly the size its
// description gives that starts with the header it gives is taken.
#ifndef VANTOR_ATLAS_SWEEP_FILE_H
#define VANTOR_ATLAS_SWEEP_FILE_H

#include "sweep_description.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the samples of the sweep d's file d.file into `samples`. Returns ""
// on success, else the text to show.
std::string read_sweep_file(const SweepDescription& d, std::vector<int16_t>& samples);

#endif
