/*
 * Holds the program-wide WAV image and the table of tracked blocks, together with small helpers
 * over them. tracked_global_alloc records each block it hands out, so one call with zero bytes
 * frees them all, newest first. write_whole_file writes one buffer through output_write_files and
 * turns a failure into its display text.
 */
#include "sweep_image.h"

#include "platform.h"
#include "texts.h"

uint8_t WavImage[WAV_IMAGE_BYTES];
TrackedBlocks g_tracked_blocks;

void WavHeader::store(uint8_t out[WAV_HEADER_BYTES]) {
    // The header always describes WAV_DATA_BYTES of samples and no bytes after them.
    wav_header(out, WAV_DATA_BYTES, 0);
}

const char* output_failure_text(OutputFailure failure) {
    return failure == OutputFailure::Write ? TEXT_CANNOT_WRITE : TEXT_CANNOT_CREATE;
}

std::string write_whole_file(const void* data, uint32_t size, std::string name) {
    const OutputProblem problem = output_write_files({{name, data, size}});
    return problem.failure == OutputFailure::None ? std::string() : output_failure_text(problem.failure);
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
    // When the table is full, null is returned and nothing is allocated.
    if (blocks.count == TRACKED_BLOCKS_MAX) {
        return nullptr;
    }
    void* block = platform_block_alloc(bytes);
    blocks.entries[blocks.count++] = block;
    return block;
}
