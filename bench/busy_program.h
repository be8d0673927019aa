// A fixed, busy register program for benchmarking: all nine melody channels
// on built-in voices re-keyed every 0.1 s, then rhythm mode with six melody
// channels and the five rhythm voices in a pattern, the user voice rewritten
// now and then. The same program on every run.
#ifndef BUSY_PROGRAM_H
#define BUSY_PROGRAM_H

#include <cstdint>
#include <vector>

struct TimedWrite {
    uint32_t sample;  // written before this output sample is rendered
    uint8_t address;
    uint8_t data;
};

constexpr uint32_t BUSY_RATE = 49716;
constexpr uint32_t BUSY_SAMPLES = 13565952;

inline std::vector<TimedWrite> busy_program() {
    std::vector<TimedWrite> writes;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const uint32_t tick = BUSY_RATE / 10;
    const uint32_t half = BUSY_SAMPLES / 2;
    // Voices with vibrato or tremolo among them: 1, 2, 8, 10, 12, 13, 15.
    static const uint8_t voices[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    uint32_t beat = 0;
    for (uint32_t at = 0; at < BUSY_SAMPLES; at += tick, ++beat) {
        const bool rhythm = at >= half;
        const uint32_t channels = rhythm ? 6 : 9;
        if (rhythm && at < half + tick) {
            writes.push_back({at, 0x16, 0x20});
            writes.push_back({at, 0x17, 0x50});
            writes.push_back({at, 0x18, 0xC0});
            writes.push_back({at, 0x26, 0x05});
            writes.push_back({at, 0x27, 0x05});
            writes.push_back({at, 0x28, 0x01});
            writes.push_back({at, 0x36, 0x01});
            writes.push_back({at, 0x37, 0x21});
            writes.push_back({at, 0x38, 0x12});
        }
        for (uint32_t n = 0; n < channels; ++n) {
            const uint32_t fnum = 170 + next(340);
            const uint32_t block = 2 + next(5);
            writes.push_back({at, static_cast<uint8_t>(0x20 + n), 0x00});  // key off
            writes.push_back({at, static_cast<uint8_t>(0x30 + n),
                              static_cast<uint8_t>(voices[(n + beat) % 15] << 4 | next(6))});
            writes.push_back({at, static_cast<uint8_t>(0x10 + n), static_cast<uint8_t>(fnum & 255)});
            writes.push_back({at, static_cast<uint8_t>(0x20 + n),
                              static_cast<uint8_t>(0x10 | (beat % 3 == 0 ? 0x20 : 0) | block << 1 | fnum >> 8)});
        }
        if (rhythm) {
            static const uint8_t pattern[8] = {0x11, 0x01, 0x08, 0x01, 0x14, 0x03, 0x08, 0x05};
            writes.push_back({at, 0x0E, 0x20});
            writes.push_back({at, 0x0E, static_cast<uint8_t>(0x20 | pattern[beat % 8])});
        }
        if (beat % 7 == 0) {
            static const uint8_t user[8] = {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x7F, 0x00, 0x17};
            for (uint8_t r = 0; r < 8; ++r) {
                writes.push_back({at, r, static_cast<uint8_t>(r == 2 ? (beat * 3) & 63 : user[r])});
            }
        }
    }
    return writes;
}

#endif
