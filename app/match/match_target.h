// The sound to match, measured once: where it starts, its pitch, where its
// release seems to start, and the loudness and spectrum of each frame.
#ifndef VANTOR_MATCH_TARGET_H
#define VANTOR_MATCH_TARGET_H

#include "match_dsp.h"

#include <cstdint>
#include <vector>

// The longest sound matched, in seconds.
constexpr uint32_t MATCH_MAX_SECONDS = 10;

enum class MatchProblem { None, TooLong, NoSound };

struct MatchTarget {
    std::vector<float> samples;  // at OUTPUT_SAMPLE_RATE, on the scale of the files the project writes
    bool integral;               // every sample a whole number: the chip's own output can equal it
    float threshold;             // the level the onset crosses, for target and candidates alike
    uint32_t onset;              // the first sample at the threshold
    uint32_t frames;             // frames from the onset to the end
    std::vector<float> frame_rms;
    std::vector<float> frame_spectra;  // frames x MATCH_BINS
    double loudness_floor;       // an RMS added to both sides of a level comparison
    double spectrum_floor;       // squared: frames this quiet weigh little in the spectrum term
    uint32_t reference_frame;    // the loudest frame
    double pitch_hz;             // 0 when none was found
    uint32_t hold;               // samples from the onset to the key-off, or the length
    bool released;               // a release was found (else hold is the length)
};

// Measures `samples`; false with the problem when they cannot be matched.
bool match_target_analyse(std::vector<float> samples, MatchTarget* out, MatchProblem* problem);

// The most samples a target may have: MATCH_MAX_SECONDS at the output rate.
uint32_t match_max_samples();

#endif
