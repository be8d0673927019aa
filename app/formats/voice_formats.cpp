#include "voice_formats.h"

#include <cstdio>
#include <iterator>

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The bytes first to last, each as prefix XX suffix, separated.
std::string joined(const uint8_t* bytes, int count, const char* prefix, const char* separator) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%s%02X", prefix, bytes[i]);
        text += (i == 0 ? "" : separator) + std::string(byte);
    }
    return text;
}

constexpr const char* kOperators[2] = {"modulator", "carrier"};

}  // namespace

bool voice_parse_byte(const std::string& text, uint8_t* byte) {
    const bool prefixed = text.size() == 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (text.size() != (prefixed ? 4u : 2u)) {
        return false;
    }
    const int high = hex_digit(text[text.size() - 2]);
    const int low = hex_digit(text[text.size() - 1]);
    if (high < 0 || low < 0) {
        return false;
    }
    *byte = static_cast<uint8_t>(high * 16 + low);
    return true;
}

std::string voice_hex(const uint8_t voice[VOICE_BYTES]) {
    return joined(voice, VOICE_BYTES, "", " ");
}

std::string voice_c_array(const uint8_t voice[VOICE_BYTES]) {
    return "const unsigned char voice[" + std::to_string(VOICE_BYTES) + "] = {" +
           joined(voice, VOICE_BYTES, "0x", ", ") + "};\n";
}

std::string voice_db_lines(const uint8_t voice[VOICE_BYTES]) {
    return "\tdb " + joined(voice, 4, "$", ",") + "\n\tdb " + joined(voice + 4, 4, "$", ",") + "\n";
}

std::string voice_fields(const uint8_t voice[VOICE_BYTES]) {
    FmPatch operators[2];
    patch_unpack(voice, operators);
    std::string text = "         ";
    for (const VoiceField& field : VOICE_FIELDS) {
        char cell[8];
        std::snprintf(cell, sizeof cell, " %3s", field.name);
        text += cell;
    }
    for (size_t op = 0; op < std::size(kOperators); ++op) {
        char name[16];
        std::snprintf(name, sizeof name, "\n%-9s", kOperators[op]);
        text += name;
        for (const VoiceField& field : VOICE_FIELDS) {
            if (field.modulator_only && op != 0) {
                continue;
            }
            char cell[8];
            std::snprintf(cell, sizeof cell, " %3u", unsigned(operators[op].*field.member));
            text += cell;
        }
    }
    return text + "\n";
}
