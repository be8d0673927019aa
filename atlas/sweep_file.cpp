#include "sweep_file.h"

#include "layout.h"
#include "sweep_file_header.h"
#include "texts.h"

#include <algorithm>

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

}  // namespace

std::string read_sweep_file(const SweepDescription& d, std::vector<int16_t>& samples) {
    const std::string too_large = atlas_limits(d);
    if (!too_large.empty()) {
        return too_large;
    }
    // Today's file is refused with its size and format spelled out.
    InputFile in;
    const std::string opened =
        sweep_file_open(d, in, d.described ? TEXT_ATLAS_NOT_DESCRIBED : TEXT_ATLAS_NOT_A_SWEEP);
    if (!opened.empty()) {
        return opened;
    }
    samples.resize(size_t(sweep_step_count(d) * d.samples_per_step));
    std::vector<uint8_t> bytes(2 * std::min<size_t>(READ_SAMPLES, samples.size()));
    for (size_t at = 0; at < samples.size();) {
        const size_t count = std::min(READ_SAMPLES, samples.size() - at);
        if (!in.read(bytes.data(), 2 * count)) {
            return d.file + TEXT_ATLAS_CANNOT_READ + " (" + in.reason() + ")";
        }
        for (size_t i = 0; i < count; ++i) {
            samples[at + i] = static_cast<int16_t>(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
        }
        at += count;
    }
    return "";
}
