// Random voices drawn as a search for a voice draws its candidates, each
// played as one note on channel 0 of a fresh chip: keyed for 1.0 s, released
// for 0.5 s, at the chip's own rate. For the one-channel render's tests and
// benchmark.
#ifndef VANTOR_TESTS_CONTRIVED_VOICES_H
#define VANTOR_TESTS_CONTRIVED_VOICES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "ym2413.h"

constexpr uint32_t CONTRIVED_CLOCK = 3579545;
constexpr uint32_t CONTRIVED_RATE = 49716;
constexpr uint32_t CONTRIVED_KEYED = 49716;
constexpr uint32_t CONTRIVED_RELEASED = 24858;

struct ContrivedNote {
    uint8_t voice[8];  // registers 0x00-0x07
    uint8_t fnum_low;  // register 0x10
    uint8_t block_high;  // register 0x20 without the key bit
};

inline ContrivedNote contrived_draw(std::mt19937& rng) {
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; };
    // AM, VIB, EG, KSR and ML of one operator.
    auto flags = [&](int multiple) {
        return static_cast<uint8_t>(chance(0.15) << 7 | chance(0.20) << 6 | chance(0.60) << 5 | chance(0.30) << 4 |
                                    multiple);
    };
    static constexpr int rare_multiples[3] = {0, 3, 4};
    const int carrier_multiple = chance(0.8) ? pick(1, 2) : rare_multiples[pick(0, 2)];
    const int level = std::clamp(static_cast<int>(std::lround(std::normal_distribution<double>(28, 12)(rng))), 0, 63);
    ContrivedNote n{};
    n.voice[0] = flags(pick(0, 15));
    n.voice[1] = flags(carrier_multiple);
    n.voice[2] = static_cast<uint8_t>(pick(0, 3) << 6 | level);
    n.voice[3] = static_cast<uint8_t>(pick(0, 3) << 6 | chance(0.30) << 4 | chance(0.30) << 3 | pick(0, 7));
    n.voice[4] = static_cast<uint8_t>(pick(6, 15) << 4 | pick(0, 11));
    n.voice[5] = static_cast<uint8_t>(pick(8, 15) << 4 | pick(0, 9));
    n.voice[6] = static_cast<uint8_t>(pick(0, 15) << 4 | pick(0, 15));
    n.voice[7] = static_cast<uint8_t>(pick(0, 11) << 4 | pick(3, 12));
    // A note from C3 to C6 (MIDI 48-84): the lowest block that holds its F-number.
    const double hz = 440.0 * std::pow(2.0, (pick(48, 84) - 69) / 12.0);
    for (int block = 0; block < 8; ++block) {
        const long fnum = std::lround(hz * std::ldexp(1.0, 19 - block) * 72.0 / CONTRIVED_CLOCK);
        if (fnum < 512 || block == 7) {
            n.fnum_low = static_cast<uint8_t>(fnum & 255);
            n.block_high = static_cast<uint8_t>(block << 1 | ((fnum >> 8) & 1));
            break;
        }
    }
    return n;
}

// A fresh chip with the note's voice at full volume on channel 0, keyed.
inline Ym2413Chip* contrived_start(const ContrivedNote& n) {
    Ym2413Chip* chip = chip_create(CONTRIVED_CLOCK, CONTRIVED_RATE);
    if (chip == nullptr) return nullptr;
    for (uint32_t a = 0; a < 8; ++a) chip_write_register(chip, a, n.voice[a]);
    chip_write_register(chip, 0x30, 0x00);
    chip_write_register(chip, 0x10, n.fnum_low);
    chip_write_register(chip, 0x20, static_cast<uint8_t>(n.block_high | 0x10));
    return chip;
}

#endif
