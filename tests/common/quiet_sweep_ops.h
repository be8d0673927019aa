// A sweep run with nobody watching, for tests and benchmarks: the message
// kept in a string, no progress view, no input, and a clock that never
// moves, so that the run never stops to look at the user.
#ifndef VANTOR_TESTS_QUIET_SWEEP_OPS_H
#define VANTOR_TESTS_QUIET_SWEEP_OPS_H

#include "sweep_job.h"

#include <string>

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
