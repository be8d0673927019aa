// The tone sweep: 16,384 settings of the user voice on one held note,
// 828 samples each, rendered into WavImage and written as one WAV file.
#ifndef SWEEP_JOB_H
#define SWEEP_JOB_H

#include <cstdint>

struct Ym2413Chip;

constexpr int SWEEP_STEPS = 16384;
constexpr int SWEEP_SAMPLES_PER_STEP = 828;
constexpr uint32_t SWEEP_SAMPLES = 13565952;  // steps x samples per step
constexpr uint32_t SWEEP_MASTER_CLOCK = 3579545;
constexpr uint32_t SWEEP_OUTPUT_RATE = 49716;
constexpr int SWEEP_WRITES_PER_STEP = 11;
extern const char SWEEP_FILE_NAME[];  // "ym2413_tone.wav"

// One register write of a step's program.
struct RegisterWrite {
    uint8_t address;
    uint8_t data;
};

// The eleven writes of step j (0-16,383), in the order the job makes them.
void sweep_step_program(int j, RegisterWrite out[SWEEP_WRITES_PER_STEP]);

// A chip sample as stored in the file: times 4, clamped to 16 bits.
int16_t sweep_scale_sample(int16_t chip_sample);

// Seconds left after step j, the estimate shown by the progress view.
double sweep_estimate_seconds(int j, double step_microseconds);

enum class SweepMessage { Plain, Warning };

// Everything the job needs from its surroundings: the user-interface
// operations, and the counter and clock it times itself with.
struct SweepUiOps {
    void* context;
    // Show a message (UTF-8) and wait until it is dismissed.
    void (*show_message)(void* context, const char* text, SweepMessage kind);
    // Open the progress view; the result goes to g_progress_wnd (null: none).
    void* (*open_progress)(void* context);
    void (*refresh_progress)(void* context);
    void (*pump_events)(void* context);
    void (*close_progress)(void* context);
    // High-resolution counter: false when the platform has none.
    bool (*counter_frequency)(void* context, int64_t* counts_per_second);
    int64_t (*counter)(void* context);
    // Wall-clock milliseconds since the process started.
    long (*clock_ms)(void* context);
    // Chip creation (chip_create unless a test replaces it).
    Ym2413Chip* (*create_chip)(uint32_t master_clock, uint32_t sample_rate);
};

// The shared flags of the run; zero at start.
extern int32_t g_busy;
extern int32_t g_cancel;
extern void* g_progress_wnd;
extern double g_remaining_seconds;

// The whole run, as the "作成" handler performs it.
void tone_sweep_run(const SweepUiOps* ui);

#endif
