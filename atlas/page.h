// The atlas page: one self-contained HTML file that carries the picture,
// the register bytes of every step and the sweep's audio, and works opened
// from disk.
#ifndef VANTOR_ATLAS_PAGE_H
#define VANTOR_ATLAS_PAGE_H

#include "sweep_description.h"

#include <cstdint>
#include <string>
#include <vector>

// The page template (page.html), built in.
extern const char ATLAS_PAGE_TEMPLATE[];

std::string base64(const std::vector<uint8_t>& bytes);

// The page of the sweep d around its PNG picture, drawn on sweep_grid(d),
// and its Ogg Opus audio.
std::string build_page(const SweepDescription& d, const std::vector<uint8_t>& png, const std::vector<uint8_t>& ogg);

#endif
