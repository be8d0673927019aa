#include "sweep_image.h"

#include "platform.h"
#include "texts.h"

uint8_t WavImage[WAV_IMAGE_BYTES];
TrackedBlocks g_tracked_blocks;

void WavHeader::store(uint8_t out[WAV_HEADER_BYTES]) {
    wav_header(out, WAV_DATA_BYTES, 0);
}

std::string write_whole_file(const void* data, uint32_t size, std::string name) {
    ReplacingFile file;
    if (!file.create(name)) {
        return TEXT_CANNOT_CREATE;
    }
    if (!file.write(data, size) || !file.close()) {
        return TEXT_CANNOT_WRITE;
    }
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
    if (blocks.count == TRACKED_BLOCKS_MAX) {
        return nullptr;
    }
    void* block = platform_block_alloc(bytes);
    blocks.entries[blocks.count++] = block;
    return block;
}
