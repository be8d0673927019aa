// A sweep file read back is first held to its description: exactly the
// size the description gives, starting with the header it gives. That
// covers the rate, the samples per step, the step count and the labels.
#ifndef VANTOR_SWEEP_FILE_HEADER_H
#define VANTOR_SWEEP_FILE_HEADER_H

#include "platform.h"
#include "sweep_description.h"

#include <string>

// Opens d.file into `in` and checks it against d. Returns "" with `in` just
// past the header, else the text to show: the file's name, then
// `not_ours` for a file of another size or header.
std::string sweep_file_open(const SweepDescription& d, InputFile& in, const char* not_ours);

#endif
