#include "sweep_file.h"

#include "layout.h"
#include "platform.h"
#include "sweep_job.h"
#include "texts.h"
#include "wav.h"

#include <algorithm>
#include <cstring>

namespace {

// What an atlas takes: its picture at most this wide and high, at most
// this many steps (their spectra are held whole) and samples (read whole,
// and encoded into the page).
constexpr int64_t MAX_PICTURE_SIDE = 16384;
constexpr uint64_t MAX_STEPS = uint64_t(1) << 20;
constexpr uint64_t MAX_SAMPLES = uint64_t(1) << 26;
// Values of one field; past this the picture's sizes are not even counted.
constexpr size_t MAX_FIELD_VALUES = 4096;
// The file is read in pieces of this many samples.
constexpr size_t READ_SAMPLES = 1 << 19;

std::string field_names(const SweepDescription& d, std::initializer_list<size_t> axes) {
    std::string names;
    for (const size_t a : axes) {
        if (a < d.axes.size()) {
            names += (names.empty() ? "" : " or ") + std::string(sweep_fields()[size_t(d.axes[a].field)].name);
        }
    }
    return names;
}

// Why the sweep's atlas would be too large, or "".
std::string atlas_limits(const SweepDescription& d) {
    const uint64_t steps = sweep_step_count(d);
    const uint64_t samples = steps * d.samples_per_step;
    for (const SweepAxis& axis : d.axes) {
        if (axis.values.size() > MAX_FIELD_VALUES) {
            return std::string("an atlas shows at most ") + std::to_string(MAX_FIELD_VALUES) + " values of a field; " +
                   sweep_fields()[size_t(axis.field)].name + " has " + std::to_string(axis.values.size());
        }
    }
    if (steps > MAX_STEPS || samples > MAX_SAMPLES) {
        return "an atlas shows at most " + std::to_string(MAX_STEPS) + " steps of " + std::to_string(MAX_SAMPLES) +
               " samples in all; this sweep has " + std::to_string(steps) + " steps of " + std::to_string(samples) +
               ": vary fewer values or give fewer --samples";
    }
    const SweepGrid grid = sweep_grid(d);
    if (grid.width > MAX_PICTURE_SIDE || grid.height > MAX_PICTURE_SIDE) {
        const std::string fields = grid.width > MAX_PICTURE_SIDE ? field_names(d, {0, 3}) : field_names(d, {1, 2});
        return "the atlas picture would be " + std::to_string(grid.width) + " x " + std::to_string(grid.height) +
               " pixels, beyond the " + std::to_string(MAX_PICTURE_SIDE) + " a side may have: vary fewer values of " +
               fields + ", or vary it later";
    }
    return "";
}

// Reads a file of `file_bytes` that starts with `expected`; any other file
// is `not_ours`. Read piece by piece, straight into the samples.
std::string read_samples(const std::string& path, uint64_t file_bytes, const uint8_t expected[WAV_HEADER_BYTES],
                         uint64_t sample_count, const char* not_ours, std::vector<int16_t>& samples) {
    InputFile in;
    if (!in.open(path)) {
        return path + TEXT_ATLAS_CANNOT_READ + " (" + in.reason() + ")";
    }
    if (in.size() != file_bytes) {
        return path + not_ours;
    }
    uint8_t header[WAV_HEADER_BYTES];
    if (!in.read(header, WAV_HEADER_BYTES)) {
        return path + TEXT_ATLAS_CANNOT_READ + " (" + in.reason() + ")";
    }
    if (std::memcmp(header, expected, WAV_HEADER_BYTES) != 0) {
        return path + not_ours;
    }
    samples.resize(size_t(sample_count));
    std::vector<uint8_t> bytes(2 * std::min<size_t>(READ_SAMPLES, samples.size()));
    for (size_t at = 0; at < samples.size();) {
        const size_t count = std::min(READ_SAMPLES, samples.size() - at);
        if (!in.read(bytes.data(), 2 * count)) {
            return path + TEXT_ATLAS_CANNOT_READ + " (" + in.reason() + ")";
        }
        for (size_t i = 0; i < count; ++i) {
            samples[at + i] = static_cast<int16_t>(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
        }
        at += count;
    }
    return "";
}

}  // namespace

std::string read_sweep_file(const SweepDescription& d, std::vector<int16_t>& samples) {
    const std::string too_large = atlas_limits(d);
    if (!too_large.empty()) {
        return too_large;
    }
    const uint64_t sample_count = sweep_step_count(d) * d.samples_per_step;
    const uint64_t file_bytes = sweep_file_bytes(d);
    uint8_t expected[WAV_HEADER_BYTES];
    wav_header(expected, uint32_t(sample_count * 2), uint32_t(file_bytes - WAV_HEADER_BYTES - sample_count * 2));
    // Today's file is refused with its size and format spelled out.
    const char* not_ours = d.described ? TEXT_ATLAS_NOT_DESCRIBED : TEXT_ATLAS_NOT_A_SWEEP;
    return read_samples(d.file, file_bytes, expected, sample_count, not_ours, samples);
}
