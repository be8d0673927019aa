// ym2413-vantor step J [--sweep FILE]: where step J lies and what it writes.
#include "commands.h"
#include "parse.h"
#include "step_lookup.h"
#include "texts.h"

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

int run_step_command(int argc, char** argv) {
    // There are two forms: "step J" with argc 2, and "step J --sweep FILE" with argc 4. J is
    // argv[1] in both.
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
    // J's range depends on the sweep in effect, the default one or the one read from FILE. It runs
    // from 0 to the step count minus one.
    const int64_t last = int64_t(sweep_step_count(sweep) - 1);
    int64_t j = 0;
    if (!parse_decimal(argv[1], 0, last, &j)) {
        return console_bad_number("J", last, argv[1]);
    }
    // The sweep file is opened only after J parsed, so a bad J is reported without touching the
    // file.
    if (described) {
        const int status = console_check_sweep_file(sweep);
        if (status != 0) {
            return status;
        }
    }
    std::fputs(describe_step(sweep, uint64_t(j)).c_str(), stdout);
    return 0;
}
