// Stop signals in every phase of a long cued sweep, held and `each`: the
// run waits at the phase the test names (VANTOR_PAUSE_AT) until the signal
// has come, so the signal lands exactly there. The old files stay, no
// temporary is left, the run goes no further than the phase allows, and
// the exit status tells the signal.
#include "run.h"
#include "scratch.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 8,192 steps of 1,700 samples: just past the in-memory image, so the file
// is streamed to its temporary from the first step.
std::vector<std::string> cued_sweep(const char* key) {
    return {"--vary", "mod.TL=0-63", "--vary", "mod.ML=0-15", "--vary", "FB=0-7", "--samples", "1700",
            "--key",  key,           "--cues", "-o",          "s.wav"};
}

// The phases entered after `paused`, as told on stderr.
std::vector<std::string> phases_after(const std::string& err, const std::string& paused) {
    std::vector<std::string> after;
    std::istringstream lines(err);
    bool seen = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("phase ", 0) != 0) {
            continue;
        }
        if (seen) {
            after.push_back(line.substr(6));
        }
        seen = seen || line.substr(6) == paused;
    }
    return after;
}

struct Stop {
    const char* phase;
    // The phases a run stopped in this phase may still enter, in order. A
    // stop is seen at the run's next look at the user: every 0.1 s while it
    // renders, and as each phase after the rendering begins. So after
    // planning, which takes no time, the rendering, and the labels when the
    // rendering ends before its first look; after a rendering that quick,
    // the labels.
    std::vector<std::string> later_phases;
};

const Stop STOPS[] = {
    {"planning", {"rendering", "labels"}},
    {"rendering", {"labels"}},
    {"labels", {}},
    {"writing", {}},
    {"replacing", {}},
};

const struct {
    int signal;
    int status;
} SIGNALS[] = {{SIGINT, 130}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}};

void expect_stopped(const std::vector<std::string>& sweep, const Stop& stop, int signal, int status) {
    SCOPED_TRACE(std::string(stop.phase) + ", signal " + std::to_string(signal));
    ScratchDir dir;
    write_file(dir.file("s.wav"), "old sweep");
    write_file(dir.file("s.json"), "old description");
    Running run(dir.path(), sweep, {std::string("VANTOR_PAUSE_AT=") + stop.phase});
    ASSERT_TRUE(run.wait_for_line(std::string("phase ") + stop.phase));
    run.send(signal);
    const Finished finished = run.finish();

    EXPECT_EQ(finished.status, status) << finished.err;
    EXPECT_EQ(finished.out, std::string(TEXT_STOPPED) + "\n");
    const std::vector<std::string> entered = phases_after(finished.err, stop.phase);
    EXPECT_LE(entered.size(), stop.later_phases.size()) << finished.err;
    EXPECT_TRUE(std::equal(entered.begin(), entered.begin() + std::min(entered.size(), stop.later_phases.size()),
                           stop.later_phases.begin()))
        << finished.err;
    EXPECT_EQ(read_file(dir.file("s.wav")), "old sweep");
    EXPECT_EQ(read_file(dir.file("s.json")), "old description");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"s.json", "s.wav"}));
}

TEST(StopSignals, EveryPhaseOfAHeldCuedSweepStops) {
    for (const Stop& stop : STOPS) {
        for (const auto& s : SIGNALS) {
            expect_stopped(cued_sweep("held"), stop, s.signal, s.status);
        }
    }
}

TEST(StopSignals, EveryPhaseOfAnEachCuedSweepStops) {
    for (const Stop& stop : STOPS) {
        for (const auto& s : SIGNALS) {
            expect_stopped(cued_sweep("each"), stop, s.signal, s.status);
        }
    }
}

TEST(StopSignals, SigquitStopsToo) {
    expect_stopped(cued_sweep("held"), STOPS[1], SIGQUIT, 128 + SIGQUIT);
}

// Commands without a stop of their own, stopped once a temporary is
// written and closed (VANTOR_PAUSE_AT=closed): they end with 128 + the
// signal, the old files kept, no temporary left.
TEST(StopSignals, EveryCommandThatWritesLeavesNothingBehind) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> outputs;
    } commands[] = {
        {{"voice", "20", "21", "00", "08", "F0", "F0", "00", "0F", "--wav", "v.wav", "--vgm", "v.vgm"},
         {"v.wav", "v.vgm"}},
        {{"atlas", "--sweep", "s.wav"}, {"s_atlas.html", "s_atlas.png"}},
        {{"lab"}, {"ym2413_lab.html"}},
    };
    for (const auto& command : commands) {
        for (const auto& s : SIGNALS) {
            SCOPED_TRACE(command.args[0] + ", signal " + std::to_string(s.signal));
            ScratchDir dir;
            ASSERT_EQ(run_hostile(dir.path(), {"--vary", "mod.ML=0-3", "--samples", "100", "-o", "s.wav"}).status, 0);
            for (const std::string& output : command.outputs) {
                write_file(dir.file(output), "old " + output);
            }
            const std::vector<std::string> before = dir.entries();
            Running run(dir.path(), command.args, {"VANTOR_PAUSE_AT=closed"});
            ASSERT_TRUE(run.wait_for_line("phase closed"));
            run.send(s.signal);
            const Finished finished = run.finish();

            EXPECT_EQ(finished.status, 128 + s.signal) << finished.err;
            for (const std::string& output : command.outputs) {
                EXPECT_EQ(read_file(dir.file(output)), "old " + output);
            }
            EXPECT_EQ(dir.entries(), before);
        }
    }
}

}  // namespace
