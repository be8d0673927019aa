// Sub-commands of ym2413-vantor besides the sweep, which runs when none is
// named. Each lives in its own file and is listed in commands.def.
#ifndef VANTOR_CONSOLE_COMMANDS_H
#define VANTOR_CONSOLE_COMMANDS_H

#include <vector>

struct ConsoleCommand {
    const char* name;
    const char* arguments;  // shown after the name in the usage lines
    const char* summary;    // one line for --help
    // argv[0] is the command's name; the result is the exit status.
    int (*run)(int argc, char** argv);
};

const std::vector<ConsoleCommand>& console_commands();

// The sweep in the current directory; the exit status of the program.
int run_console_sweep();

#endif
