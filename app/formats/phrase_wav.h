// A phrase rendered as the sweep renders: chip_create(3579545, rate), mono,
// each sample times four and clamped, in a 16-bit WAV file at that rate.
// The sweep's rate, 49,716 Hz, is the chip's own; at 48,000 and 44,100 Hz
// the chip's rate converter makes the samples. The phrase's tone set is
// loaded before its first write.
#ifndef VANTOR_PHRASE_WAV_H
#define VANTOR_PHRASE_WAV_H

#include "phrase.h"

#include <cstdint>
#include <vector>

// The rates a phrase's WAV is made at: the chip's own first.
inline constexpr uint32_t PHRASE_WAV_RATES[] = {OUTPUT_SAMPLE_RATE, 48000, 44100};

// The phrase's samples up to its end tick, each write made before the
// sample phrase_sample_of_tick() gives for it. False when no chip can be
// made.
bool phrase_render(const Phrase& phrase, std::vector<int16_t>* samples,
                   uint32_t sample_rate = OUTPUT_SAMPLE_RATE);

// The whole WAV file; false as phrase_render.
bool phrase_wav(const Phrase& phrase, std::vector<uint8_t>* file,
                uint32_t sample_rate = OUTPUT_SAMPLE_RATE);

#endif
