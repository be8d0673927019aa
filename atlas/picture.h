// The atlas picture: each step's spectrum in its cell, the labels and a
// colour scale, in 256 palette colours; and the picture as a PNG file.
#ifndef VANTOR_ATLAS_PICTURE_H
#define VANTOR_ATLAS_PICTURE_H

#include "harmonics.h"

#include <cstdint>
#include <vector>

// The colour scale runs from this level (darkest) to the top (brightest).
constexpr float SCALE_BOTTOM_DB = -90.0f;
constexpr float SCALE_TOP_DB = -10.0f;
constexpr int SCALE_COLOURS = 254;
constexpr uint8_t BACKGROUND_COLOUR = 254;
constexpr uint8_t TEXT_COLOUR = 255;

struct AtlasPicture {
    int width;
    int height;
    std::vector<uint8_t> pixels;  // palette indices, row by row

    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The palette index that shows a level.
uint8_t level_colour(float db);

// The picture of the sweep d on sweep_grid(d), with the first
// spectra.steps steps in their cells; cells of steps beyond them stay
// empty.
AtlasPicture draw_atlas(const StepSpectra& spectra, const SweepDescription& d);

// The picture as a PNG file with its palette.
std::vector<uint8_t> encode_png(const AtlasPicture& picture);

#endif
