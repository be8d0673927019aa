// ym2413-vantor atlas [--sweep FILE]: the timbre atlas beside the sweep file,
// rendering today's sweep first when its file is missing. Progress shows as during the sweep.
#include "atlas.h"
#include "commands.h"
#include "platform.h"
#include "sweep_job.h"
#include "texts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr long UPDATE_MS = 100;
constexpr int PROGRESS_STEPS = 1000;

// Shows the fraction done and the time left, about ten times a second.
class AtlasProgress {
public:
    // bar_ is true only when stderr is a terminal, and show_progress and clear_progress receive
    // it.
    AtlasProgress() : bar_(isatty(STDERR_FILENO) != 0), start_ms_(platform_clock_ms()) {}

    void operator()(double done) {
        const long now = platform_clock_ms();
        // Updates come at most once per UPDATE_MS, and none at all while done is 0, which would
        // divide by zero below.
        if (now < last_ms_ + UPDATE_MS || done <= 0.0) {
            return;
        }
        last_ms_ = now;
        // Elapsed time is scaled by the fraction left over the fraction done, so 20 s elapsed at
        // done 0.25 gives 60 s left.
        const double left_seconds = (now - start_ms_) / 1000.0 * (1.0 - done) / done;
        // done is truncated to PROGRESS_STEPS parts, so 0.4567 shows as 456 of 1000.
        show_progress(bar_, int(done * PROGRESS_STEPS), PROGRESS_STEPS, progress_text(left_seconds));
    }

    void finish() const { clear_progress(bar_); }

private:
    bool bar_;
    long start_ms_;
    long last_ms_ = 0;
};

}  // namespace

int run_atlas_command(int argc, char** argv) {
    // Only two forms pass: no arguments, or exactly --sweep followed by a file.
    const bool described = argc == 3 && std::strcmp(argv[1], "--sweep") == 0;
    if (argc != 1 && !described) {
        return console_bad_usage(TEXT_CONSOLE_EXPECTED, "atlas");
    }
    SweepDescription sweep = sweep_default_description();
    if (described) {
        const int status = console_read_sweep(argv[2], &sweep);
        if (status != 0) {
            return status;
        }
    }
    // Both outputs are checked before any sweep or atlas runs, so a bad path stops the command
    // before the long work starts.
    const OutputProblem problem = output_check({sweep_atlas_name(sweep, ".html"), sweep_atlas_name(sweep, ".png")});
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    // A new sweep is rendered only for the default description when its file is missing; a file
    // given with --sweep is never re-rendered.
    if (!described && access(sweep.file.c_str(), F_OK) != 0) {
        const int status = run_console_sweep(sweep);
        if (status != 0) {
            return status;
        }
    }
    AtlasProgress progress;
    const std::string error = make_atlas(sweep, [&progress](double done) { progress(done); });
    // The bar is cleared before either the error or the result is printed.
    progress.finish();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", TEXT_CONSOLE_NAME, error.c_str());
        return 1;
    }
    std::printf("%s %s, %s\n", TEXT_ATLAS_WROTE, sweep_atlas_name(sweep, ".html").c_str(),
                sweep_atlas_name(sweep, ".png").c_str());
    return 0;
}
