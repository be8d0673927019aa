/*
 * Runs the console program as a child in a given directory, with standard input from /dev/null,
 * standard output sent to a file and standard error through a pipe read by the test. A Running
 * starts the child; wait_for_line and send may come in between; finish gathers stderr until the
 * pipe closes or a time limit passes, then reaps the child. The destructor kills and reaps a child
 * finish did not, and deletes an output file it made itself.
 */
#include "run.h"

#include "scratch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

Running::Running(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& out_path) {
    char out_template[] = "/tmp/vantor-out-XXXXXX";
    // Without a path a fresh temporary file is made and owned: finish returns its content and the
    // destructor deletes it, while a caller's path is never read back.
    if (out_path.empty()) {
        const int fd = mkstemp(out_template);
        close(fd);
        out_file_ = out_template;
        own_out_ = true;
    } else {
        out_file_ = out_path;
    }
    int pipe_ends[2];
    // O_CLOEXEC keeps the read end out of the child; the dup2 onto descriptor 2 gives the child a
    // copy without that flag.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // No O_CREAT or O_TRUNC: the output must already exist and is written from its start.
    posix_spawn_file_actions_addopen(&actions, 1, out_file_.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv{const_cast<char*>(VANTOR_CONSOLE_PROGRAM)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = env;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(&variable[0]);
    }
    envp.push_back(nullptr);
    if (posix_spawn(&child_, VANTOR_CONSOLE_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0) {
        child_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that reads see end of file once the child closes stderr.
    close(pipe_ends[1]);
    err_ = pipe_ends[0];
}

Running::~Running() {
    if (child_ != -1) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (err_ != -1) {
        close(err_);
    }
    if (own_out_) {
        unlink(out_file_.c_str());
    }
}

bool Running::wait_for_line(const std::string& line) {
    size_t searched = 0;
    for (;;) {
        const size_t found = err_text_.find(line + "\n", searched);
        if (found != std::string::npos && (found == 0 || err_text_[found - 1] == '\n')) {
            return true;
        }
        char buffer[4096];
        const ssize_t count = read(err_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        err_text_.append(buffer, size_t(count));
    }
}

void Running::send(int signal) const {
    kill(child_, signal);
}

Finished Running::finish(int seconds) {
    const int limit_ms = seconds * 1000;
    int waited_ms = 0;
    for (;;) {
        pollfd readable = {err_, POLLIN, 0};
        const int ready = poll(&readable, 1, 100);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t count = read(err_, buffer, sizeof buffer);
            if (count > 0) {
                err_text_.append(buffer, size_t(count));
                continue;
            }
            break;  // closed: the program is ending
        }
        waited_ms += 100;
        if (waited_ms >= limit_ms) {
            kill(child_, SIGKILL);
            break;
        }
    }
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    // A child ended by a signal reports 1000 plus its number, so a timeout's SIGKILL gives 1009.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status),
            own_out_ ? read_file(out_file_) : "", err_text_};
}

Finished run_hostile(const std::string& dir, const std::vector<std::string>& args, const std::string& out_path) {
    Running running(dir, args, {}, out_path);
    return running.finish();
}
