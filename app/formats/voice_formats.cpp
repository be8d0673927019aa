/*
 * Turns the eight user-voice bytes into canonical bytes and into text. voice_normalize and
 * voice_builtin both go through the chip's patch_unpack/patch_pack. The three text forms share one
 * hex joiner. voice_fields lays the unpacked fields of both operators out as an aligned table,
 * with the header row first.
 */
#include "voice_formats.h"

#include <cstdio>
#include <iterator>

namespace {

// The bytes first to last, each as prefix XX suffix, separated.
std::string joined(const uint8_t* bytes, int count, const char* prefix, const char* separator) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char byte[8];
        // A piece is at most a two-character prefix, two hex digits and the NUL, so eight bytes
        // hold "0xFF".
        std::snprintf(byte, sizeof byte, "%s%02X", prefix, bytes[i]);
        text += (i == 0 ? "" : separator) + std::string(byte);
    }
    return text;
}

constexpr const char* kOperators[2] = {"modulator", "carrier"};

}  // namespace

void voice_normalize(uint8_t voice[VOICE_BYTES]) {
    FmPatch operators[2];
    patch_unpack(voice, operators);
    patch_pack(operators, voice);
}

void voice_builtin(uint8_t tone_set, uint8_t instrument, uint8_t voice[VOICE_BYTES]) {
    FmPatch operators[2];
    patch_unpack_builtin(tone_set, instrument, operators);
    patch_pack(operators, voice);
}

std::string voice_hex(const uint8_t voice[VOICE_BYTES]) {
    return joined(voice, VOICE_BYTES, "", " ");
}

std::string voice_c_array(const uint8_t voice[VOICE_BYTES]) {
    return "const unsigned char voice[" + std::to_string(VOICE_BYTES) + "] = {" +
           joined(voice, VOICE_BYTES, "0x", ", ") + "};\n";
}

std::string voice_db_lines(const uint8_t voice[VOICE_BYTES]) {
    // Bytes 0-3 on the first line and 4-7 on the second, each line tab-indented, as in "\tdb
    // $20,$21,$00,$08".
    return "\tdb " + joined(voice, 4, "$", ",") + "\n\tdb " + joined(voice + 4, 4, "$", ",") + "\n";
}

std::string voice_fields(const uint8_t voice[VOICE_BYTES]) {
    FmPatch operators[2];
    patch_unpack(voice, operators);
    // Nine spaces line the header up with the nine-wide operator name column below it.
    std::string text = "         ";
    for (const VoiceField& field : VOICE_FIELDS) {
        char cell[8];
        std::snprintf(cell, sizeof cell, " %3s", field.name);
        text += cell;
    }
    for (size_t op = 0; op < std::size(kOperators); ++op) {
        char name[16];
        // The name is left-justified in nine columns, which "modulator" fills exactly.
        std::snprintf(name, sizeof name, "\n%-9s", kOperators[op]);
        text += name;
        for (const VoiceField& field : VOICE_FIELDS) {
            // TL and FB get no cell on the carrier's row, so that row ends after WS.
            if (field.modulator_only && op != 0) {
                continue;
            }
            char cell[8];
            // Reads the field through its pointer to member; "%3u" right-aligns values up to 63
            // under the " %3s" headers.
            std::snprintf(cell, sizeof cell, " %3u", unsigned(operators[op].*field.member));
            text += cell;
        }
    }
    return text + "\n";
}
