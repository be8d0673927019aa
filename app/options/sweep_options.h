// The sweep's command-line options, read into a description. The
// description file beside a sweep is read back through the same reader.
#ifndef VANTOR_SWEEP_OPTIONS_H
#define VANTOR_SWEEP_OPTIONS_H

#include "sweep_description.h"

#include <string>

// Where a described sweep goes unless -o names another file, so that
// today's file is never overwritten by another sweep.
constexpr char SWEEP_DESCRIBED_FILE_NAME[] = "ym2413_sweep.wav";

// A bad option: the problem, naming the option, and the argument concerned.
struct SweepOptionError {
    std::string problem;
    std::string argument;
};

// Reads the sweep options argv[0..argc) into `out`, starting from the
// default. False, with `error` set, on the first bad one.
bool sweep_parse_options(int argc, char** argv, SweepDescription* out, SweepOptionError* error);

// Reads VALUES for a field, as after --vary FIELD=; false with `problem` set.
bool sweep_parse_values(int field, const std::string& text, SweepAxis* out, std::string* problem);

#endif
