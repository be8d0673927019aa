#include "step_lookup.h"

#include "sweep_job.h"
#include "wav.h"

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
    return {voice[0] & 15, voice[2] & 63, voice[3] & 7, (voice[3] >> 3) & 1};
}

int step_of(const StepSettings& settings) {
    return settings.multiple +
           ML_VALUES * (settings.total_level +
                        TL_VALUES * (settings.feedback + FB_VALUES * settings.half_wave));
}

uint32_t step_first_sample(int j) {
    return uint32_t(j) * SWEEP_SAMPLES_PER_STEP;
}

uint32_t step_byte_offset(int j) {
    return WAV_HEADER_BYTES + 2 * step_first_sample(j);
}

double step_start_seconds(int j) {
    return double(step_first_sample(j)) / SWEEP_OUTPUT_RATE;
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
