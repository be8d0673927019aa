// ym2413-vantor step J [--sweep FILE]: where step J lies and what it writes.
#include "commands.h"
#include "step_lookup.h"
#include "sweep_job.h"
#include "texts.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

int run_step_command(int argc, char** argv) {
    const bool described = argc == 4 && std::strcmp(argv[2], "--sweep") == 0;
    if (argc != 2 && !described) {
        return console_bad_usage(TEXT_CONSOLE_EXPECTED, "step J");
    }
    SweepDescription sweep = sweep_default_description();
    if (described) {
        const int status = console_read_sweep(argv[3], &sweep);
        if (status != 0) {
            return status;
        }
    }
    // Step counts go past 32 bits.
    const uint64_t last = sweep_step_count(sweep) - 1;
    const char* text = argv[1];
    const size_t length = std::strlen(text);
    uint64_t j = 0;
    for (size_t i = 0; i < length && j <= last; ++i) {
        j = text[i] >= '0' && text[i] <= '9' ? j * 10 + uint64_t(text[i] - '0') : last + 1;
    }
    if (length == 0 || j > last) {
        const std::string problem = std::string("J ") + TEXT_CONSOLE_NUMBER_UP_TO + " " + std::to_string(last) + ", not";
        return console_bad_usage(problem.c_str(), text);
    }
    std::fputs((described ? describe_sweep_step(sweep, j) : describe_step(int(j))).c_str(), stdout);
    return 0;
}
