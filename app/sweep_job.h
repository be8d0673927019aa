// The tone sweep: 16,384 settings of the user voice on one held note,
// 828 samples each, rendered into WavImage and written as one WAV file.
#ifndef SWEEP_JOB_H
#define SWEEP_JOB_H

#include <cstdint>
#include <string>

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

// The progress view's text for an estimate: "残り時間約" + whole seconds
// (truncated) + "秒".
std::string progress_text(double seconds);

// What a message reports; a front end picks its style and stream from it.
enum class SweepMessage {
    Ended,    // the file is written
    Stopped,  // the user stopped the run
    Error,    // the run failed (file or memory)
    Warning,  // the run cannot start: no high-resolution counter
};

// Everything the job needs from its surroundings: the user-interface
// operations, and the counter, clock and chip factory it runs on, so that a
// test can drive time.
struct SweepUiOps {
    void* context;
    // Show a message (UTF-8) and wait until it is dismissed.
    void (*show_message)(void* context, const char* text, SweepMessage kind);
    // Open the progress view; the result goes to g_progress_wnd (null: none).
    void* (*open_progress)(void* context);
    // Redraw the view from g_remaining_seconds; steps_done of SWEEP_STEPS
    // are rendered. Called only while g_progress_wnd is not null.
    void (*refresh_progress)(void* context, void* progress, int steps_done);
    // Handle pending user input; may set g_cancel. Whoever sets g_cancel
    // also closes the progress view and clears g_progress_wnd.
    void (*pump_events)(void* context);
    // Close the view; the job then clears g_progress_wnd. Called only while
    // g_progress_wnd is not null.
    void (*close_progress)(void* context, void* progress);
    // High-resolution counter: false when the platform has none.
    bool (*counter_frequency)(void* context, int64_t* counts_per_second);
    int64_t (*counter)(void* context);
    // Wall-clock milliseconds since the process started.
    long (*clock_ms)(void* context);
    // Chip creation (chip_create unless a test replaces it).
    Ym2413Chip* (*create_chip)(uint32_t master_clock, uint32_t sample_rate);
};

// An ops table with this platform's counter and clock and chip_create; the
// front end fills in context and the user-interface operations.
SweepUiOps sweep_platform_ops();

// The shared flags of the run; zero at start.
extern int32_t g_busy;
extern int32_t g_cancel;
extern void* g_progress_wnd;
extern double g_remaining_seconds;

// The whole run, as the "作成" handler performs it.
void tone_sweep_run(const SweepUiOps* ui);

#endif
