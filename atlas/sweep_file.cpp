#include "sweep_file.h"

#include "sweep_job.h"
#include "texts.h"
#include "wav.h"

#include <cstring>
#include <fstream>

namespace {

// Reads a file of `file_bytes` that starts with `expected`; any other file
// is `not_ours`.
std::string read_samples(const std::string& path, uint64_t file_bytes, const uint8_t expected[WAV_HEADER_BYTES],
                         uint64_t sample_count, const char* not_ours, std::vector<int16_t>& samples) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return path + TEXT_ATLAS_CANNOT_READ;
    }
    if (uint64_t(in.tellg()) != file_bytes) {
        return path + not_ours;
    }
    in.seekg(0);
    uint8_t header[WAV_HEADER_BYTES];
    if (!in.read(reinterpret_cast<char*>(header), WAV_HEADER_BYTES)) {
        return path + TEXT_ATLAS_CANNOT_READ;
    }
    if (std::memcmp(header, expected, WAV_HEADER_BYTES) != 0) {
        return path + not_ours;
    }
    std::vector<uint8_t> bytes(size_t(sample_count) * 2);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        return path + TEXT_ATLAS_CANNOT_READ;
    }
    samples.resize(size_t(sample_count));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    }
    return "";
}

}  // namespace

std::string read_sweep_file(const SweepDescription& d, std::vector<int16_t>& samples) {
    const uint64_t sample_count = sweep_step_count(d) * d.samples_per_step;
    const uint64_t file_bytes = sweep_file_bytes(d);
    uint8_t expected[WAV_HEADER_BYTES];
    wav_header(expected, uint32_t(sample_count * 2), uint32_t(file_bytes - WAV_HEADER_BYTES - sample_count * 2));
    // Today's file is refused with its size and format spelled out.
    const char* not_ours = d.described ? TEXT_ATLAS_NOT_DESCRIBED : TEXT_ATLAS_NOT_A_SWEEP;
    return read_samples(d.file, file_bytes, expected, sample_count, not_ours, samples);
}
