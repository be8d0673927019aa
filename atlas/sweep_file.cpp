#include "sweep_file.h"

#include "sweep_job.h"
#include "texts.h"
#include "wav.h"

#include <cstring>
#include <fstream>

std::string read_sweep_file(const std::string& path, std::vector<int16_t>& samples) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return path + TEXT_ATLAS_CANNOT_READ;
    }
    if (in.tellg() != std::streampos(WAV_IMAGE_BYTES)) {
        return path + TEXT_ATLAS_NOT_A_SWEEP;
    }
    in.seekg(0);
    uint8_t header[WAV_HEADER_BYTES];
    uint8_t expected[WAV_HEADER_BYTES];
    WavHeader::store(expected);
    if (!in.read(reinterpret_cast<char*>(header), WAV_HEADER_BYTES)) {
        return path + TEXT_ATLAS_CANNOT_READ;
    }
    if (std::memcmp(header, expected, WAV_HEADER_BYTES) != 0) {
        return path + TEXT_ATLAS_NOT_A_SWEEP;
    }
    std::vector<uint8_t> bytes(WAV_DATA_BYTES);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), WAV_DATA_BYTES)) {
        return path + TEXT_ATLAS_CANNOT_READ;
    }
    samples.resize(SWEEP_SAMPLES);
    for (uint32_t i = 0; i < SWEEP_SAMPLES; ++i) {
        samples[i] = static_cast<int16_t>(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    }
    return "";
}
