/*
 * Spawns the console program with input from /dev/null and output and errors sent to two files in
 * a separate scratch directory, waits for it, and reads both files back. The program runs in
 * `dir`, while its captured output stays outside it.
 */
#include "console_run.h"

#include "scratch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

ConsoleRun run_console(const std::string& dir, const std::vector<std::string>& args) {
    ScratchDir outputs;
    const std::string out_path = outputs.file("out");
    const std::string err_path = outputs.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0644);
    // File actions run in the order added, so the output files are opened before the child changes
    // to `dir`.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv{const_cast<char*>(VANTOR_CONSOLE_PROGRAM)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawn(&child, VANTOR_CONSOLE_PROGRAM, &actions, nullptr, argv.data(),
                                 environ) == 0 &&
                     waitpid(child, &status, 0) == child;
    posix_spawn_file_actions_destroy(&actions);
    // The status is -1 when spawning or waiting failed or the child did not exit normally, for
    // example when it was ended by a signal.
    return {ran && WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path),
            read_file(err_path)};
}
