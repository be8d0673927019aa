/*
 * Mixes interleaved channels to mono by averaging each frame in double, and rescales samples from
 * full scale ±1 to ±32768 divided by the recording's gain.
 */
#include "sound_mix.h"

#include <cmath>

std::vector<float> sound_mono(const float* interleaved, size_t frames, int channels) {
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c) {
            sum += interleaved[i * size_t(channels) + size_t(c)];
        }
        mono[i] = float(sum / channels);
    }
    return mono;
}

void sound_scale(std::vector<float>* samples, double gain_db) {
    // For a 6 dB gain: 32768 / 10^(6/20) ≈ 16423, so a full-scale sample becomes about 16423.
    const double scale = 32768.0 / std::pow(10.0, gain_db / 20.0);
    for (float& s : *samples) {
        s = float(s * scale);
    }
}
