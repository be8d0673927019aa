// The sweep as Ogg Opus at 48 kHz, the codec's own rate, for the atlas page
// to play from.
#ifndef VANTOR_ATLAS_AUDIO_H
#define VANTOR_ATLAS_AUDIO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

constexpr uint32_t AUDIO_RATE = 48000;

// Resamples `count` samples from the sweep's rate to AUDIO_RATE and encodes
// them, one channel; sample n of the sweep lands at n x 48,000 / 49,716 in
// the decoded audio. `progress` hears the fraction done now and then.
std::vector<uint8_t> encode_sweep_audio(const int16_t* samples, size_t count,
                                        const std::function<void(double)>& progress);

#endif
