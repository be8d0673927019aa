// The timbre atlas of a sweep: a page and a picture beside its file.
// Today's sweep's are "ym2413_atlas.html" and "ym2413_atlas.png"; a
// described sweep's FILE.wav has FILE_atlas.html and FILE_atlas.png.
#ifndef VANTOR_ATLAS_ATLAS_H
#define VANTOR_ATLAS_ATLAS_H

#include "sweep_description.h"

#include <functional>
#include <string>

// Reads the sweep file d.file of a sweep of one to four fields and writes
// both atlas files; an existing atlas file is replaced only once both are
// complete. `progress` hears the fraction done now and then. Returns "" on
// success, else the text to show.
std::string make_atlas(const SweepDescription& d, const std::function<void(double)>& progress);

// Where the atlas files go: extension ".html" or ".png".
std::string sweep_atlas_name(const SweepDescription& d, const char* extension);

#endif
