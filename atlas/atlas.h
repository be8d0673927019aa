// The timbre atlas of the sweep: "ym2413_atlas.html" and "ym2413_atlas.png"
// made from "ym2413_tone.wav", all three in the current directory.
#ifndef VANTOR_ATLAS_ATLAS_H
#define VANTOR_ATLAS_ATLAS_H

#include "sweep_description.h"

#include <functional>
#include <string>

extern const char ATLAS_PAGE_NAME[];     // "ym2413_atlas.html"
extern const char ATLAS_PICTURE_NAME[];  // "ym2413_atlas.png"

// Reads the sweep file and writes both atlas files; an existing atlas file
// is replaced only once both are complete. `progress` hears the fraction
// done now and then. Returns "" on success, else the text to show.
std::string make_atlas(const std::function<void(double)>& progress);

// The atlas of a described sweep of one to four fields, from its file
// d.file: FILE_atlas.html and FILE_atlas.png beside it.
std::string make_sweep_atlas(const SweepDescription& d, const std::function<void(double)>& progress);
// Where they go: extension ".html" or ".png".
std::string sweep_atlas_name(const SweepDescription& d, const char* extension);

#endif
