// A 5 x 7 pixel font for the atlas picture's labels: capitals, digits and
// a little punctuation.
#ifndef VANTOR_ATLAS_GLYPHS_H
#define VANTOR_ATLAS_GLYPHS_H

#include <cstdint>

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
constexpr int GLYPH_ADVANCE = GLYPH_WIDTH + 1;

// Rows top to bottom, bit 4 the leftmost pixel; null for a character the
// font lacks.
const uint8_t* glyph_rows(char c);

#endif
