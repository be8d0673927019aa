// The arithmetic the distance rests on: a log, a window and an FFT built from
// + - x / and square roots alone, so that every build of the project, native
// or WebAssembly, computes the same numbers bit for bit.
#ifndef VANTOR_MATCH_DSP_H
#define VANTOR_MATCH_DSP_H

#include <cstdint>

// Samples in one analysis frame, and the spectrum bins kept of it.
constexpr uint32_t MATCH_FRAME = 1024;
constexpr uint32_t MATCH_BINS = MATCH_FRAME / 2;

// log2(x) for x > 0, to about 1e-6; -1000 for anything else.
double match_log2(double x);

// The frame's RMS, and its spectrum: Hann window, the fourth root of each
// bin's power (loud partials weigh less against quiet ones), scaled to unit
// length; all zeros for a silent frame.
double match_frame_spectrum(const float* samples, float spectrum[MATCH_BINS]);

// 1 - the dot product of two unit spectra: 0 alike, 1 nothing in common.
double match_spectrum_distance(const float* a, const float* b);

#endif
