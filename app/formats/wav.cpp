/*
 * Builds a RIFF/WAVE file's bytes in little-endian order. wav_header writes the fixed 44-byte
 * header, whose RIFF size counts the samples and any chunks after them. wav_cue_bytes sizes the
 * cue and label chunks, and wav_write_cues hands them to a caller's write callback in the order
 * those sizes assume. The label callback is called more than once per point, so it must return the
 * same text each time.
 */
#include "wav.h"

#include "output_format.h"

#include <cstring>

namespace {

uint8_t* put_tag(uint8_t* out, const char tag[5]) {
    // Copies the four tag letters without the NUL.
    std::memcpy(out, tag, 4);
    return out + 4;
}

uint8_t* put_u16(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
}

uint8_t* put_u32(uint8_t* out, uint32_t value) {
    // Low half first, then the high half: 0x12345678 becomes 78 56 34 12.
    return put_u16(put_u16(out, value & 0xFFFF), value >> 16);
}

}  // namespace

void wav_header(uint8_t out[WAV_HEADER_BYTES], uint32_t data_bytes, uint32_t tail_bytes,
                uint32_t sample_rate) {
    out = put_tag(out, "RIFF");
    // The 36 covers "WAVE", the 24-byte fmt chunk and the 8-byte data chunk header; 1000 sample
    // bytes and no tail give 1036.
    out = put_u32(out, 36 + data_bytes + tail_bytes);
    out = put_tag(out, "WAVE");
    out = put_tag(out, "fmt ");
    out = put_u32(out, 16);
    out = put_u16(out, 1);  // PCM
    out = put_u16(out, 1);  // channels
    out = put_u32(out, sample_rate);
    // Bytes per second at two bytes per mono 16-bit sample: 44100 gives 88200.
    out = put_u32(out, sample_rate * 2);
    out = put_u16(out, 2);   // block alignment
    out = put_u16(out, 16);  // bits per sample
    out = put_tag(out, "data");
    put_u32(out, data_bytes);
}

namespace {

constexpr uint32_t CUE_POINT_BYTES = 24;

// A labl entry: its header, the point's id, the text and its NUL, padded
// to an even size.
uint32_t label_entry_bytes(const std::string& text) {
    // The 4 + size + 1 payload is rounded up to even: "ab" gives 7, padded to 8, so 16 bytes in
    // all; "abc" gives 8, also 16.
    return 8 + ((4 + uint32_t(text.size()) + 1 + 1) & ~1u);
}

}  // namespace

uint64_t wav_cue_bytes(uint64_t points, const WavLabel& label) {
    // The cue chunk's 8-byte header with its count, 24 bytes per point, and the LIST header with
    // its "adtl" form type.
    uint64_t bytes = 12 + CUE_POINT_BYTES * points + 12;
    for (uint64_t i = 0; i < points; ++i) {
        bytes += label_entry_bytes(label(i));
    }
    return bytes;
}

bool wav_write_cues(uint64_t points, uint32_t spacing, const WavLabel& label, const WavWrite& write) {
    uint8_t piece[64];
    uint8_t* out = put_tag(piece, "cue ");
    // The chunk size counts the point-count field and the points.
    out = put_u32(out, uint32_t(4 + CUE_POINT_BYTES * points));
    out = put_u32(out, uint32_t(points));
    if (!write(piece, uint32_t(out - piece))) {
        return false;
    }
    uint64_t list_bytes = 4;
    for (uint64_t i = 0; i < points; ++i) {
        // The point's sample offset, written both as its position and as its offset into the data
        // chunk.
        const uint32_t position = uint32_t(i * spacing);
        out = put_u32(piece, uint32_t(i + 1));  // ids from 1
        out = put_u32(out, position);
        out = put_tag(out, "data");
        out = put_u32(out, 0);
        out = put_u32(out, 0);
        out = put_u32(out, position);
        if (!write(piece, uint32_t(out - piece))) {
            return false;
        }
        // The list size counts "adtl" and each padded labl entry, so the LIST header can go out
        // before the entries.
        list_bytes += label_entry_bytes(label(i));
    }
    out = put_tag(piece, "LIST");
    out = put_u32(out, uint32_t(list_bytes));
    out = put_tag(out, "adtl");
    if (!write(piece, uint32_t(out - piece))) {
        return false;
    }
    for (uint64_t i = 0; i < points; ++i) {
        const std::string text = label(i);
        // The entry is zero-filled, so the NUL and any pad byte are already in place after the
        // text.
        std::string entry(label_entry_bytes(text), '\0');
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&entry[0]);
        out = put_tag(bytes, "labl");
        // The size field leaves out the pad byte, which is still written as part of the entry.
        out = put_u32(out, uint32_t(4 + text.size() + 1));
        out = put_u32(out, uint32_t(i + 1));
        std::memcpy(out, text.data(), text.size());
        if (!write(bytes, uint32_t(entry.size()))) {
            return false;
        }
    }
    return true;
}
