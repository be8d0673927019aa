/*
 * Renders the tone sweep into WavImage and writes it as one file. For each of SWEEP_STEPS steps,
 * sweep_step_program gives eleven register writes, the chip renders SWEEP_SAMPLES_PER_STEP
 * samples, and each sample is scaled and stored little-endian after the header. tone_sweep_run
 * reaches the platform only through a SweepUiOps table. It shares four globals with the front end:
 * g_busy blocks a second run, g_cancel asks for a stop, g_progress_wnd holds the view and
 * g_remaining_seconds holds the estimate.
 */
#include "sweep_job.h"

#include "platform.h"
#include "texts.h"
#include "wav.h"
#include "ym2413.h"

#include <string>

const char SWEEP_FILE_NAME[] = "ym2413_tone.wav";

// Zero-initialized at namespace scope, so every flag starts clear and g_progress_wnd starts null.
int32_t g_busy;
int32_t g_cancel;
void* g_progress_wnd;
double g_remaining_seconds;

// 16,384 × 828 = 13,565,952 samples of two bytes each must exactly fill the image, or the write
// loop would overrun WavImage or leave it short.
static_assert(SWEEP_SAMPLES == uint32_t(SWEEP_STEPS) * SWEEP_SAMPLES_PER_STEP,
              "samples per run");
static_assert(WAV_DATA_BYTES == SWEEP_SAMPLES * 2, "the image holds one run");

namespace {

// A UI tick comes when the clock has moved on by more than this.
constexpr long UI_TICK_MS = 100;

}  // namespace

// Worked example, j = 5000: 5000 & 15 = 8 gives 0x28, (5000 >> 4) & 63 = 56 gives 0x38, and 5000
// >> 10 = 4 gives 0x04. So the multiple varies fastest, then total level, then register 03; for j
// below 16,384 the last value stays within 0-15.
void sweep_step_program(int j, RegisterWrite out[SWEEP_WRITES_PER_STEP]) {
    const RegisterWrite program[SWEEP_WRITES_PER_STEP] = {
        {0x00, static_cast<uint8_t>(0x20 + (j & 15))},  // sustained, multiple
        {0x01, 0x21},
        {0x02, static_cast<uint8_t>((j >> 4) & 63)},   // total level
        {0x03, static_cast<uint8_t>((j >> 10) & 31)},  // half-wave, feedback
        {0x04, 0xF0},
        {0x05, 0xF0},
        {0x06, 0x00},
        {0x07, 0x0F},
        {0x10, 0x15},  // F-number 277, block 4, key on
        {0x20, 0x19},
        {0x30, 0x00},  // user voice, full volume
    };
    for (int i = 0; i < SWEEP_WRITES_PER_STEP; ++i) {
        out[i] = program[i];
    }
}

// Example: 9000 becomes 36,000 and is clamped to 32,767, while -100 becomes -400.
int16_t sweep_scale_sample(int16_t chip_sample) {
    const int32_t scaled = int32_t(chip_sample) * 4;
    if (scaled > 32767) {
        return 32767;
    }
    if (scaled < -32768) {
        return -32768;
    }
    return static_cast<int16_t>(scaled);
}

// Adding 999,999 µs before dividing makes the whole seconds that progress_text truncates round up.
// For example, 384 steps of 1,500 µs are 0.576 s, which becomes 1.575999 and is shown as 1.
double sweep_estimate_seconds(int j, double step_microseconds) {
    return (double(SWEEP_STEPS - j) * step_microseconds + 999999.0) / 1000000.0;
}

std::string progress_text(double seconds) {
    return std::string(TEXT_REMAINING_BEFORE) +
           std::to_string(static_cast<long long>(seconds)) + TEXT_REMAINING_AFTER;
}

