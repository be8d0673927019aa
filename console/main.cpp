// ym2413-vantor: the tone sweep as a Linux console program.
#include "commands.h"
#include "parse.h"
#include "platform.h"
#include "sweep_options.h"
#include "texts.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_help() {
    std::printf("%s%s\n", TEXT_CONSOLE_USAGE, TEXT_CONSOLE_NAME);
    const int indent = static_cast<int>(std::strlen(TEXT_CONSOLE_USAGE));
    for (const ConsoleCommand& command : console_commands()) {
        std::printf("%*s%s %s%s%s\n", indent, "", TEXT_CONSOLE_NAME, command.name,
                    *command.arguments != '\0' ? " " : "", command.arguments);
    }
    std::printf("%*s%s %s\n", indent, "", TEXT_CONSOLE_NAME, TEXT_CONSOLE_SWEEP_OPTIONS);
    std::printf("%*s%s %s\n\n%s", indent, "", TEXT_CONSOLE_NAME, TEXT_CONSOLE_HELP_OPTIONS,
                TEXT_CONSOLE_ABOUT);
    std::printf("\n%s", TEXT_CONSOLE_SWEEP_HELP);
    std::string names;
    for (const SweepField& field : sweep_fields()) {
        names += std::string(names.empty() ? "" : " ") + field.name;
    }
    std::printf("%s %s\n", TEXT_CONSOLE_FIELDS, names.c_str());
    if (!console_commands().empty()) {
        std::printf("\n%s\n", TEXT_CONSOLE_COMMANDS);
        for (const ConsoleCommand& command : console_commands()) {
            std::printf("  %-8s %s\n", command.name, command.summary);
        }
    }
}

// The program's outcome once standard output is flushed: a failed write
// there, as on a full disk, is an error too.
int finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: %s\n", TEXT_CONSOLE_NAME, std::strerror(errno));
        return status == 0 ? 1 : status;
    }
    return status;
}

int run(int argc, char** argv) {
    // A file-size limit then shows as a failed write, not as a crash.
    std::signal(SIGXFSZ, SIG_IGN);
    // A stop leaves no temporary file behind, whatever the command does.
    platform_exit_on_stop();

    if (argc < 2) {
        return run_console_sweep(sweep_default_description());
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        print_help();
        return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("%s %s\n", TEXT_CONSOLE_NAME, VANTOR_VERSION);
        return 0;
    }
    if (first[0] == '-') {
        SweepDescription description;
        SweepOptionError error;
        if (!sweep_parse_options(argc - 1, argv + 1, &description, &error)) {
            return console_bad_usage(error.problem.c_str(), parse_excerpt(error.argument).c_str());
        }
        return run_console_sweep(description);
    }
    for (const ConsoleCommand& command : console_commands()) {
        if (std::strcmp(first, command.name) == 0) {
            return command.run(argc - 1, argv + 1);
        }
    }
    return console_bad_usage(TEXT_CONSOLE_UNKNOWN_COMMAND, first);
}
}  // namespace

int main(int argc, char** argv) {
    return finish(run(argc, argv));
}
