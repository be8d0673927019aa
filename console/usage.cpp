// What every sub-command shares: bad-usage reports, the sweep read back
// and the progress shown on stderr.
#include "commands.h"
#include "sweep_file_header.h"
#include "sweep_image.h"
#include "sweep_json.h"
#include "texts.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Exit status for wrong usage. Other failures here return 1 and success returns 0.
constexpr int EXIT_BAD_USAGE = 2;
constexpr int BAR_WIDTH = 30;

}  // namespace

// Writes "NAME: problem 'argument'" followed by the try-help line to stderr.
int console_bad_usage(const char* problem, const char* argument) {
    std::fprintf(stderr, "%s: %s '%s'\n%s\n", TEXT_CONSOLE_NAME, problem, argument,
                 TEXT_CONSOLE_TRY_HELP);
    return EXIT_BAD_USAGE;
}

namespace {

// "Usage: ym2413-vantor COMMAND ARGUMENTS", and the voice's second form.
void print_usage(std::FILE* stream, const char* name) {
    // Prints a line for every registered command whose name matches. The separating space is added
    // only when the command has arguments.
    for (const ConsoleCommand& command : console_commands()) {
        if (std::strcmp(command.name, name) == 0) {
            std::fprintf(stream, "%s%s %s%s%s\n", TEXT_CONSOLE_USAGE, TEXT_CONSOLE_NAME, name,
                         *command.arguments != '\0' ? " " : "", command.arguments);
        }
    }
    if (std::strcmp(name, "voice") == 0) {
        // The second voice form is indented by the width of the usage prefix, so it lines up under
        // the first form's program name.
        std::fprintf(stream, "%*s%s voice %s\n", int(std::strlen(TEXT_CONSOLE_USAGE)), "", TEXT_CONSOLE_NAME,
                     TEXT_VOICE_FILE_ARGUMENTS);
    }
}

}  // namespace

int console_bad_command_usage(const char* command, const char* problem, const char* argument) {
    std::fprintf(stderr, "%s: %s '%s'\n", TEXT_CONSOLE_NAME, problem, argument);
    print_usage(stderr, command);
    return EXIT_BAD_USAGE;
}

int console_command_help(const char* command, const char* about) {
    print_usage(stdout, command);
    std::printf("\n%s", about);
    return 0;
}

int console_bad_number(const char* name, int64_t max, const char* text) {
    // Builds a message such as "J <up-to text> 99, not"; console_bad_usage then appends the quoted
    // bad text.
    const std::string problem =
        std::string(name) + " " + TEXT_CONSOLE_NUMBER_UP_TO + " " + std::to_string(max) + ", not";
    return console_bad_usage(problem.c_str(), text);
}

int console_output_problem(const OutputProblem& problem) {
    // Usage failures get exit status 2 and the try-help hint. Every other failure gets exit status
    // 1, with the failure's own text on a second line.
    if (problem.failure == OutputFailure::Usage) {
        std::fprintf(stderr, "%s: %s\n%s\n", TEXT_CONSOLE_NAME, problem.text.c_str(), TEXT_CONSOLE_TRY_HELP);
        return EXIT_BAD_USAGE;
    }
    std::fprintf(stderr, "%s: %s\n%s: %s\n", TEXT_CONSOLE_NAME, problem.text.c_str(), TEXT_CONSOLE_NAME,
                 output_failure_text(problem.failure));
    return 1;
}

namespace {

// An empty error string means success: nothing is printed and 0 is returned.
int shown_error(const std::string& error) {
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", TEXT_CONSOLE_NAME, error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int console_read_sweep(const char* path, SweepDescription* out) {
    return shown_error(sweep_read_description(path, out));
}

int console_check_sweep_file(const SweepDescription& sweep) {
    InputFile in;
    // Opening the file is the whole check; the InputFile is discarded when the function returns.
    return shown_error(sweep_file_open(sweep, in, TEXT_STEP_NOT_DESCRIBED));
}

void show_progress(bool bar, int done, int total, const std::string& text) {
    if (!bar) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    // The products are taken in int64_t so that done * 30 and done * 100 cannot overflow int. For
    // done 5 of total 20, filled is 150 / 20 = 7 and the percentage is 25. Expects total above
    // zero.
    const int filled = int(int64_t(done) * BAR_WIDTH / total);
    const std::string drawn = std::string(size_t(filled), '#') + std::string(size_t(BAR_WIDTH - filled), '-');
    // "\r" returns to the line's start and "\033[K" erases what remains, so a shorter text leaves
    // no trailing characters. With no newline, the next call draws over this one.
    std::fprintf(stderr, "\r[%s] %3d%% %s\033[K", drawn.c_str(), int(int64_t(done) * 100 / total), text.c_str());
}

void clear_progress(bool bar) {
    if (bar) {
        // Erases the bar line so that later stderr output starts on a clean line; nothing is
        // written in line mode.
        std::fputs("\r\033[K", stderr);
    }
}
