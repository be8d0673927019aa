// The one sample format of every file the project writes: a chip created
// with chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE), its samples
// times four, clamped to 16 bits.
#ifndef VANTOR_OUTPUT_FORMAT_H
#define VANTOR_OUTPUT_FORMAT_H

#include <cstdint>

constexpr uint32_t OUTPUT_MASTER_CLOCK = 3579545;
constexpr uint32_t OUTPUT_SAMPLE_RATE = 49716;

// The name files carry as their creator.
constexpr char OUTPUT_CREATOR[] = "YM2413 Vantor";

// How much louder a file is than the chip's samples.
constexpr int32_t OUTPUT_GAIN = 4;

// A chip sample as stored in a file: times OUTPUT_GAIN, clamped to 16 bits.
int16_t output_scale_sample(int16_t chip_sample);

#endif
