// The harmonic spectrum of each step. A step holds seven periods of the
// note, so every half harmonic of the note falls on a bin of a transform
// twice the step's length; the multiple 0 (one half) puts the modulator's
// sidebands on the half harmonics.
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

// Spectra of `steps` consecutive steps of 828 samples; `progress` hears the
// fraction done now and then.
StepSpectra analyse_steps(const int16_t* samples, int steps,
                          const std::function<void(double)>& progress);

// Spectra of the steps of a described sweep: each step's levels at the
// half harmonics of its own note, over its own length, whether or not it
// holds a whole number of periods (each band evaluated at its exact
// frequency); bands above half the sample rate stay at the floor.
StepSpectra analyse_sweep(const int16_t* samples, const SweepDescription& d,
                          const std::function<void(double)>& progress);

#endif
