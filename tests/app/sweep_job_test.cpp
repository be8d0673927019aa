#include "scratch.h"
#include "sweep_job.h"
#include "sweep_support.h"
#include "texts.h"
#include "sweep_image.h"
#include "ym2413.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- The register program, the sample gain and the estimate ----

TEST(SweepStepProgram, WritesTheElevenRegistersInOrder) {
    struct Case {
        int j;
        uint8_t multiple_reg, level_reg, feedback_reg;  // data of 0x00, 0x02, 0x03
    };
    const Case cases[] = {
        {0, 0x20, 0x00, 0x00},
        {8191, 0x2F, 0x3F, 0x07},  // multiple 15, total level 63, feedback 7
        {8192, 0x20, 0x00, 0x08},  // all of them 0, half-wave 1
        {16383, 0x2F, 0x3F, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.j);
        RegisterWrite program[SWEEP_WRITES_PER_STEP];
        sweep_describe_program(sweep_default_description(), uint64_t(c.j), program);
        const RegisterWrite expected[SWEEP_WRITES_PER_STEP] = {
            {0x00, c.multiple_reg}, {0x01, 0x21}, {0x02, c.level_reg}, {0x03, c.feedback_reg},
            {0x04, 0xF0}, {0x05, 0xF0}, {0x06, 0x00}, {0x07, 0x0F},
            {0x10, 0x15}, {0x20, 0x19}, {0x30, 0x00}};
        for (int i = 0; i < SWEEP_WRITES_PER_STEP; ++i) {
            EXPECT_EQ(program[i].address, expected[i].address) << "write " << i;
            EXPECT_EQ(program[i].data, expected[i].data) << "write " << i;
        }
    }
}

// Every step carries a different setting: j = ML + 16 TL + 1024 FB + 8192 WS.
TEST(SweepStepProgram, EveryStepEncodesItsOwnSetting) {
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        RegisterWrite program[SWEEP_WRITES_PER_STEP];
        sweep_describe_program(sweep_default_description(), uint64_t(j), program);
        const int multiple = program[0].data & 15;
        const int total_level = program[2].data & 63;
        const int feedback = program[3].data & 7;
        const int half_wave = (program[3].data >> 3) & 1;
        ASSERT_EQ(multiple + 16 * total_level + 1024 * feedback + 8192 * half_wave, j);
        ASSERT_EQ(program[2].data >> 6, 0) << "key-scale level stays 0, step " << j;
        ASSERT_EQ(program[3].data >> 4, 0) << "carrier bits stay 0, step " << j;
    }
}

TEST(SweepScaleSample, MultipliesByFourAndClampsTo16Bits) {
    const std::pair<int16_t, int16_t> cases[] = {
        {0, 0},           {1, 4},           {-1, -4},         {8191, 32764},
        {8192, 32767},    {32767, 32767},   {-8192, -32768},  {-8193, -32768},
        {-32768, -32768}, {-8191, -32764},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_scale_sample(c.first), c.second) << "chip sample " << c.first;
    }
}

TEST(SweepEstimate, CountsTheStepJustFinishedAndRoundsUp) {
    const struct {
        int j;
        double step_microseconds;
        double seconds;
    } cases[] = {
        {SWEEP_STEPS - 1000, 1500.0, 2.499999},
        {SWEEP_STEPS - 1000, 0.0, 0.999999},
        {SWEEP_STEPS - 1, 1.0, 1.000000},
        {0, 1000.0, 17.383999},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(sweep_estimate_seconds(c.j, c.step_microseconds), c.seconds)
            << "step " << c.j << " at " << c.step_microseconds << " us";
    }
}

TEST(ProgressText, ShowsWholeSecondsTruncated) {
    const std::pair<double, const char*> cases[] = {
        {2.499999, "残り時間約2秒"},
        {0.999999, "残り時間約0秒"},
        {61.7, "残り時間約61秒"},
        {17.383999, "残り時間約17秒"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progress_text(c.first), c.second);
    }
}

// ---- The run, driven through a fake user interface ----

// The counter runs at 1 MHz and moves on by step_microseconds at every read,
// so each step measures exactly that; the clock moves on by one millisecond
// at every read. A run is therefore the same however fast the chip renders.
struct FakeUi {
    std::vector<std::pair<std::string, SweepMessage>> messages;
    bool has_counter = true;
    bool opens_view = true;
    int64_t counter_now = 0;
    int64_t step_microseconds = 1500;
    int counter_reads = 0;
    long clock_now = 0;
    int opened = 0;
    int closed = 0;
    std::vector<int> refreshed_steps;
    std::vector<double> refreshed_estimates;
    int pumps = 0;
    // What the user does while events are pumped; gets the pump's number, from 1.
    std::function<void(int)> at_pump;
    int view = 0;  // its address is the view's handle

