// A phrase rendered as the sweep renders: chip_create(3579545, 49716), mono,
// each sample times four and clamped, in a 16-bit WAV file at 49,716 Hz.
#ifndef VANTOR_PHRASE_WAV_H
#define VANTOR_PHRASE_WAV_H

#include "phrase.h"

#include <cstdint>
#include <vector>

// The phrase's samples up to its end tick, each write made before the
// sample phrase_sample_of_tick() gives for it. False when no chip can be
// made.
bool phrase_render(const Phrase& phrase, std::vector<int16_t>* samples);

// The whole WAV file; false as phrase_render.
bool phrase_wav(const Phrase& phrase, std::vector<uint8_t>* file);

#endif
