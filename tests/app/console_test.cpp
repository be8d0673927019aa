// The console program, run as a user would run it.
#include "scratch.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char PROGRAM[] = VANTOR_CONSOLE_PROGRAM;
constexpr char FILE_NAME[] = "ym2413_tone.wav";
constexpr size_t FILE_BYTES = 27131948;

[[noreturn]] void exec_program(const std::string& dir, const std::vector<std::string>& args) {
    if (chdir(dir.c_str()) != 0) {
        _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(PROGRAM)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(PROGRAM, argv.data());
    _exit(127);
}

// In a child: no input, stdout to the file out_path, stderr to err.
void redirect(const std::string& out_path, int err) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
}

int exit_status_of(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Reads until end of file, or until `wanted` has appeared when it is given.
std::string read_from(int fd, const char* wanted = nullptr) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return text;
        }
        text.append(buffer, size_t(count));
        if (wanted != nullptr && text.find(wanted) != std::string::npos) {
            return text;
        }
    }
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the program in dir with no input; stdout and stderr go to files
// outside dir.
Outcome run_program(const std::string& dir, const std::vector<std::string>& args) {
    ScratchDir outputs;
    const std::string out_path = outputs.file("out");
    const std::string err_path = outputs.file("err");
    const pid_t child = fork();
    if (child == 0) {
        redirect(out_path, open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        exec_program(dir, args);
    }
    const int status = exit_status_of(child);
    return {status, read_file(out_path), read_file(err_path)};
}

TEST(ConsoleProgram, AnswersHelpAndVersionAndRefusesWhatItDoesNotKnow) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out_has;
        std::string err_has;
    } const cases[] = {
        {{"--help"}, 0, "Usage: ym2413-vantor", ""},
        {{"-h"}, 0, "--help | --version", ""},
        {{"--version"}, 0, "ym2413-vantor 1.", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'"},
        {{"bogus"}, 2, "", "unknown command 'bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ScratchDir dir;
        const Outcome outcome = run_program(dir.path(), c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.out.find(c.out_has), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.err.find(c.err_has), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.empty(), c.err_has.empty()) << outcome.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
}

// Without a terminal the estimate comes as plain lines on stderr.
TEST(ConsoleProgram, WritesTheFileInTheCurrentDirectory) {
    ScratchDir dir;
    const Outcome outcome = run_program(dir.path(), {});

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, std::string(TEXT_ENDED) + "\n");
    ASSERT_EQ(dir.entries(), std::vector<std::string>{FILE_NAME});
    EXPECT_EQ(read_file(dir.file(FILE_NAME)).size(), FILE_BYTES);
    size_t line_start = 0;
    while (line_start < outcome.err.size()) {
        const size_t line_end = outcome.err.find('\n', line_start);
        ASSERT_NE(line_end, std::string::npos);
        const std::string line = outcome.err.substr(line_start, line_end - line_start);
        EXPECT_EQ(line.rfind(TEXT_REMAINING_BEFORE, 0), 0u) << line;
        line_start = line_end + 1;
    }
}

TEST(ConsoleProgram, ReportsAFileThatCannotBeCreatedOnStderr) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file(FILE_NAME).c_str(), 0755), 0);
    const Outcome outcome = run_program(dir.path(), {});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(std::string("ym2413-vantor: ") + TEXT_CANNOT_CREATE + "\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{FILE_NAME});
}

// Ctrl-C stops the run at a later tick; an existing file stays as it was.
TEST(ConsoleProgram, InterruptStopsTheRun) {
    ScratchDir dir;
    write_file(dir.file(FILE_NAME), "earlier");
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    ScratchDir outputs;
    const std::string out_path = outputs.file("out");
    const pid_t child = fork();
    if (child == 0) {
        redirect(out_path, err_pipe[1]);
        close(err_pipe[0]);
        exec_program(dir.path(), {});
    }
    close(err_pipe[1]);
    const std::string shown = read_from(err_pipe[0], TEXT_REMAINING_AFTER);
    const bool ticked = shown.find(TEXT_REMAINING_AFTER) != std::string::npos;
    if (ticked) {
        kill(child, SIGINT);
    }
    read_from(err_pipe[0]);
    close(err_pipe[0]);
    const int status = exit_status_of(child);
    if (!ticked) {
        GTEST_SKIP() << "the sweep ended before its first progress tick";
    }

    EXPECT_EQ(status, 130);
    EXPECT_EQ(read_file(out_path), std::string(TEXT_STOPPED) + "\n");
    EXPECT_EQ(read_file(dir.file(FILE_NAME)), "earlier");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{FILE_NAME});
}

// On a terminal: the bar is redrawn in place, q stops the run, and the
// terminal's modes are given back.
TEST(ConsoleProgram, QOnTheTerminalStopsTheRunAndRestoresTheTerminal) {
    ScratchDir dir;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_NE(child, -1);
    if (child == 0) {
        exec_program(dir.path(), {});
    }
    std::string screen = read_from(terminal, TEXT_REMAINING_AFTER);
    const bool ticked = screen.find(TEXT_REMAINING_AFTER) != std::string::npos;
    if (ticked) {
        ASSERT_EQ(write(terminal, "q", 1), 1);
    }
    screen += read_from(terminal);  // ends when the program has closed the terminal
    termios after = {};
    const bool modes_read = tcgetattr(terminal, &after) == 0;
    const int status = exit_status_of(child);
    close(terminal);
    if (!ticked) {
        GTEST_SKIP() << "the sweep ended before its first progress tick";
    }

    EXPECT_EQ(status, 130) << screen;
    EXPECT_NE(screen.find(std::string("\r[")), std::string::npos) << screen;
    EXPECT_NE(screen.find("%"), std::string::npos) << screen;
    EXPECT_NE(screen.find(std::string(TEXT_STOPPED) + "\r\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find('q'), std::string::npos) << "the key was echoed";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    ASSERT_TRUE(modes_read);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
}

}  // namespace
