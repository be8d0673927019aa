// The user voice's eight register bytes (0x00-0x07) as text: read from
// hex, its fields decoded, and the forms it is copied in.
#ifndef VANTOR_VOICE_FORMATS_H
#define VANTOR_VOICE_FORMATS_H

#include "ym2413.h"

#include <cstdint>
#include <string>

constexpr int VOICE_BYTES = 8;

// The user voice's fields as the chip decodes them (patch_unpack): each
// operator's AM to WS, then the two only the modulator has.
struct VoiceField {
    const char* name;
    uint32_t max;  // values run 0 to max
    uint32_t FmPatch::*member;
    bool modulator_only;
};

inline constexpr VoiceField VOICE_FIELDS[] = {
    {"AM", 1, &FmPatch::tremolo, false},
    {"VIB", 1, &FmPatch::vibrato, false},
    {"EG", 1, &FmPatch::sustained, false},
    {"KSR", 1, &FmPatch::key_scale_rate, false},
    {"ML", 15, &FmPatch::multiple, false},
    {"KSL", 3, &FmPatch::key_scale_level, false},
    {"AR", 15, &FmPatch::attack, false},
    {"DR", 15, &FmPatch::decay, false},
    {"SL", 15, &FmPatch::sustain_level, false},
    {"RR", 15, &FmPatch::release, false},
    {"WS", 1, &FmPatch::half_wave, false},
    {"TL", 63, &FmPatch::total_level, true},
    {"FB", 7, &FmPatch::feedback, true},
};

constexpr int TONE_SETS = 3;
constexpr int BUILTIN_INSTRUMENTS = 15;  // 1-15; 0 is the user voice

// The YM2413's built-in instruments by number, 0 the user voice.
inline constexpr const char* INSTRUMENT_NAMES[BUILTIN_INSTRUMENTS + 1] = {
    "user voice", "violin",       "guitar",      "piano",        "flute",      "clarinet",
    "oboe",       "trumpet",      "organ",       "horn",         "synthesizer", "harpsichord",
    "vibraphone", "synth bass",   "acoustic bass", "electric guitar",
};

// The voice as patch_pack writes it: what the chip reads of the bytes
// (bit 5 of byte 3, which no field uses, cleared).
void voice_normalize(uint8_t voice[VOICE_BYTES]);

// The bytes of built-in instrument 1-15 of tone set 0-2.
void voice_builtin(uint8_t tone_set, uint8_t instrument, uint8_t voice[VOICE_BYTES]);

// "20 21 00 08 F0 F0 00 0F", as `step` prints the bytes.
std::string voice_hex(const uint8_t voice[VOICE_BYTES]);
// A C array definition, one line.
std::string voice_c_array(const uint8_t voice[VOICE_BYTES]);
// Two assembler lines "db $20,$21,..." of four bytes each.
std::string voice_db_lines(const uint8_t voice[VOICE_BYTES]);

// A table of the fields of both operators, as the chip reads them: AM, VIB,
// EG, KSR, ML, KSL, AR, DR, SL, RR, WS, and the modulator's TL and FB.
std::string voice_fields(const uint8_t voice[VOICE_BYTES]);

#endif
