/*
 * Builds the text shown for one step of a sweep. step_field_name labels an axis and drops the
 * "mod." prefix for a sweep that is not described. describe_step replays the step's register
 * program through sweep_describe_program and takes the data of its first VOICE_BYTES writes as the
 * user voice. It then places the step in the sweep file by its first sample and, only for a
 * described sweep, adds channel 0's registers and how the note is keyed.
 */
#include "step_lookup.h"

#include "output_format.h"
#include "voice_formats.h"
#include "wav.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char MODULATOR_PREFIX[] = "mod.";

}  // namespace

std::string step_field_name(const SweepDescription& d, size_t a) {
    const char* name = sweep_fields()[size_t(d.axes[a].field)].name;
    const size_t prefix = std::strlen(MODULATOR_PREFIX);
    // For a sweep that is not described, "mod.TL" becomes "TL", because name + prefix points just
    // past the four prefix characters. A name without the prefix, or any name in a described
    // sweep, is kept whole.
    return !d.described && std::strncmp(name, MODULATOR_PREFIX, prefix) == 0 ? name + prefix : name;
}

std::string describe_step(const SweepDescription& d, uint64_t j) {
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    sweep_describe_program(d, j, program);
    uint8_t voice[VOICE_BYTES];
    // The first VOICE_BYTES writes of the program are printed as registers 00-07, so only their
    // data bytes are kept.
    for (int i = 0; i < VOICE_BYTES; ++i) {
        voice[i] = program[i].data;
    }
    // Each step takes samples_per_step 16-bit mono samples, so it starts 2 bytes per sample past
    // the WAV header. With 828 samples per step, step 3 starts at sample 2484, which is byte
    // WAV_HEADER_BYTES + 4968.
    const uint64_t first_sample = j * d.samples_per_step;
    std::string fields;
    const std::vector<int> indices = sweep_step_indices(d, j);
    for (size_t a = 0; a < d.axes.size(); ++a) {
        // Each axis's current index picks its value text. Fields after the first are separated by
        // two spaces.
        fields += (a == 0 ? "" : "  ") + step_field_name(d, a) + " " + d.axes[a].texts[size_t(indices[a])];
    }
    char place[160];
    std::snprintf(place, sizeof place, ": byte %llu, sample %llu, %.6f s (%u samples)\n",
                  static_cast<unsigned long long>(WAV_HEADER_BYTES + 2 * first_sample),
                  static_cast<unsigned long long>(first_sample), double(first_sample) / OUTPUT_SAMPLE_RATE,
                  d.samples_per_step);
    std::string text = "step " + std::to_string(j) + "\n" + fields +
                       (d.described ? "\n" : "  (multiple, total level, feedback, half-wave)\n") + d.file + place +
                       "registers 00-07: " + voice_hex(voice) + "\n";
    if (!d.described) {
        return text;
    }
    char channel[64];
    // A described program carries three more writes after the voice, and they are printed as
    // channel 0's registers 10, 20 and 30.
    std::snprintf(channel, sizeof channel, "registers 10 20 30: %02X %02X %02X (channel 0)\n", program[VOICE_BYTES].data,
                  program[VOICE_BYTES + 1].data, program[VOICE_BYTES + 2].data);
    const std::string key = d.key == SweepKey::Held
                                ? std::string("keyed on once, held from the first step")
                                : "keyed on a new chip for " + std::to_string(d.hold) + " samples, then off";
    return text + channel + "note: " + key + "\n";
}
