// ym2413-vantor step J: where step J lies and what it writes.
#include "commands.h"
#include "step_lookup.h"
#include "sweep_job.h"
#include "texts.h"

#include <cstdio>

int run_step_command(int argc, char** argv) {
    if (argc != 2) {
        return console_bad_usage(TEXT_CONSOLE_EXPECTED, "step J");
    }
    int j = 0;
    if (!parse_whole_number(argv[1], SWEEP_STEPS - 1, &j)) {
        return console_bad_number("J", SWEEP_STEPS - 1, argv[1]);
    }
    std::fputs(describe_step(j).c_str(), stdout);
    return 0;
}
