// Where a step of a sweep lies and what it sets: its varied fields, its
// place in the sweep file and the registers it writes.
#ifndef VANTOR_ATLAS_STEP_LOOKUP_H
#define VANTOR_ATLAS_STEP_LOOKUP_H

#include "sweep_description.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The name shown for the sweep's axis a: today's sweep calls its fields by
// the modulator's own names (ML, TL, FB, WS), a described sweep by the
// names its options use (mod.ML, car.WS, note).
std::string step_field_name(const SweepDescription& d, size_t a);

// The lines `ym2413-vantor step` prints for step j: its varied fields, its
// place in the file and the user voice it writes; for a described sweep
// also channel 0's registers and how the note is keyed.
std::string describe_step(const SweepDescription& d, uint64_t j);

#endif