SweepUiOps sweep_platform_ops() {
    // Zero-initialized, so context and the user-interface operations stay null until the front end
    // sets them.
    SweepUiOps ops = {};
    ops.counter_frequency = [](void*, int64_t* counts_per_second) {
        return platform_counter_frequency(counts_per_second);
    };
    ops.counter = [](void*) { return platform_counter(); };
    ops.clock_ms = [](void*) { return platform_clock_ms(); };
    ops.create_chip = chip_create;
    return ops;
}

void tone_sweep_run(const SweepUiOps* ui) {
    // Any call while a run is under way returns without touching the image.
    if (g_busy) {
        return;
    }
    int64_t frequency = 0;
    if (!ui->counter_frequency(ui->context, &frequency)) {
        ui->show_message(ui->context, TEXT_NO_COUNTER, SweepMessage::Warning);
        return;
    }
    WavHeader::store(WavImage);
    uint8_t* cursor = WavImage + WAV_HEADER_BYTES;

    Ym2413Chip* chip = ui->create_chip(SWEEP_MASTER_CLOCK, SWEEP_OUTPUT_RATE);
    if (chip == nullptr) {
        ui->show_message(ui->context, TEXT_NO_MEMORY, SweepMessage::Error);
        return;
    }
    chip_reset(chip);

    long last_tick = ui->clock_ms(ui->context);
    g_progress_wnd = ui->open_progress(ui->context);
    g_cancel = 0;
    // g_busy is set only after the chip exists and the view is open, so the early returns above
    // leave it clear.
    g_busy = 1;

    for (int j = 0; j < SWEEP_STEPS; ++j) {
        const int64_t start = ui->counter(ui->context);
        RegisterWrite program[SWEEP_WRITES_PER_STEP];
        sweep_step_program(j, program);
        for (const RegisterWrite& write : program) {
            chip_write_register(chip, write.address, write.data);
        }
        int16_t rendered[SWEEP_SAMPLES_PER_STEP];
        chip_render_mono_block(chip, rendered, SWEEP_SAMPLES_PER_STEP);
        for (const int16_t chip_sample : rendered) {
            const uint16_t sample = static_cast<uint16_t>(sweep_scale_sample(chip_sample));
            cursor[0] = static_cast<uint8_t>(sample);
            cursor[1] = static_cast<uint8_t>(sample >> 8);
            cursor += 2;
        }
        const int64_t end = ui->counter(ui->context);
        // The counts are divided as integers before the conversion to double: 15,000 counts at
        // 10,000,000 per second give 1,500 µs.
        const double step_microseconds = double((end - start) * 1000000 / frequency);

        if (ui->clock_ms(ui->context) > last_tick + UI_TICK_MS) {
            if (g_cancel) {
                // Whoever asked for the stop has closed the progress view.
                chip_destroy(chip);
                // Every tracked block is freed on both exits. WavImage is never written on this
                // path, so an existing file stays as it was.
                tracked_global_alloc(0);
                ui->show_message(ui->context, TEXT_STOPPED, SweepMessage::Stopped);
                g_busy = 0;
                return;
            }
            g_remaining_seconds = sweep_estimate_seconds(j, step_microseconds);
            if (g_progress_wnd != nullptr) {
                ui->refresh_progress(ui->context, g_progress_wnd, j + 1);
            }
            ui->pump_events(ui->context);
            last_tick = ui->clock_ms(ui->context);
        }
    }

    chip_destroy(chip);
    // The header and every sample are written in one call; an empty result selects the Ended
    // message.
    std::string text = write_whole_file(WavImage, WAV_IMAGE_BYTES, SWEEP_FILE_NAME);
    if (g_progress_wnd != nullptr) {
        ui->close_progress(ui->context, g_progress_wnd);
        g_progress_wnd = nullptr;
    }
    tracked_global_alloc(0);
    const SweepMessage kind = text.empty() ? SweepMessage::Ended : SweepMessage::Error;
    if (text.empty()) {
        text = TEXT_ENDED;
    }
    ui->show_message(ui->context, text.c_str(), kind);
    g_busy = 0;
}
