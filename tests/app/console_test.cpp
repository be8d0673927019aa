// The console program, run as a user would run it.
#include "scratch.h"
#include "texts.h"

#include <gtest/gtest.h>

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

// Runs a child in short slices between pauses longer than a UI tick, so
// that each slice starts with a tick however fast the sweep renders.
class PacedChild {
public:
    // output: the read end of what the child shows, made non-blocking here.
    PacedChild(pid_t pid, int output) : pid_(pid), output_(output) {
        fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
    }

    // One pause and one slice; false once the child has ended.
    bool pace() {
        kill(pid_, SIGSTOP);
        int status = 0;
        waitpid(pid_, &status, WUNTRACED);
        if (!WIFSTOPPED(status)) {
            return finish(status);
        }
        usleep(150000);
        kill(pid_, SIGCONT);
        usleep(3000);
        drain();
        return waitpid(pid_, &status, WNOHANG) == pid_ ? finish(status) : true;
    }

    // Paces the child until it shows `text` (true) or ends (false).
    bool pace_until_shown(const char* text) {
        while (shown_.find(text) == std::string::npos) {
            if (!pace()) {
                return false;
            }
        }
        return true;
    }

    int wait_for_end() {
        while (pace()) {
        }
        return status_;
    }

    const std::string& shown() const { return shown_; }

private:
    bool finish(int status) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        drain();
        return false;
    }

    void drain() {
        char buffer[4096];
        ssize_t count;
        while ((count = read(output_, buffer, sizeof buffer)) > 0) {
            shown_.append(buffer, size_t(count));
        }
    }

    pid_t pid_;
    int output_;
    std::string shown_;
    int status_ = -1;
};

// Ctrl-C stops the run; an existing file stays as it was.
TEST(ConsoleProgram, InterruptStopsTheRun) {
    ScratchDir dir;
    write_file(dir.file(FILE_NAME), "earlier");
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    ScratchDir outputs;
    const std::string out_path = outputs.file("out");
    const pid_t pid = fork();
    if (pid == 0) {
        redirect(out_path, err_pipe[1]);
        close(err_pipe[0]);
        exec_program(dir.path(), {});
    }
    close(err_pipe[1]);
    PacedChild child(pid, err_pipe[0]);

    ASSERT_TRUE(child.pace_until_shown(TEXT_REMAINING_AFTER)) << child.shown();
    kill(pid, SIGINT);
    EXPECT_EQ(child.wait_for_end(), 130);
    close(err_pipe[0]);

    EXPECT_EQ(read_file(out_path), std::string(TEXT_STOPPED) + "\n");
    EXPECT_EQ(read_file(dir.file(FILE_NAME)), "earlier");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{FILE_NAME});
}

// On a terminal: the bar is redrawn in place, q stops the run without being
// echoed, and the terminal's modes are given back.
TEST(ConsoleProgram, QOnTheTerminalStopsTheRunAndRestoresTheTerminal) {
    ScratchDir dir;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        exec_program(dir.path(), {});
    }
    PacedChild child(pid, terminal);

    ASSERT_TRUE(child.pace_until_shown(TEXT_REMAINING_AFTER)) << child.shown();
    ASSERT_EQ(write(terminal, "q", 1), 1);
    EXPECT_EQ(child.wait_for_end(), 130);
    termios modes = {};
    const bool modes_read = tcgetattr(terminal, &modes) == 0;
    close(terminal);

    const std::string& screen = child.shown();
    EXPECT_NE(screen.find("\r["), std::string::npos) << screen;
    EXPECT_NE(screen.find("%"), std::string::npos) << screen;
    EXPECT_NE(screen.find(std::string(TEXT_STOPPED) + "\r\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find('q'), std::string::npos) << "the key was echoed";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    ASSERT_TRUE(modes_read);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
}

}  // namespace
