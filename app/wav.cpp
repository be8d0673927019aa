/*
 * Builds the 44-byte RIFF/WAVE header little-endian, writes a finished image through
 * ReplacingFile, and keeps the registry of platform blocks. tracked_global_alloc fills that
 * registry, and a zero-byte call to it empties the registry.
 */
#include "wav.h"

#include "platform.h"
#include "texts.h"

#include <cstring>

uint8_t WavImage[WAV_IMAGE_BYTES];
TrackedBlocks g_tracked_blocks;

namespace {

// Only the header reads the file's rate.
constexpr uint32_t WAV_SAMPLE_RATE = 49716;

// Only the four tag characters are copied; the terminating null is not.
uint8_t* put_tag(uint8_t* out, const char tag[5]) {
    std::memcpy(out, tag, 4);
    return out + 4;
}

uint8_t* put_u16(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
}

uint8_t* put_u32(uint8_t* out, uint32_t value) {
    return put_u16(put_u16(out, value & 0xFFFF), value >> 16);
}

}  // namespace

void WavHeader::store(uint8_t out[WAV_HEADER_BYTES]) {
    wav_header_store(out, WAV_DATA_BYTES);
}

void wav_header_store(uint8_t out[WAV_HEADER_BYTES], uint32_t data_bytes) {
    out = put_tag(out, "RIFF");
    // The RIFF size counts everything after its own eight bytes: 36 header bytes plus the data,
    // 27,131,940 for the sweep.
    out = put_u32(out, data_bytes + 36);
    out = put_tag(out, "WAVE");
    out = put_tag(out, "fmt ");
    out = put_u32(out, 16);
    out = put_u16(out, 1);  // PCM
    out = put_u16(out, 1);  // channels
    out = put_u32(out, WAV_SAMPLE_RATE);
    // The byte rate is 49,716 × 2 = 99,432 for one 16-bit channel.
    out = put_u32(out, WAV_SAMPLE_RATE * 2);
    out = put_u16(out, 2);   // block alignment
    out = put_u16(out, 16);  // bits per sample
    out = put_tag(out, "data");
    put_u32(out, data_bytes);
}

std::string write_whole_file(const void* data, uint32_t size, std::string name) {
    ReplacingFile file;
    if (!file.create(name)) {
        return TEXT_CANNOT_CREATE;
    }
    if (!file.write(data, size) || !file.close()) {
        return TEXT_CANNOT_WRITE;
    }
    // A failure to put the file in place is reported with the same text as a failure to create it.
    if (!file.commit()) {
        return TEXT_CANNOT_CREATE;
    }
    return std::string();
}

void* tracked_global_alloc(uint32_t bytes) {
    TrackedBlocks& blocks = g_tracked_blocks;
    if (bytes == 0) {
        while (blocks.count > 0) {
            --blocks.count;
            platform_block_free(blocks.entries[blocks.count]);
            blocks.entries[blocks.count] = nullptr;
        }
        return nullptr;
    }
    // A full registry refuses before allocating, so no allocated block goes unrecorded.
    if (blocks.count == TRACKED_BLOCKS_MAX) {
        return nullptr;
    }
    void* block = platform_block_alloc(bytes);
    blocks.entries[blocks.count++] = block;
    return block;
}
