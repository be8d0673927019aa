// The sweep's output: one static image of the whole WAV file, its header,
// the writer that puts it on disk, and the registry of platform memory
// blocks that every run empties at its end.
#ifndef VANTOR_WAV_H
#define VANTOR_WAV_H

#include <cstdint>
#include <functional>
#include <string>

constexpr uint32_t WAV_HEADER_BYTES = 44;
constexpr uint32_t WAV_DATA_BYTES = 27131904;  // 13,565,952 16-bit samples
constexpr uint32_t WAV_IMAGE_BYTES = WAV_HEADER_BYTES + WAV_DATA_BYTES;

// The file image; the samples follow the header, little-endian.
extern uint8_t WavImage[WAV_IMAGE_BYTES];

// RIFF/WAVE header of the image: PCM, one channel, 16 bits, 49,716 Hz.
struct WavHeader {
    static void store(uint8_t out[WAV_HEADER_BYTES]);
};

// RIFF/WAVE header of any sweep file: data_bytes of samples, then
// tail_bytes of further chunks. The caller keeps 36 + data + tail within
// 32 bits.
void wav_header(uint8_t out[WAV_HEADER_BYTES], uint32_t data_bytes, uint32_t tail_bytes);

// Cue points at every `spacing` samples, `points` of them, with the labels
// `label(i)`: a `cue ` chunk, then a LIST/adtl chunk of `labl` entries (the
// order libsndfile and audio editors read). wav_cue_bytes is their size;
// wav_write_cues hands them to `write` piece by piece and stops at its
// first false.
using WavLabel = std::function<std::string(uint64_t point)>;
using WavWrite = std::function<bool(const uint8_t* bytes, uint32_t size)>;
uint64_t wav_cue_bytes(uint64_t points, const WavLabel& label);
bool wav_write_cues(uint64_t points, uint32_t spacing, const WavLabel& label, const WavWrite& write);

// Writes size bytes as the file `name`. An existing file is replaced only
// once every byte is on disk, so a failure leaves it as it was. Returns ""
// on success, else the text to show: the file could not be created (or put
// in place), or could not be written.
std::string write_whole_file(const void* data, uint32_t size, std::string name);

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
