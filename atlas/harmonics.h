// The harmonic spectrum of each step of a sweep, at the half harmonics of
// the step's note: the multiple 0 (one half) puts the modulator's
// sidebands there.
#ifndef VANTOR_ATLAS_HARMONICS_H
#define VANTOR_ATLAS_HARMONICS_H

#include "sweep_description.h"

#include <cstdint>
#include <functional>
#include <vector>

constexpr int NOTE_PERIODS_PER_STEP = 7;
// Band b is (b + 1) / 2 times the note: 0.5 to 24 times, up to about 10 kHz.
constexpr int SPECTRUM_BANDS = 48;
// Levels are in dB below a full-scale sine, and never below this.
constexpr float SPECTRUM_FLOOR_DB = -120.0f;

struct StepSpectra {
    int steps = 0;
    std::vector<float> level_db;  // steps x SPECTRUM_BANDS, step by step

    float level(int step, int band) const { return level_db[size_t(step) * SPECTRUM_BANDS + band]; }
};

// Spectra of every step of the sweep d whose samples these are; `progress`
// hears the fraction done now and then. Each step of today's sweep holds
// seven periods of its note, so every half harmonic falls on a bin of a
// transform twice the step's length. A described step is measured over its
// own length, whether or not it holds a whole number of periods, each band
// at its exact frequency; bands above half the sample rate stay at the
// floor.
StepSpectra analyse_sweep(const int16_t* samples, const SweepDescription& d,
                          const std::function<void(double)>& progress);

#endif
