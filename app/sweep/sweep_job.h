// The sweep job: the steps of a sweep description rendered and written as
// one WAV file. Today's tone sweep, the default description, is rendered
// into WavImage; a sweep bigger than that image is streamed to its
// temporary file.
#ifndef SWEEP_JOB_H
#define SWEEP_JOB_H

#include "output_format.h"
#include "platform.h"
#include "sweep_description.h"

#include <cstdint>
#include <string>

struct Ym2413Chip;

// Seconds left after step j of `steps`, the estimate shown by the progress
// view.
double sweep_estimate_seconds(int j, double step_microseconds, int steps = SWEEP_STEPS);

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
    // Redraw the view from g_remaining_seconds; steps_done of `steps` are
    // rendered. Called only while g_progress_wnd is not null.
    void (*refresh_progress)(void* context, void* progress, int steps_done, int steps);
    // Handle pending user input; a stop goes through sweep_request_stop.
    void (*pump_events)(void* context);
    // Close the view; the job then clears g_progress_wnd. Called only while
    // g_progress_wnd is not null.
    void (*close_progress)(void* context, void* progress);
    // High-resolution counter: false when the platform has none.
    bool (*counter_frequency)(void* context, int64_t* counts_per_second);
    int64_t (*counter)(void* context);
    // Wall-clock milliseconds since the process started.
    long (*clock_ms)(void* context);
    // Chip creation (chip_create unless a test replaces it); called from
    // every worker of an `each` sweep.
    Ym2413Chip* (*create_chip)(uint32_t master_clock, uint32_t sample_rate);
    // Threads that render an `each` sweep; 0: one per core.
    int workers = 0;
    // Shows, before a file's failure is reported, which file and why; null:
    // the message alone.
    void (*show_detail)(void* context, const char* text) = nullptr;
    // Hears the run enter each phase: "planning", "rendering", "labels",
    // "writing" (to disk) and "replacing"; may be null.
    void (*enter_phase)(void* context, const char* phase) = nullptr;
};

// An ops table with this platform's counter and clock and chip_create; the
// front end fills in context and the user-interface operations.
SweepUiOps sweep_platform_ops();

// The shared flags of the run; zero at start.
extern int32_t g_busy;
extern int32_t g_cancel;
extern void* g_progress_wnd;
extern double g_remaining_seconds;

// What every front end does when the user stops a run: sets g_cancel and
// closes the progress view, if one is open, through close_progress. The run
// notices at its next UI tick.
void sweep_request_stop(void* context, void (*close_progress)(void* context, void* progress));

// The file a sweep makes, in bytes: header, samples and cue chunks.
uint64_t sweep_file_bytes(const SweepDescription& d);

// The sweep's file, and when `described` its description, checked as the
// run checks them before any work.
OutputProblem sweep_check_outputs(const SweepDescription& d, bool described);

// The whole run of the tone sweep, as the "作成" handler performs it.
void tone_sweep_run(const SweepUiOps* ui);

// The whole run of any sweep: the same messages, progress and stop. A sweep
// too large for a WAV file is refused before anything is rendered. A
// non-empty `description` is saved beside the file as FILE.json, put in
// place together with it.
void sweep_run(const SweepUiOps* ui, const SweepDescription& d, const std::string& description);

#endif
