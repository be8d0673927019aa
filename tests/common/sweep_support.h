// Sweeps for tests and benchmarks: a description from command-line
// options, and a run with nobody watching.
#ifndef VANTOR_TESTS_SWEEP_SUPPORT_H
#define VANTOR_TESTS_SWEEP_SUPPORT_H

#include "sweep_job.h"
#include "sweep_options.h"

#include <string>
#include <vector>

// The description the options give; an empty one when they are bad.
inline SweepDescription sweep_from_options(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    SweepDescription d{};
    SweepOptionError error;
    if (!sweep_parse_options(int(argv.size()), argv.data(), &d, &error)) {
        return {};
    }
    return d;
}

// The message kept in a string, no progress view, no input, and a clock
// that never moves, so that the run never stops to look at the user.
inline SweepUiOps quiet_sweep_ops(std::string* message) {
    SweepUiOps ops = sweep_platform_ops();
    ops.context = message;
    ops.show_message = [](void* context, const char* text, SweepMessage) {
        *static_cast<std::string*>(context) = text;
    };
    ops.open_progress = [](void*) -> void* { return nullptr; };
    ops.refresh_progress = [](void*, void*, int, int) {};
    ops.pump_events = [](void*) {};
    ops.close_progress = [](void*, void*) {};
    ops.clock_ms = [](void*) { return 0L; };
    return ops;
}

#endif
