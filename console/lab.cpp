// ym2413-vantor lab: the voice lab alone as ym2413_lab.html in the current
// directory, written under a temporary name and put in place only when complete.
#include "commands.h"
#include "platform.h"
#include "texts.h"

#include <cstdio>
#include <cstring>

// The lab page (lab/page.html with the lab's parts inlined), built in.
extern const char LAB_PAGE[];

int run_lab_command(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        return console_command_help("lab", TEXT_LAB_ABOUT);
    }
    if (argc != 1) {
        return console_bad_command_usage("lab", TEXT_CONSOLE_EXPECTED, "lab");
    }
    const OutputProblem problem = output_write_files({{LAB_PAGE_NAME, LAB_PAGE, uint32_t(std::strlen(LAB_PAGE))}});
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    std::printf("%s %s\n", TEXT_ATLAS_WROTE, LAB_PAGE_NAME);
    return 0;
}
