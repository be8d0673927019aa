// One note as the project renders a target: a fresh chip, the voice bytes,
// the volume and instrument, the note keyed on for `hold` samples and off
// for `release`, the samples stored as the project's files store them.
#ifndef VANTOR_TESTS_NOTE_RENDER_H
#define VANTOR_TESTS_NOTE_RENDER_H

#include "notes.h"
#include "output_format.h"
#include "wav.h"
#include "ym2413.h"

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<int16_t> render_note(const uint8_t voice[8], uint8_t instrument, uint8_t volume, ChipNote note,
                                        uint32_t hold, uint32_t release) {
    Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE);
    for (uint32_t r = 0; r < 8; ++r) {
        chip_write_register(chip, r, voice[r]);
    }
    chip_write_register(chip, 0x30, uint8_t((instrument << 4) | volume));
    chip_write_register(chip, 0x10, note_fnum_low(note));
    chip_write_register(chip, 0x20, note_block_high(note, true));
    std::vector<int16_t> samples(size_t(hold) + release);
    chip_render_mono_block(chip, samples.data(), hold);
    chip_write_register(chip, 0x20, note_block_high(note, false));
    chip_render_mono_block(chip, samples.data() + hold, release);
    chip_destroy(chip);
    for (int16_t& s : samples) {
        s = output_scale_sample(s);
    }
    return samples;
}

// The samples as a 16-bit mono WAV file at the output rate.
inline std::string note_wav(const std::vector<int16_t>& samples) {
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, uint32_t(samples.size() * 2), 0);
    std::string bytes(reinterpret_cast<const char*>(header), WAV_HEADER_BYTES);
    for (int16_t s : samples) {
        bytes.push_back(char(uint16_t(s) & 0xFF));
        bytes.push_back(char(uint16_t(s) >> 8));
    }
    return bytes;
}

#endif
