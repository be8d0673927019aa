// Where a step of the sweep lies and what it sets: its modulator settings,
// its place in "ym2413_tone.wav" and in the atlas audio, and its user-voice
// register bytes as the sweep writes them.
#ifndef VANTOR_ATLAS_STEP_LOOKUP_H
#define VANTOR_ATLAS_STEP_LOOKUP_H

#include "sweep_description.h"

#include <cstdint>
#include <string>

constexpr int USER_VOICE_BYTES = 8;  // registers 0x00-0x07

// The modulator settings one step selects.
struct StepSettings {
    int multiple;     // ML 0-15
    int total_level;  // TL 0-63
    int feedback;     // FB 0-7
    int half_wave;    // WS 0-1
};

constexpr int ML_VALUES = 16;
constexpr int TL_VALUES = 64;
constexpr int FB_VALUES = 8;
constexpr int WS_VALUES = 2;

// Registers 0x00-0x07 of step j (0-16,383): the first eight writes of its
// register program.
void step_user_voice(int j, uint8_t out[USER_VOICE_BYTES]);

// The settings of step j, read back from its user-voice bytes.
StepSettings step_settings(int j);

// The step with these settings, each field within its range.
int step_of(const StepSettings& settings);

// Position of the first sample of step j in the sweep file.
uint32_t step_first_sample(int j);
uint32_t step_byte_offset(int j);
double step_start_seconds(int j);

// The lines `ym2413-vantor step` prints for step j.
std::string describe_step(int j);

// The lines `ym2413-vantor step J --sweep FILE` prints for step j of a
// described sweep: its varied fields, its place in the file and every
// register it writes.
std::string describe_sweep_step(const SweepDescription& d, uint64_t j);

#endif