    int steps_rendered() const { return counter_reads / 2; }

    // What every front end does for a stop.
    void request_stop();
};

FakeUi& fake(void* context) {
    return *static_cast<FakeUi*>(context);
}

void close_view(void* c, void* view) {
    EXPECT_EQ(view, &fake(c).view);
    ++fake(c).closed;
}

void FakeUi::request_stop() {
    sweep_request_stop(this, close_view);
}

int chips_created;
bool chip_creation_fails;

Ym2413Chip* create_chip(uint32_t master_clock, uint32_t sample_rate) {
    EXPECT_EQ(master_clock, 3579545u);
    EXPECT_EQ(sample_rate, 49716u);
    if (chip_creation_fails) {
        return nullptr;
    }
    ++chips_created;
    return chip_create(master_clock, sample_rate);
}

SweepUiOps ops_for(FakeUi& ui) {
    SweepUiOps ops;
    ops.context = &ui;
    ops.show_message = [](void* c, const char* text, SweepMessage kind) {
        fake(c).messages.emplace_back(text, kind);
    };
    ops.open_progress = [](void* c) -> void* {
        ++fake(c).opened;
        return fake(c).opens_view ? &fake(c).view : nullptr;
    };
    ops.refresh_progress = [](void* c, void* view, int steps_done, int steps) {
        EXPECT_EQ(steps, SWEEP_STEPS);
        EXPECT_EQ(view, &fake(c).view);
        fake(c).refreshed_steps.push_back(steps_done);
        fake(c).refreshed_estimates.push_back(g_remaining_seconds);
    };
    ops.pump_events = [](void* c) {
        FakeUi& ui = fake(c);
        ++ui.pumps;
        if (ui.at_pump) {
            ui.at_pump(ui.pumps);
        }
    };
    ops.close_progress = close_view;
    ops.counter_frequency = [](void* c, int64_t* frequency) {
        *frequency = 1000000;
        return fake(c).has_counter;
    };
    ops.counter = [](void* c) {
        ++fake(c).counter_reads;
        return fake(c).counter_now += fake(c).step_microseconds;
    };
    ops.clock_ms = [](void* c) { return ++fake(c).clock_now; };
    ops.create_chip = create_chip;
    return ops;
}

using Messages = std::vector<std::pair<std::string, SweepMessage>>;

constexpr int NEVER = 0;

class ToneSweepRun : public ::testing::Test {
protected:
    void SetUp() override {
        g_busy = 0;
        g_cancel = 0;
        g_progress_wnd = nullptr;
        g_remaining_seconds = 0;
        chips_created = 0;
        chip_creation_fails = false;
    }

    // Runs the job; the user asks for a stop during pump number stop_at.
    void run(FakeUi& ui, int stop_at) {
        if (stop_at != NEVER) {
            ui.at_pump = [&ui, stop_at](int pump) {
                if (pump == stop_at) {
                    ui.request_stop();
                }
            };
        }
        const SweepUiOps ops = ops_for(ui);
        tone_sweep_run(&ops);
    }

    // The run ended: no flag left set, no view left open.
    void expect_idle(const FakeUi& ui) {
        EXPECT_EQ(g_busy, 0);
        EXPECT_EQ(g_progress_wnd, nullptr);
        EXPECT_EQ(ui.closed, ui.opened);
        EXPECT_EQ(g_tracked_blocks.count, 0);
    }

    ScratchDir dir;
    WorkingDirectory inside{dir.path()};
};

// With the clock one millisecond on at every read, the run's first reading
// is 1 and step j reads j + 2: the first tick is step 100, the first reading
// above 101. Each tick reads once more, so later ticks come every 101 steps.
TEST_F(ToneSweepRun, TicksOnlyWhenTheClockHasMovedOnByMoreThan100Ms) {
    FakeUi ui;
    run(ui, 3);

    EXPECT_EQ(ui.refreshed_steps, (std::vector<int>{101, 202, 303}));
    ASSERT_EQ(ui.refreshed_estimates.size(), 3u);
    EXPECT_EQ(ui.refreshed_estimates[0], sweep_estimate_seconds(100, 1500.0));
    EXPECT_EQ(ui.refreshed_estimates[2], sweep_estimate_seconds(302, 1500.0));
    // The stop asked for at the third tick is seen at the fourth.
    EXPECT_EQ(ui.steps_rendered(), 404);
    EXPECT_EQ(ui.pumps, 3);
    EXPECT_EQ(ui.messages, (Messages{{TEXT_STOPPED, SweepMessage::Stopped}}));
    expect_idle(ui);
}

