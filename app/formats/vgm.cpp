/*
 * Builds a VGM file for one phrase in a single byte vector. phrase_vgm zero-fills the header and
 * sets its fields, then appends each register write from phrase_writes, with put_wait filling the
 * gap since the previous write. It ends the data and appends a GD3 tag whose title comes from
 * vgm_title and whose notes come from vgm_notes. Offsets that depend on lengths are patched into
 * the header with set_u32 once those lengths are known; the other helpers append little-endian
 * values.
 */
#include "vgm.h"

#include "output_format.h"
#include "vgm_layout.h"
#include "voice_formats.h"

namespace {

// The GD3 title: this, then the voice bytes.
constexpr char VGM_VOICE_TITLE[] = "YM2413 voice";

constexpr uint32_t VGM_VERSION = 0x151;
constexpr uint32_t GD3_VERSION = 0x100;
constexpr int GD3_FIELDS = 11;
constexpr int GD3_TITLE_FIELD = 0;    // track name, English
constexpr int GD3_CREATOR_FIELD = 9;  // who made the file
constexpr int GD3_NOTES_FIELD = 10;

constexpr uint32_t WAIT_MAX = 0xFFFF;

void put_u16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

void set_u32(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = uint8_t(value >> (8 * i));
    }
}

// Each wait in its shortest single command; waits beyond 65,535 ticks in
// full 0x61 commands first.
void put_wait(std::vector<uint8_t>& out, uint32_t ticks) {
    // A wait of 70,000 ticks becomes 0x61 with 65,535, then 0x61 with the remaining 4,465; exactly
    // 65,535 skips this loop and is written once below.
    for (; ticks > WAIT_MAX; ticks -= WAIT_MAX) {
        out.push_back(VGM_WAIT);
        put_u16(out, WAIT_MAX);
    }
    if (ticks == 0) {
        return;
    }
    // From 1 to 16 ticks fits in one byte: 16 ticks gives 0x70 + 15 = 0x7F.
    if (ticks <= 16) {
        out.push_back(uint8_t(VGM_WAIT_SHORT + ticks - 1));
    } else if (ticks == 735) {
        out.push_back(VGM_WAIT_735);
    } else if (ticks == 882) {
        out.push_back(VGM_WAIT_882);
    } else {
        out.push_back(VGM_WAIT);
        put_u16(out, ticks);
    }
}

// GD3 strings are UTF-16LE, each ended by a zero; these are ASCII.
void put_gd3_string(std::vector<uint8_t>& out, const std::string& text) {
    for (const char c : text) {
        put_u16(out, uint8_t(c));
    }
    put_u16(out, 0);
}

}  // namespace

std::string vgm_title(const uint8_t voice[VOICE_BYTES]) {
    return std::string(VGM_VOICE_TITLE) + " " + voice_hex(voice);
}

std::string vgm_notes(uint8_t tone_set) {
    if (tone_set == 0) {
        return std::string();
    }
    return "Made with tone set " + std::to_string(tone_set)
           + " in place of the YM2413's built-in voices; a VGM file cannot select it, so a player"
             " sounds the YM2413's.";
}

std::vector<uint8_t> phrase_vgm(const Phrase& phrase) {
    std::vector<uint8_t> out(VGM_DATA_START, 0);
    out[0] = 'V';
    out[1] = 'g';
    out[2] = 'm';
    out[3] = ' ';
    set_u32(out, VGM_AT_VERSION, VGM_VERSION);
    set_u32(out, VGM_AT_YM2413_CLOCK, OUTPUT_MASTER_CLOCK);
    set_u32(out, VGM_AT_TOTAL_SAMPLES, phrase.end_tick);
    // Header offsets count from the field's own position, so data at 0x80 is stored as 0x80 - 0x34
    // = 0x4C; the GD3 and end-of-file offsets below follow the same rule.
    set_u32(out, VGM_AT_DATA_OFFSET, VGM_DATA_START - VGM_AT_DATA_OFFSET);

    uint32_t tick = 0;
    for (const PhraseWrite& write : phrase_writes(phrase)) {
        put_wait(out, write.tick - tick);
        tick = write.tick;
        out.push_back(VGM_YM2413_WRITE);
        out.push_back(write.address);
        out.push_back(write.data);
    }
    // The tail wait makes the data last until the phrase's end_tick, matching the total samples
    // written in the header.
    put_wait(out, phrase.end_tick - tick);
    out.push_back(VGM_END);

    const uint32_t gd3_start = uint32_t(out.size());
    set_u32(out, VGM_AT_GD3_OFFSET, gd3_start - VGM_AT_GD3_OFFSET);
    std::vector<uint8_t> strings;
    // All eleven GD3 strings are written in order; fields other than title, creator and notes are
    // empty, each just its two-byte terminator.
    for (int field = 0; field < GD3_FIELDS; ++field) {
        put_gd3_string(strings, field == GD3_TITLE_FIELD     ? vgm_title(phrase.voice)
                                : field == GD3_CREATOR_FIELD ? std::string(OUTPUT_CREATOR)
                                : field == GD3_NOTES_FIELD   ? vgm_notes(phrase.tone_set)
                                                             : std::string());
    }
    out.insert(out.end(), {'G', 'd', '3', ' '});
    put_u32(out, GD3_VERSION);
    put_u32(out, uint32_t(strings.size()));
    out.insert(out.end(), strings.begin(), strings.end());
    set_u32(out, VGM_AT_EOF_OFFSET, uint32_t(out.size()) - VGM_AT_EOF_OFFSET);
    return out;
}
