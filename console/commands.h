// Sub-commands of ym2413-vantor besides the sweep, which runs when none is
// named. Each lives in its own file and is listed in commands.def.
#ifndef VANTOR_CONSOLE_COMMANDS_H
#define VANTOR_CONSOLE_COMMANDS_H

#include "platform.h"
#include "sweep_description.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ConsoleCommand {
    const char* name;
    const char* arguments;  // shown after the name in the usage lines
    const char* summary;    // one line for --help
    // argv[0] is the command's name; the result is the exit status.
    int (*run)(int argc, char** argv);
};

const std::vector<ConsoleCommand>& console_commands();

// A sweep, today's by default in the current directory; the exit status of
// the program.
int run_console_sweep(const SweepDescription& description);

// Reports bad usage on stderr, the problem followed by the argument it
// concerns; returns the exit status for it.
int console_bad_usage(const char* problem, const char* argument);

// Bad usage of the sub-command `command`: the problem and the argument it
// concerns, then the command's usage lines.
int console_bad_command_usage(const char* command, const char* problem, const char* argument);

// The answer to `command --help`: its usage line, then `about`.
int console_command_help(const char* command, const char* about);

// Reports outputs that cannot be written: bad usage (status 2) when the
// names themselves are at fault, else the file, the reason and the message
// for it (status 1). Returns the status.
int console_output_problem(const OutputProblem& problem);

// Bad usage: the argument `name` was given as `text`, not a whole number
// from 0 to `max`.
int console_bad_number(const char* name, int64_t max, const char* text);

// Reads the description of the sweep at `path` (FILE.wav or FILE.json)
// into `out`: 0, or the exit status after the error is shown.
int console_read_sweep(const char* path, SweepDescription* out);

// The sweep file a description names must be there and be the file it
// describes (size and header; its samples are not read): 0, or the exit
// status after the error is shown.
int console_check_sweep_file(const SweepDescription& sweep);

// One progress update on stderr: on a terminal (`bar`) a bar with the
// percentage and the text, redrawn in place; otherwise the text on a line
// of its own.
void show_progress(bool bar, int done, int total, const std::string& text);
// Clears the bar from the terminal's line.
void clear_progress(bool bar);

#endif