// The estimate follows the pace of the last three seconds: ten times
// faster after the second tick, and once those three seconds (about 30
// ticks) lie wholly after the change, the slow start no longer counts.
TEST_F(ToneSweepRun, TheEstimateFollowsThePaceOfTheLastSeconds) {
    FakeUi ui;
    ui.step_microseconds = 15000;
    ui.at_pump = [&ui](int pump) {
        if (pump == 2) {
            ui.step_microseconds = 1500;
        }
        if (pump == 40) {
            ui.request_stop();
        }
    };
    const SweepUiOps ops = ops_for(ui);
    tone_sweep_run(&ops);

    ASSERT_EQ(ui.refreshed_estimates.size(), 40u);
    EXPECT_EQ(ui.refreshed_estimates.front(), sweep_estimate_seconds(ui.refreshed_steps.front() - 1, 15000.0));
    EXPECT_EQ(ui.refreshed_estimates.back(), sweep_estimate_seconds(ui.refreshed_steps.back() - 1, 1500.0));
    expect_idle(ui);
}

TEST_F(ToneSweepRun, AStopWritesNoFileAndTheNextRunStartsAfresh) {
    write_file(SWEEP_FILE_NAME, "earlier file");
    FakeUi first;
    run(first, 1);
    const std::vector<uint8_t> step0(WavImage + WAV_HEADER_BYTES,
                                     WavImage + WAV_HEADER_BYTES + 2 * SWEEP_SAMPLES_PER_STEP);

    EXPECT_EQ(first.messages, (Messages{{TEXT_STOPPED, SweepMessage::Stopped}}));
    EXPECT_EQ(read_file(SWEEP_FILE_NAME), "earlier file");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{SWEEP_FILE_NAME});
    expect_idle(first);

    std::memset(WavImage, 0, WAV_HEADER_BYTES + step0.size());
    FakeUi second;
    run(second, 1);

    EXPECT_EQ(chips_created, 2);
    EXPECT_EQ(second.refreshed_steps, first.refreshed_steps);
    EXPECT_EQ(second.steps_rendered(), first.steps_rendered());
    EXPECT_EQ(std::vector<uint8_t>(WavImage + WAV_HEADER_BYTES,
                                   WavImage + WAV_HEADER_BYTES + step0.size()),
              step0)
        << "the second run renders step 0 again, on a fresh chip";
    EXPECT_EQ(std::memcmp(WavImage, "RIFF", 4), 0);
    EXPECT_EQ(second.messages, (Messages{{TEXT_STOPPED, SweepMessage::Stopped}}));
    EXPECT_EQ(read_file(SWEEP_FILE_NAME), "earlier file");
}

