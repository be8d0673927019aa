// WAV files as every file of the project writes them: the RIFF/WAVE
// header of 16-bit mono samples at the output rate, and cue chunks.
#ifndef VANTOR_WAV_H
#define VANTOR_WAV_H

#include "output_format.h"

#include <cstdint>
#include <functional>
#include <string>

constexpr uint32_t WAV_HEADER_BYTES = 44;
// The largest RIFF size field, the file's length - 8.
constexpr uint64_t WAV_MAX_RIFF_BYTES = 0xFFFFFFFF;

// RIFF/WAVE header of 16-bit mono samples at sample_rate: data_bytes of
// samples, then tail_bytes of further chunks. The caller keeps 36 + data +
// tail within 32 bits.
void wav_header(uint8_t out[WAV_HEADER_BYTES], uint32_t data_bytes, uint32_t tail_bytes,
                uint32_t sample_rate = OUTPUT_SAMPLE_RATE);

// Cue points at every `spacing` samples, `points` of them, with the labels
// `label(i)`: a `cue ` chunk, then a LIST/adtl chunk of `labl` entries (the
// order libsndfile and audio editors read). wav_cue_bytes is their size,
// from the labels' total length and how many of them are of odd length;
// wav_write_cues hands them to `write` piece by piece and stops at its
// first false.
using WavLabel = std::function<std::string(uint64_t point)>;
using WavWrite = std::function<bool(const uint8_t* bytes, uint32_t size)>;
uint64_t wav_cue_bytes(uint64_t points, uint64_t label_bytes, uint64_t odd_labels);
bool wav_write_cues(uint64_t points, uint32_t spacing, const WavLabel& label, const WavWrite& write);

#endif
