// Today's sweep file held whole in memory: one static image of the WAV
// file, its header, the writer that puts it on disk, and the registry of
// platform memory blocks that every run empties at its end.
#ifndef VANTOR_SWEEP_IMAGE_H
#define VANTOR_SWEEP_IMAGE_H

#include "platform.h"
#include "sweep_description.h"
#include "wav.h"

#include <cstdint>
#include <string>

constexpr uint32_t WAV_DATA_BYTES = SWEEP_SAMPLES * 2;  // 16-bit samples
constexpr uint32_t WAV_IMAGE_BYTES = WAV_HEADER_BYTES + WAV_DATA_BYTES;

// The file image; the samples follow the header, little-endian.
extern uint8_t WavImage[WAV_IMAGE_BYTES];

// RIFF/WAVE header of the image: PCM, one channel, 16 bits, 49,716 Hz.
struct WavHeader {
    static void store(uint8_t out[WAV_HEADER_BYTES]);
};

// Writes size bytes as the file `name`. An existing file is replaced only
// once every byte is on disk, so a failure leaves it as it was. Returns ""
// on success, else the text to show: the file could not be created (or put
// in place), or could not be written.
std::string write_whole_file(const void* data, uint32_t size, std::string name);

// The message for a file that could not be written: TEXT_CANNOT_WRITE for
// a failed write, else TEXT_CANNOT_CREATE.
const char* output_failure_text(OutputFailure failure);

// Non-zero bytes: allocates and records a block, returns it (null if the
// allocation fails or the registry is full). Zero: frees every recorded
// block, newest first, and returns null.
void* tracked_global_alloc(uint32_t bytes);

constexpr int32_t TRACKED_BLOCKS_MAX = 256;
struct TrackedBlocks {
    void* entries[TRACKED_BLOCKS_MAX];  // 0 to count - 1, oldest first
    int32_t count;
};
extern TrackedBlocks g_tracked_blocks;

#endif
