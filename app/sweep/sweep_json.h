// The description saved beside a sweep file as FILE.json, and read back by
// the step lookup and the atlas.
#ifndef VANTOR_SWEEP_JSON_H
#define VANTOR_SWEEP_JSON_H

#include "sweep_description.h"

#include <string>

// The description as JSON: the varied fields and their values in order,
// the base voice, note, samples per step, key mode and hold, rate, steps,
// the file's name and the program's version.
std::string sweep_description_json(const SweepDescription& d);

// Reads the description of the sweep at `path`, FILE.json or the FILE.wav
// beside it; its `file` is then the WAV file's path. Returns "" or the text
// to show.
std::string sweep_read_description(const std::string& path, SweepDescription* out);

// The same from the description's text, as read from `json_path`.
std::string sweep_parse_description(const std::string& text, const std::string& json_path, SweepDescription* out);

#endif
