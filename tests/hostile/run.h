// The console program run as a hostile user runs it: with chosen standard
// output, environment additions, and signals sent while it waits.
#ifndef VANTOR_TESTS_HOSTILE_RUN_H
#define VANTOR_TESTS_HOSTILE_RUN_H

#include <string>
#include <sys/types.h>
#include <vector>

struct Finished {
    int status;  // the exit status, or 1000 + the signal that ended it
    std::string out;
    std::string err;
};

// A running program in `dir`; standard input is /dev/null, standard error
// a pipe, standard output `out_path` (a fresh file when empty).
class Running {
public:
    Running(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& out_path = "");
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running();

    // Reads standard error until a line `line` has come: false when the
    // program closed it first.
    bool wait_for_line(const std::string& line);
    void send(int signal) const;
    // Waits for the end, killing the program after `seconds`.
    Finished finish(int seconds = 120);

private:
    pid_t child_ = -1;
    int err_ = -1;
    std::string err_text_;
    std::string out_file_;
    bool own_out_ = false;
};

Finished run_hostile(const std::string& dir, const std::vector<std::string>& args,
                     const std::string& out_path = "");

#endif
