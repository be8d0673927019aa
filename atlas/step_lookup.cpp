#include "step_lookup.h"

#include "sweep_job.h"
#include "wav.h"
#include "ym2413.h"

#include <cstdio>

void step_user_voice(int j, uint8_t out[USER_VOICE_BYTES]) {
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    sweep_step_program(j, program);
    for (int i = 0; i < USER_VOICE_BYTES; ++i) {
        out[i] = program[i].data;
    }
}

StepSettings step_settings(int j) {
    uint8_t voice[USER_VOICE_BYTES];
    step_user_voice(j, voice);
    FmPatch modulator[2];
    patch_unpack(voice, modulator);
    return {int(modulator[0].multiple), int(modulator[0].total_level), int(modulator[0].feedback),
            int(modulator[0].half_wave)};
}

int step_of(const StepSettings& settings) {
    return int(sweep_step_at(sweep_default_description(), {settings.multiple, settings.total_level,
                                                           settings.feedback, settings.half_wave}));
}

uint32_t step_first_sample(int j) {
    return uint32_t(j) * SWEEP_SAMPLES_PER_STEP;
}

uint32_t step_byte_offset(int j) {
    return WAV_HEADER_BYTES + 2 * step_first_sample(j);
}

double step_start_seconds(int j) {
    return double(step_first_sample(j)) / OUTPUT_SAMPLE_RATE;
}

std::string describe_step(int j) {
    const StepSettings s = step_settings(j);
    uint8_t voice[USER_VOICE_BYTES];
    step_user_voice(j, voice);
    char text[320];
    std::snprintf(text, sizeof text,
                  "step %d\n"
                  "ML %d  TL %d  FB %d  WS %d  (multiple, total level, feedback, half-wave)\n"
                  "%s: byte %u, sample %u, %.6f s (%d samples)\n"
                  "registers 00-07: %02X %02X %02X %02X %02X %02X %02X %02X\n",
                  j, s.multiple, s.total_level, s.feedback, s.half_wave, SWEEP_FILE_NAME,
                  step_byte_offset(j), step_first_sample(j), step_start_seconds(j),
                  SWEEP_SAMPLES_PER_STEP, voice[0], voice[1], voice[2], voice[3], voice[4],
                  voice[5], voice[6], voice[7]);
    return text;
}

std::string describe_sweep_step(const SweepDescription& d, uint64_t j) {
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    sweep_describe_program(d, j, program);
    const uint64_t first_sample = j * d.samples_per_step;
    std::string fields;
    const std::vector<int> indices = sweep_step_indices(d, j);
    for (size_t a = 0; a < d.axes.size(); ++a) {
        fields += std::string(a == 0 ? "" : "  ") + sweep_fields()[size_t(d.axes[a].field)].name + " " +
                  d.axes[a].texts[size_t(indices[a])];
    }
    const std::string key = d.key == SweepKey::Held
                                ? std::string("keyed on once, held from the first step")
                                : "keyed on a new chip for " + std::to_string(d.hold) + " samples, then off";
    char text[640];
    std::snprintf(text, sizeof text,
                  "step %llu\n"
                  "%s\n"
                  "%s: byte %llu, sample %llu, %.6f s (%u samples)\n"
                  "registers 00-07: %02X %02X %02X %02X %02X %02X %02X %02X\n"
                  "registers 10 20 30: %02X %02X %02X (channel 0)\n"
                  "note: %s\n",
                  static_cast<unsigned long long>(j), fields.c_str(), d.file.c_str(),
                  static_cast<unsigned long long>(WAV_HEADER_BYTES + 2 * first_sample),
                  static_cast<unsigned long long>(first_sample), double(first_sample) / OUTPUT_SAMPLE_RATE,
                  d.samples_per_step, program[0].data, program[1].data, program[2].data, program[3].data,
                  program[4].data, program[5].data, program[6].data, program[7].data, program[8].data,
                  program[9].data, program[10].data, key.c_str());
    return text;
}
