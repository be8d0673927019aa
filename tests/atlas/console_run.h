// Runs the console program as a user would, in a given directory.
#ifndef VANTOR_TESTS_ATLAS_CONSOLE_RUN_H
#define VANTOR_TESTS_ATLAS_CONSOLE_RUN_H

#include <string>
#include <vector>

struct ConsoleRun {
    int status;  // exit status, or -1 when the program did not end normally
    std::string out;
    std::string err;
};

// Runs ym2413-vantor with `args` in `dir`, with no input; its output is
// kept outside `dir`.
ConsoleRun run_console(const std::string& dir, const std::vector<std::string>& args);

#endif
