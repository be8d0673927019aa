/*
 * Maps a voice between the chip's eight-byte form and tracker file records, driven by
 * TRACKER_FIELDS. Each row names an operator and a role, and per format where its bits sit in the
 * header or in an operator record. The reader extracts each row's bits, checks them against the
 * voice field's range and packs the two operators. The writer unpacks the voice and sets each
 * row's bits in place, leaving the byte's other bits as they were.
 */
#include "tracker_fields.h"

namespace {

constexpr const char* kOperators[2] = {"modulator", "carrier"};

// Byte is uint8_t or const uint8_t, for the writer and the reader.
template <typename Byte>
Byte* spot_byte(Byte* header, Byte* operators, size_t operator_bytes, const TrackerSpot& spot, uint8_t op) {
    // Header spots ignore op. An operator spot lies op × operator_bytes into the records, so op 1,
    // byte 3 with 8-byte records is operators + 11.
    return spot.in_header ? header + spot.byte : operators + op * operator_bytes + spot.byte;
}

uint32_t spot_mask(const TrackerSpot& spot) {
    // A 3-bit spot gives 7.
    return (1u << spot.bits) - 1;
}

uint32_t field_max(uint32_t FmPatch::*member) {
    for (const VoiceField& field : VOICE_FIELDS) {
        if (field.member == member) {
            return field.max;
        }
    }
    // Returns 0 for a member not in VOICE_FIELDS, so any nonzero value for it is rejected.
    return 0;
}

}  // namespace

std::string tracker_read_voice(const TrackerRecords& records, TrackerSpot TrackerField::*format,
                               const char* kind, InstrumentFile* out) {
    FmPatch operators[2] = {};
    out->instrument = 0;
    out->notes.clear();
    for (const TrackerField& row : TRACKER_FIELDS) {
        const TrackerSpot& spot = row.*format;
        const uint8_t* byte = spot_byte(records.header, records.operators, records.operator_bytes, spot, row.op);
        const uint32_t raw = (uint32_t(*byte) >> spot.shift) & spot_mask(spot);
        // A boolean spot reads any nonzero raw value as 1, and the note below records when that
        // changed it (raw 3 read as 1).
        const uint32_t value = spot.boolean ? uint32_t(raw != 0) : raw;
        const std::string where = std::string(kind) + " " + spot.name + " " + std::to_string(raw);
        switch (row.role) {
        case TrackerRole::Field: {
            const std::string ours = std::string(kOperators[row.op]) + " " + row.ours;
            const uint32_t max = field_max(row.member);
            if (value > max) {
                return where + ": the " + ours + " runs from 0 to " + std::to_string(max);
            }
            if (raw != value) {
                out->notes.push_back(where + " read as " + ours + " " + std::to_string(value) + ": a " + kind
                                     + " holds it as 0 or 1, as the open tracker reads it");
            }
            // Only Field rows fill the operators. Sustain and volume are checked only to leave a
            // note, since the voice does not hold them.
            operators[row.op].*row.member = value;
            break;
        }
        case TrackerRole::Sustain:
            if (value != 0) {
                out->notes.push_back(where + ": key-off sustain (SUS) is set on the channel, not in the voice; left out");
            }
            break;
        case TrackerRole::Volume:
            if (value != 0) {
                out->notes.push_back(where + ": the carrier's level is the channel's volume, not in the voice; left out");
            }
            break;
        case TrackerRole::Instrument:
            // Instrument 0 is the user voice; values from 1 to BUILTIN_INSTRUMENTS are built in.
            if (value > BUILTIN_INSTRUMENTS) {
                return where + ": not a voice (0 the user voice, 1-15 a built-in instrument)";
            }
            out->instrument = uint8_t(value);
            break;
        }
    }
    patch_pack(operators, out->voice);
    if (out->instrument != 0) {
        // The packed bytes are replaced by the built-in instrument's bytes from tone set 0, the
        // YM2413's own.
        voice_builtin(0, out->instrument, out->voice);
        out->notes.push_back(std::string("built-in instrument ") + std::to_string(out->instrument) + " ("
                             + INSTRUMENT_NAMES[out->instrument] + ") of the YM2413: its bytes");
    }
    return std::string();
}

void tracker_write_voice(uint8_t* header, uint8_t* operators, size_t operator_bytes,
                         TrackerSpot TrackerField::*format, const uint8_t voice[VOICE_BYTES],
                         uint8_t instrument) {
    FmPatch fields[2];
    patch_unpack(voice, fields);
    for (const TrackerField& row : TRACKER_FIELDS) {
        const TrackerSpot& spot = row.*format;
        // Sustain and Volume rows are written as 0.
        const uint32_t value = row.role == TrackerRole::Field        ? fields[row.op].*row.member
                               : row.role == TrackerRole::Instrument ? instrument
                                                                     : 0;
        uint8_t* byte = spot_byte(header, operators, operator_bytes, spot, row.op);
        // Bits outside the mask keep what the buffer held, which is why fui_write zero-fills its
        // FM buffer and sets the first byte before calling this.
        const uint32_t mask = spot_mask(spot) << spot.shift;
        *byte = uint8_t((*byte & ~mask) | ((value << spot.shift) & mask));
    }
}
