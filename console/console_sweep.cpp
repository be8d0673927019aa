// The sweep's user interface on a terminal: the estimate on standard error,
// the outcome on standard output (errors on standard error), and a stop by
// Ctrl-C, SIGTERM, SIGHUP or SIGQUIT, or by q or Esc typed on the terminal.
#include "commands.h"
#include "sweep_job.h"
#include "sweep_json.h"
#include "texts.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int EXIT_STOPPED = 130;
constexpr int EXIT_SIGNALLED = 128;  // plus the signal
constexpr char KEY_ESC = 0x1B;
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Names a phase of the run at which it waits, once there, for a stop
// signal: the seam through which a test stops a run in the phase it
// chooses. While it is set, every phase entered is told on stderr.
constexpr char PAUSE_VARIABLE[] = "VANTOR_PAUSE_AT";
constexpr long PAUSE_POLL_NS = 1000000;

// The stop signal that came, set by the handler and copied into g_cancel
// when events are pumped.
volatile std::sig_atomic_t stop_signalled = 0;

extern "C" void on_stop_signal(int signal) {
    stop_signalled = signal;
}

// Puts stdin, when it is this process's terminal, into non-canonical no-echo
// mode with non-blocking reads for the object's lifetime.
class KeyboardMode {
public:
    KeyboardMode() {
        if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp() ||
            tcgetattr(STDIN_FILENO, &saved_) != 0) {
            return;
        }
        termios keys = saved_;
        keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    KeyboardMode(const KeyboardMode&) = delete;
    KeyboardMode& operator=(const KeyboardMode&) = delete;
    ~KeyboardMode() {
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        }
    }
    bool active() const { return active_; }

    // True when q or a lone Esc was typed; an Esc that starts the sequence
    // of a cursor key arrives together with the rest and does not count.
    bool stop_typed() const {
        char keys[64];
        const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
        if (count == 1 && keys[0] == KEY_ESC) {
            return true;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (keys[i] == 'q' || keys[i] == 'Q') {
                return true;
            }
        }
        return false;
    }

private:
    termios saved_{};
    bool active_ = false;
};

struct ConsoleUi {
    const KeyboardMode* keyboard;
    bool bar;  // stderr is a terminal: one line redrawn in place
    int exit_status;
};

ConsoleUi& ui_of(void* context) {
    return *static_cast<ConsoleUi*>(context);
}

void show_message(void* context, const char* text, SweepMessage kind) {
    ConsoleUi& ui = ui_of(context);
    switch (kind) {
    case SweepMessage::Ended:
    case SweepMessage::Stopped:
        std::printf("%s\n", text);
        std::fflush(stdout);
        ui.exit_status = kind == SweepMessage::Ended                    ? 0
                         : stop_signalled != 0 && stop_signalled != SIGINT ? EXIT_SIGNALLED + stop_signalled
                                                                           : EXIT_STOPPED;
        break;
    case SweepMessage::Error:
    case SweepMessage::Warning:
        std::fprintf(stderr, "%s: %s\n", TEXT_CONSOLE_NAME, text);
        ui.exit_status = 1;
        break;
    }
}

void show_detail(void*, const char* text) {
    std::fprintf(stderr, "%s: %s\n", TEXT_CONSOLE_NAME, text);
}

void enter_phase(void*, const char* phase) {
    const char* pause_at = std::getenv(PAUSE_VARIABLE);
    if (pause_at == nullptr) {
        return;
    }
    std::fprintf(stderr, "phase %s\n", phase);
    if (std::strcmp(pause_at, phase) != 0) {
        return;
    }
    const timespec wait = {0, PAUSE_POLL_NS};
    while (stop_signalled == 0) {
        nanosleep(&wait, nullptr);
    }
}

void* open_progress(void* context) {
    return context;
}

void refresh_progress(void* context, void*, int steps_done, int steps) {
    show_progress(ui_of(context).bar, steps_done, steps, progress_text(g_remaining_seconds));
}

void close_progress(void* context, void*) {
    clear_progress(ui_of(context).bar);
}

void pump_events(void* context) {
    ConsoleUi& ui = ui_of(context);
    if (stop_signalled || (ui.keyboard->active() && ui.keyboard->stop_typed())) {
        sweep_request_stop(context, close_progress);
    }
}

}  // namespace

int run_console_sweep(const SweepDescription& description) {
    const OutputProblem problem = sweep_check_outputs(description, description.described);
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    struct sigaction stop = {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    // Given back afterwards, so that a command that goes on after the sweep
    // stops on Ctrl-C as usual.
    struct sigaction previous[std::size(STOP_SIGNALS)] = {};
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        sigaction(STOP_SIGNALS[i], &stop, &previous[i]);
    }

    const KeyboardMode keyboard;
    ConsoleUi ui = {&keyboard, isatty(STDERR_FILENO) != 0, 1};
    SweepUiOps ops = sweep_platform_ops();
    ops.context = &ui;
    ops.show_message = show_message;
    ops.open_progress = open_progress;
    ops.refresh_progress = refresh_progress;
    ops.pump_events = pump_events;
    ops.close_progress = close_progress;
    ops.show_detail = show_detail;
    ops.enter_phase = enter_phase;
    sweep_run(&ops, description, description.described ? sweep_description_json(description) : "");
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        sigaction(STOP_SIGNALS[i], &previous[i], nullptr);
    }
    return ui.exit_status;
}
