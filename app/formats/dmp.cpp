/*
 * Reads a DefleMask .dmp preset into an InstrumentFile. It checks the version, system and mode
 * bytes before the total size, so a preset of the wrong kind is reported as such rather than as
 * the wrong length. It then passes the records after the header to tracker_read_voice with the dmp
 * column of TRACKER_FIELDS.
 */
#include "dmp.h"

#include <cstdio>

namespace {

constexpr uint8_t kVersion = 11;
constexpr size_t kHeaderBytes = 7;
constexpr size_t kOperatorBytes = 11;
constexpr uint8_t kFmMode = 1;

// The system bytes taken as the YM2413: SMS and NES (with FM), and the
// values for SMS + OPLL and NES + VRC7.
constexpr uint8_t kSystems[] = {0x03, 0x06, 0x13, 0x16};

std::string hex(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

std::string dmp_read(const uint8_t* data, size_t size, InstrumentFile* out) {
    // Three bytes are enough for the version, system and mode checks that follow.
    if (size < 3) {
        return "truncated: " + std::to_string(size) + " bytes, a DefleMask preset has 51";
    }
    if (data[0] != kVersion) {
        return "a DefleMask preset of version " + std::to_string(data[0]) + "; version 11 is read";
    }
    bool opll = false;
    for (const uint8_t system : kSystems) {
        opll = opll || data[1] == system;
    }
    if (!opll) {
        return "a DefleMask preset for system " + hex(data[1])
               + ", not the YM2413 (0x03, 0x06, 0x13 or 0x16)";
    }
    if (data[2] != kFmMode) {
        return "a DefleMask preset in mode " + std::to_string(data[2]) + ", not FM (1)";
    }
    // A 7-byte header plus four 11-byte operator records make 51 bytes.
    if (size != DMP_BYTES) {
        return (size < DMP_BYTES ? "truncated: " : "too long: ") + std::to_string(size)
               + " bytes, a DefleMask FM preset has 51";
    }
    out->name.clear();
    return tracker_read_voice({data, data + kHeaderBytes, kOperatorBytes}, &TrackerField::dmp, ".dmp", out);
}
