/*
 * Converts between MIDI notes, frequencies and the chip's F-number/block pairs, and packs a pair
 * into the channel registers. A frequency tries blocks 0 to 7 and takes the first whose rounded
 * F-number fits in 9 bits. The nearest-MIDI search walks MIDI notes upward through that same
 * conversion.
 */
#include "notes.h"

#include "output_format.h"

#include <cmath>

namespace {

constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

std::string note_name(int midi) {
    // C4 is 60: 60 % 12 = 0 gives "C", and 60 / 12 - 1 = 4.
    return kNames[midi % 12] + std::to_string(midi / 12 - 1);
}

bool note_from_frequency(double hz, ChipNote* out) {
    // Written as a negated test so that NaN is rejected too.
    if (!(hz > 0.0)) {
        return false;
    }
    for (int block = 0; block < 8; ++block) {
        // For A4 at 440 Hz, block 3 gives 580, which is too large. Block 4 gives round(440 × 2^15
        // × 72 / 3,579,545) = 290, which is kept.
        const double fnum = std::round(hz * std::ldexp(1.0, 19 - block) * 72.0 / double(OUTPUT_MASTER_CLOCK));
        if (fnum <= 511.0) {
            *out = {static_cast<uint16_t>(fnum), static_cast<uint8_t>(block)};
            return true;
        }
    }
    return false;
}

bool note_from_midi(int midi, ChipNote* out) {
    return note_from_frequency(440.0 * std::pow(2.0, (midi - 69) / 12.0), out);
}

double note_hz(ChipNote note) {
    return std::ldexp(note.fnum * (double(OUTPUT_MASTER_CLOCK) / 72.0), note.block - 19);
}

int note_nearest_midi(ChipNote note, uint32_t master_clock) {
    if (note.fnum == 0) {
        return -1;
    }
    // Pitches compared as F-number x 2^block x clock, in doubles that hold
    // them exactly, and between two notes at their geometric middle.
    const auto pitch = [](ChipNote n, uint32_t clock) { return double(uint32_t(n.fnum) << n.block) * clock; };
    const double played = pitch(note, master_clock);
    int nearest = 0;
    double below = 0.0;
    for (int midi = 0; midi < 128; ++midi) {
        ChipNote tuned;
        if (!note_from_midi(midi, &tuned)) {
            break;
        }
        const double here = pitch(tuned, OUTPUT_MASTER_CLOCK);
        if (here > played) {
            // Between the last note below and the first above, the lower is chosen when played is
            // below their geometric mean. The test compares squares to avoid a square root. A
            // pitch below MIDI 0 returns 0.
            return midi > 0 && played * played < below * here ? midi - 1 : midi;
        }
        nearest = midi;
        below = here;
    }
    // Reached only when played is at or above every note that converts, so the highest such note
    // is returned.
    return nearest;
}

uint8_t note_fnum_low(ChipNote note) {
    return static_cast<uint8_t>(note.fnum & 0xFF);
}

uint8_t note_block_high(ChipNote note, bool key_on) {
    // Bit 4 is the key, bits 1-3 the block and bit 0 is F-number bit 8. Block 4 with F-number 290
    // (0x122), keyed on, gives 0x10 | 0x08 | 0x01 = 0x19.
    return static_cast<uint8_t>((key_on ? 0x10 : 0) | (note.block << 1) | (note.fnum >> 8));
}
