/*
 * Writes and reads Furnace .fui instruments of type OPLL. A file is "FINS", then a 16-bit
 * little-endian version and type, then features; each feature is a two-letter code, a 16-bit
 * length and that many bytes. Writing emits an optional NA name feature and an FM feature of two
 * operators filled by tracker_write_voice. Reading walks the features until EN or the end of the
 * data, keeping the last name seen and decoding each FM feature through read_fm. It fails if no FM
 * feature was seen.
 */
#include "fui.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMagic[] = "FINS";
constexpr char kOldMagic[] = "-Furnace instr.-";
constexpr size_t kHeaderBytes = 8;      // magic, version, type
constexpr size_t kFeatureHead = 4;      // code, length
constexpr uint16_t kBlockVersion = 224;  // from here the FM feature has a block byte
constexpr size_t kOperatorBytes = 8;
constexpr uint8_t kTwoOperators = 0xF2;  // count 2, every operator enabled

uint16_t get_u16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

// Low byte first; bits above 16 are dropped.
void put_u16(std::vector<uint8_t>& out, size_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Only the first two characters of code are written; the third is the string's terminator.
void put_feature(std::vector<uint8_t>& out, const char code[3], const std::vector<uint8_t>& data) {
    out.insert(out.end(), code, code + 2);
    put_u16(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
}

std::string at_offset(size_t offset) {
    return " at byte " + std::to_string(offset);
}

std::string read_fm(const uint8_t* data, size_t size, uint16_t version, InstrumentFile* out) {
    if (size < 4) {
        return "truncated: an FM feature of " + std::to_string(size) + " bytes";
    }
    // The low four bits of the first byte give the operator count. From version 224 the header is
    // 5 bytes, so two operators need 5 + 2 × 8 = 21 bytes; before that they need 20.
    const size_t count = data[0] & 0x0F;
    const size_t header = version >= kBlockVersion ? 5 : 4;
    if (count < 2) {
        return "an FM feature of " + std::to_string(count) + " operators; a YM2413 voice has 2";
    }
    if (size < header + count * kOperatorBytes) {
        return "truncated: an FM feature of " + std::to_string(size) + " bytes, " + std::to_string(count)
               + " operators need " + std::to_string(header + count * kOperatorBytes);
    }
    return tracker_read_voice({data, data + header, kOperatorBytes}, &TrackerField::fui, ".fui", out);
}

}  // namespace

std::vector<uint8_t> fui_write(const std::string& name, uint8_t tone_set, uint8_t instrument,
                               const uint8_t voice[VOICE_BYTES]) {
    uint8_t bytes[VOICE_BYTES];
    std::memcpy(bytes, voice, VOICE_BYTES);
    // For a built-in instrument, its bytes from the chosen tone set replace the voice. The FM
    // feature then holds a working user voice even for tone sets the tracker does not know.
    if (instrument != 0) {
        voice_builtin(tone_set, instrument, bytes);
    }
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    put_u16(out, FUI_VERSION);
    put_u16(out, FUI_TYPE_OPLL);
    if (!name.empty()) {
        std::vector<uint8_t> text(name.begin(), name.end());
        text.push_back(0);
        put_feature(out, "NA", text);
    }
    // Always laid out with the 5-byte header of version 224 and later, which matches FUI_VERSION.
    std::vector<uint8_t> fm(5 + 2 * kOperatorBytes, 0);
    fm[0] = kTwoOperators;
    tracker_write_voice(fm.data(), fm.data() + 5, kOperatorBytes, &TrackerField::fui, bytes,
                        tone_set == 0 ? instrument : 0);
    put_feature(out, "FM", fm);
    return out;
}

std::string fui_read(const uint8_t* data, size_t size, InstrumentFile* out) {
    // Checked before "FINS" so that an old-form file gets its own message.
    if (size >= std::strlen(kOldMagic) && std::memcmp(data, kOldMagic, std::strlen(kOldMagic)) == 0) {
        return "a Furnace instrument in the older \"-Furnace instr.-\" form, which is not read: "
               "save it as .fui from a recent Furnace";
    }
    if (size < 4 || std::memcmp(data, kMagic, 4) != 0) {
        return "not a Furnace instrument: it does not start with \"FINS\"";
    }
    if (size < kHeaderBytes) {
        return "truncated: " + std::to_string(size) + " bytes, the header alone has 8";
    }
    const uint16_t version = get_u16(data + 4);
    const uint16_t type = get_u16(data + 6);
    if (type != FUI_TYPE_OPLL) {
        return "a Furnace instrument of type " + std::to_string(type) + ", not OPLL (type 13)";
    }
    out->name.clear();
    bool voice = false;
    size_t at = kHeaderBytes;
    // Each turn needs 4 head bytes plus the body. Both checks subtract from size - at, which is
    // positive while at < size.
    while (at < size) {
        if (size - at < kFeatureHead) {
            return "truncated: a feature" + at_offset(at) + " without its code and length";
        }
        const std::string code(data + at, data + at + 2);
        const size_t length = get_u16(data + at + 2);
        const uint8_t* body = data + at + kFeatureHead;
        if (size - at - kFeatureHead < length) {
            return "truncated: feature " + code + at_offset(at) + " says " + std::to_string(length)
                   + " bytes, the file holds " + std::to_string(size - at - kFeatureHead) + " more";
        }
        if (code == "EN") {
            break;
        }
        if (code == "NA") {
            // The name ends at the first zero byte or at the feature's end, whichever comes first.
            out->name.assign(body, std::find(body, body + length, uint8_t(0)));
        } else if (code == "FM") {
            const std::string error = read_fm(body, length, version, out);
            if (!error.empty()) {
                return error;
            }
            voice = true;
        }
        // Features with other codes are skipped by their length.
        at += kFeatureHead + length;
    }
    if (!voice) {
        return "no FM feature: the instrument holds no voice";
    }
    return std::string();
}
