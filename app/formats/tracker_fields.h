// The user voice in the trackers' instrument files: one table of where each
// field lies in a Furnace instrument (.fui) and a DefleMask preset (.dmp),
// with the formats' own names beside ours, read and written by one pair of
// functions for both formats.
#ifndef VANTOR_TRACKER_FIELDS_H
#define VANTOR_TRACKER_FIELDS_H

#include "voice_formats.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where a value lies in a file: in the instrument's header or in an
// operator's record, at a byte, shifted and `bits` wide.
struct TrackerSpot {
    const char* name;  // the format's own name of the slot
    bool in_header;
    uint8_t byte;
    uint8_t shift;
    uint8_t bits;
    bool boolean;  // held as 0 or not 0: any value but 0 reads as 1
};

enum class TrackerRole : uint8_t {
    Field,       // a field of the voice (member)
    Sustain,     // key-off sustain: a channel setting, not in the voice
    Volume,      // the carrier's level offset: not in the voice either
    Instrument,  // 0 the user voice, 1-15 a built-in instrument
};

struct TrackerField {
    TrackerRole role;
    const char* ours;          // as VOICE_FIELDS names it
    uint32_t FmPatch::*member;  // Field only
    uint8_t op;                // 0 modulator, 1 carrier
    TrackerSpot fui;           // in the FM feature: header bytes 0-4, records of 8 bytes
    TrackerSpot dmp;           // header bytes 0-6 of the file, records of 11 bytes
};

// The tracker writes the EG type as the SSG-EG mode 8 (bit 3); the .dmp's
// readers take KSR, VIB (DT) and KSL (D2R) as 0 or 1, and keep the patch
// number in the modulator's DT byte above VIB.
#define VANTOR_OPERATOR_FIELDS(op)                                                                \
    {TrackerRole::Field, "AM", &FmPatch::tremolo, op, {"AM", false, 3, 7, 1, false},              \
     {"AM", false, 6, 0, 8, false}},                                                              \
    {TrackerRole::Field, "VIB", &FmPatch::vibrato, op, {"VIB", false, 2, 5, 1, false},            \
     {"DT", false, 8, 0, 4, true}},                                                               \
    {TrackerRole::Field, "EG", &FmPatch::sustained, op, {"SSG", false, 6, 3, 1, false},           \
     {"SSG", false, 10, 3, 5, false}},                                                            \
    {TrackerRole::Field, "KSR", &FmPatch::key_scale_rate, op, {"KSR", false, 0, 7, 1, false},     \
     {"RS", false, 7, 0, 8, true}},                                                               \
    {TrackerRole::Field, "ML", &FmPatch::multiple, op, {"MULT", false, 0, 0, 4, false},           \
     {"MULT", false, 0, 0, 8, false}},                                                            \
    {TrackerRole::Field, "KSL", &FmPatch::key_scale_level, op, {"KSL", false, 3, 5, 2, false},    \
     {"D2R", false, 9, 0, 8, true}},                                                              \
    {TrackerRole::Field, "AR", &FmPatch::attack, op, {"AR", false, 2, 0, 5, false},               \
     {"AR", false, 2, 0, 8, false}},                                                              \
    {TrackerRole::Field, "DR", &FmPatch::decay, op, {"DR", false, 3, 0, 5, false},                \
     {"DR", false, 3, 0, 8, false}},                                                              \
    {TrackerRole::Field, "SL", &FmPatch::sustain_level, op, {"SL", false, 5, 4, 4, false},        \
     {"SL", false, 4, 0, 8, false}},                                                              \
    {TrackerRole::Field, "RR", &FmPatch::release, op, {"RR", false, 5, 0, 4, false},              \
     {"RR", false, 5, 0, 8, false}}

inline constexpr TrackerField TRACKER_FIELDS[] = {
    VANTOR_OPERATOR_FIELDS(0),
    VANTOR_OPERATOR_FIELDS(1),
    // The half-wave flags sit in the header's LFO slots, each in the slot's low bit.
    {TrackerRole::Field, "WS", &FmPatch::half_wave, 0, {"AMS", true, 2, 3, 1, false},
     {"LFO2", true, 6, 0, 8, false}},
    {TrackerRole::Field, "WS", &FmPatch::half_wave, 1, {"FMS", true, 2, 0, 1, false},
     {"LFO", true, 3, 0, 8, false}},
    {TrackerRole::Field, "TL", &FmPatch::total_level, 0, {"TL", false, 1, 0, 7, false},
     {"TL", false, 1, 0, 8, false}},
    {TrackerRole::Field, "FB", &FmPatch::feedback, 0, {"FB", true, 1, 0, 3, false},
     {"FB", true, 4, 0, 8, false}},
    {TrackerRole::Sustain, "SUS", nullptr, 0, {"ALG", true, 1, 4, 3, false},
     {"ALG", true, 5, 0, 8, false}},
    {TrackerRole::Volume, "carrier TL", nullptr, 1, {"TL", false, 1, 0, 7, false},
     {"TL", false, 1, 0, 8, false}},
    {TrackerRole::Instrument, "instrument", nullptr, 0, {"patch", true, 3, 0, 5, false},
     {"DT", false, 8, 4, 4, false}},
};

#undef VANTOR_OPERATOR_FIELDS

// A voice read from an instrument file.
struct InstrumentFile {
    std::string name;
    uint8_t voice[VOICE_BYTES];  // as patch_pack writes it
    uint8_t instrument;          // 0 the user voice; 1-15 the YM2413's built-in, whose bytes voice holds
    std::vector<std::string> notes;  // what of the file the voice does not keep, or keeps changed
};

// The header and operator records of one instrument in a file.
struct TrackerRecords {
    const uint8_t* header;
    const uint8_t* operators;
    size_t operator_bytes;
};

// The voice from the records, the spots of `format` (&TrackerField::fui or
// ::dmp) read; "" or what is wrong. kind names the file in messages.
std::string tracker_read_voice(const TrackerRecords& records, TrackerSpot TrackerField::*format,
                               const char* kind, InstrumentFile* out);

// Every spot of `format` written: the voice's fields, no sustain, no
// volume offset, `instrument` as the patch number.
void tracker_write_voice(uint8_t* header, uint8_t* operators, size_t operator_bytes,
                         TrackerSpot TrackerField::*format, const uint8_t voice[VOICE_BYTES],
                         uint8_t instrument);

#endif