// An `each` sweep stops as the held one does: its worker stops at the next
// step, the view is closed once, nothing is written. Every clock reading
// here is a second on, so that the first look at the user comes at once.
TEST_F(ToneSweepRun, AnEachSweepStopsItsWorkersAtTheNextStep) {
    const SweepDescription d = sweep_from_options(
        {"--vary", "mod.AR=0-15", "--vary", "mod.TL=0-63", "--vary", "mod.ML=0-15", "--key", "each"});
    FakeUi ui;
    ui.at_pump = [&ui](int pump) {
        if (pump == 1) {
            ui.request_stop();
        }
    };
    SweepUiOps ops = ops_for(ui);
    ops.clock_ms = [](void* c) { return fake(c).clock_now += 1000; };
    ops.workers = 1;
    sweep_run(&ops, d, "");

    EXPECT_EQ(ui.messages, (Messages{{TEXT_STOPPED, SweepMessage::Stopped}}));
    EXPECT_EQ(ui.pumps, 1);
    EXPECT_EQ(ui.opened, 1);
    expect_idle(ui);
    // The stop comes about 10 ms into the first batch of 2,533 steps (4 MiB),
    // which takes the worker about 100 ms.
    EXPECT_GT(chips_created, 0);
    EXPECT_LT(chips_created, 2000);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// A stop asked for while the labels are written, after the look at the
// user that starts them, ends the run there: nothing is written after.
TEST_F(ToneSweepRun, ACuedSweepStopsWhileWritingItsLabels) {
    SweepDescription d = sweep_default_description();
    d.cues = true;
    FakeUi ui;
    static std::vector<std::string> phases;
    phases.clear();
    int labels_pumps = 0;
    ui.at_pump = [&ui, &labels_pumps](int) {
        if (phases.back() == "labels" && ++labels_pumps == 2) {
            ui.request_stop();
        }
    };
    SweepUiOps ops = ops_for(ui);
    ops.enter_phase = [](void*, const char* phase) { phases.push_back(phase); };
    sweep_run(&ops, d, "");

    EXPECT_EQ(ui.messages, (Messages{{TEXT_STOPPED, SweepMessage::Stopped}}));
    EXPECT_EQ(phases, (std::vector<std::string>{"planning", "rendering", "labels"}));
    expect_idle(ui);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST_F(ToneSweepRun, ASecondStartDuringARunChangesNothing) {
    FakeUi ui;
    const SweepUiOps ops = ops_for(ui);
    ui.at_pump = [&](int pump) {
        if (pump == 1) {
            tone_sweep_run(&ops);
            EXPECT_EQ(g_busy, 1);
            EXPECT_NE(g_progress_wnd, nullptr);
        } else {
            ui.request_stop();
        }
    };
    tone_sweep_run(&ops);

    EXPECT_EQ(chips_created, 1);
    EXPECT_EQ(ui.opened, 1);
    EXPECT_EQ(ui.refreshed_steps, (std::vector<int>{101, 202}));
    EXPECT_EQ(ui.messages, (Messages{{TEXT_STOPPED, SweepMessage::Stopped}}));
    expect_idle(ui);
}

TEST_F(ToneSweepRun, RunsOnWithoutAProgressView) {
    FakeUi ui;
    ui.opens_view = false;
    run(ui, 2);

    EXPECT_EQ(ui.refreshed_steps, std::vector<int>{});
    EXPECT_EQ(ui.pumps, 2);
    EXPECT_EQ(ui.closed, 0);
    EXPECT_EQ(ui.messages, (Messages{{TEXT_STOPPED, SweepMessage::Stopped}}));
    EXPECT_EQ(g_busy, 0);
}

// Runs that end before their first step: nothing opened, nothing left set.
TEST_F(ToneSweepRun, WithoutCounterOrChipOnlyTheMessageIsShown) {
    struct Case {
        bool has_counter;
        bool chip_fails;
        const char* text;
        SweepMessage kind;
        bool header_written;
    } const cases[] = {
        {false, false, TEXT_NO_COUNTER, SweepMessage::Warning, false},
        {true, true, TEXT_NO_MEMORY, SweepMessage::Error, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::memset(WavImage, 0, WAV_HEADER_BYTES);
        g_cancel = 1;
        chip_creation_fails = c.chip_fails;
        FakeUi ui;
        ui.has_counter = c.has_counter;
        run(ui, NEVER);

        EXPECT_EQ(ui.messages, (Messages{{c.text, c.kind}}));
        EXPECT_EQ(ui.opened, 0);
        EXPECT_EQ(ui.counter_reads, 0);
        EXPECT_EQ(chips_created, 0);
        EXPECT_EQ(g_busy, 0);
        EXPECT_EQ(g_cancel, 1);
        EXPECT_EQ(WavImage[0] == 'R', c.header_written);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
}

// The two whole runs below render all 16,384 steps.
TEST_F(ToneSweepRun, ACompletedRunReplacesTheFileWithTheWholeImage) {
    write_file(SWEEP_FILE_NAME, std::string(WAV_IMAGE_BYTES + 100, 'x'));
    FakeUi ui;
    run(ui, NEVER);

    EXPECT_EQ(ui.messages, (Messages{{TEXT_ENDED, SweepMessage::Ended}}));
    EXPECT_EQ(ui.steps_rendered(), SWEEP_STEPS);
    EXPECT_EQ(ui.opened, 1);
    expect_idle(ui);
    ASSERT_EQ(dir.entries(), std::vector<std::string>{SWEEP_FILE_NAME});
    const std::string file = read_file(SWEEP_FILE_NAME);
    ASSERT_EQ(file.size(), 27131948u);
    uint8_t header[WAV_HEADER_BYTES];
    WavHeader::store(header);
    EXPECT_EQ(std::memcmp(file.data(), header, WAV_HEADER_BYTES), 0);
    EXPECT_EQ(std::memcmp(file.data(), WavImage, WAV_IMAGE_BYTES), 0);
}

TEST_F(ToneSweepRun, AFileThatCannotBeCreatedIsReportedAndTheRunEndsCleanly) {
    dir.make_unwritable();
    FakeUi ui;
    run(ui, NEVER);

    EXPECT_EQ(ui.messages, (Messages{{TEXT_CANNOT_CREATE, SweepMessage::Error}}));
    EXPECT_EQ(ui.opened, 1);
    expect_idle(ui);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
