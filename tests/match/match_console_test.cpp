// ym2413-vantor match, run as a user runs it.
#include "console_run.h"
#include "match_answer.h"
#include "scratch.h"
#include "texts.h"
#include "voice_formats.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Samples the target is held before key-off, 49,716, which the answer reports back as about one
// second; RELEASE below is half of it, so every target and re-render spans 74,574 samples.
constexpr uint32_t HOLD = 49716;
constexpr uint32_t RELEASE = 24858;

struct Voice {
    const char* name;
    uint8_t bytes[VOICE_BYTES];
    ChipNote note;
    uint8_t volume;
};

// Renders the voice with the second render_note argument at 0 and writes it as a WAV, so each
// target has the same hold and release that render_top re-renders with.
void write_note(const std::string& path, const Voice& v) {
    write_file(path, note_wav(render_note(v.bytes, 0, v.volume, v.note, HOLD, RELEASE)));
}

// Parsed as ordered_json so the answer's keys keep their written order, which the key-order checks
// below depend on.
nlohmann::ordered_json read_json(const std::string& path) {
    return nlohmann::ordered_json::parse(read_file(path));
}

// The first candidate of an answer, rendered on the target's timing.
std::vector<int16_t> render_top(const nlohmann::ordered_json& answer) {
    return render_candidate(answer, 0, HOLD + RELEASE);
}

TEST(MatchCommand, RecoversContrivedNotesExactly) {
    static const Voice voices[] = {
        {"held organ", {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x0F}, {343, 4}, 0},
        {"percussive, half-wave carrier", {0xA4, 0x03, 0x58, 0x91, 0xDB, 0xE3, 0xD8, 0x83}, {410, 2}, 0},
        {"percussive with vibrato", {0x01, 0x41, 0x10, 0x00, 0xF5, 0xF5, 0x00, 0x05}, {290, 4}, 1},
    };
    for (const Voice& v : voices) {
        SCOPED_TRACE(v.name);
        ScratchDir dir;
        write_note(dir.file("note.wav"), v);
        // The answer goes beside the target as note_match.json, the target's stem plus
        // _match.json.
        const ConsoleRun run = run_console(dir.path(), {"match", "note.wav", "--renders", "150000"});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::ordered_json answer = read_json(dir.file("note_match.json"));
        // Exact means sample for sample: the top candidate re-rendered must equal the target's own
        // render, not merely lie near it.
        EXPECT_EQ(render_top(answer), render_note(v.bytes, 0, v.volume, v.note, HOLD, RELEASE));
        EXPECT_NE(run.out.find(TEXT_MATCH_EXACT), std::string::npos) << run.out;
    }
}

// The answer's shape, and the listening file: the target, then each
// candidate, one cue at the start of each part.
TEST(MatchCommand, WritesTheAnswerAndTheListeningFile) {
    ScratchDir dir;
    const Voice v = {"piano", {0x31, 0x11, 0x0E, 0x03, 0xD9, 0xB2, 0x11, 0xF4}, {290, 4}, 3};
    write_note(dir.file("t.wav"), v);
    const ConsoleRun run =
        run_console(dir.path(), {"match", "t.wav", "--renders", "1", "--top", "3", "-o", "out/a.json"});
    // The -o directory is missing, so the run fails with status 1, a failure to write; bad use
    // below gives status 2 instead.
    ASSERT_EQ(run.status, 1) << "the directory out/ does not exist yet";
    // The listening file may not replace the target.
    const ConsoleRun same = run_console(dir.path(), {"match", "t.wav", "--renders", "1", "-o", "./t.json"});
    EXPECT_EQ(same.status, 2);
    EXPECT_NE(same.err.find(TEXT_MATCH_OUTPUT_IS_TARGET), std::string::npos) << same.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.wav"});
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
    const ConsoleRun made =
        run_console(dir.path(), {"match", "t.wav", "--renders", "40000", "--top", "3", "-o", "out/a.json"});
    ASSERT_EQ(made.status, 0) << made.err;

    const nlohmann::ordered_json answer = read_json(dir.file("out/a.json"));
    std::vector<std::string> keys;
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"target", "pitch_hz", "onset_seconds", "key_off_seconds", "renders",
                                              "seconds", "candidates"}));
    EXPECT_EQ(answer["target"], "t.wav");
    // The expected pitch is fnum × 49,716 × 2^block / 2^19: 290 × 49,716 × 16 / 524,288 ≈ 439.99
    // Hz, allowed 3 Hz either way.
    EXPECT_NEAR(answer["pitch_hz"].get<double>(), 290 * 49716.0 * 16 / 524288, 3.0);
    EXPECT_NEAR(answer["key_off_seconds"].get<double>(), 1.0, 0.1);
    // The count can pass the budget, as the single-render run below shows by reporting 240.
    EXPECT_GE(answer["renders"].get<uint64_t>(), 40000u);
    ASSERT_EQ(answer["candidates"].size(), 3u);
    for (const nlohmann::ordered_json& c : answer["candidates"]) {
        std::vector<std::string> fields;
        for (auto it = c.begin(); it != c.end(); ++it) {
            fields.push_back(it.key());
        }
        EXPECT_EQ(fields, (std::vector<std::string>{"voice", "instrument", "volume", "fnum", "block", "distance"}));
        EXPECT_EQ(c["voice"].get<std::string>().size(), 23u);
        EXPECT_GE(c["distance"].get<double>(), 0.0);
    }
    EXPECT_LE(answer["candidates"][0]["distance"].get<double>(), answer["candidates"][2]["distance"].get<double>());

    SF_INFO info{};
    SNDFILE* sound = sf_open(dir.file("out/a.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr);
    SF_CUES cues{};
    ASSERT_EQ(sf_command(sound, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
    // Each part is the note plus a quarter second of gap: 74,574 + 12,429 = 87,003 samples, so
    // four parts make 348,012 frames with cues at 0, 87,003, 174,006 and 261,009.
    const uint32_t spacing = HOLD + RELEASE + 49716 / 4;
    EXPECT_EQ(info.frames, 4 * int64_t(spacing));
    ASSERT_EQ(cues.cue_count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cues.cue_points[i].sample_offset, i * spacing);
    }
    // The first part is the target itself.
    std::vector<int16_t> first(HOLD + RELEASE);
    ASSERT_EQ(sf_read_short(sound, first.data(), sf_count_t(first.size())), sf_count_t(first.size()));
    sf_close(sound);
    EXPECT_EQ(first, render_note(v.bytes, 0, v.volume, v.note, HOLD, RELEASE));
}

TEST(MatchCommand, TheSameAnswerOnOneAndTwoThreads) {
    ScratchDir dir;
    const Voice v = {"bell", {0x17, 0x32, 0x15, 0x1B, 0xF5, 0xF3, 0x52, 0x34}, {380, 3}, 1};
    write_note(dir.file("t.wav"), v);
    nlohmann::ordered_json answers[2];
    for (int threads = 1; threads <= 2; ++threads) {
        const std::string name = "t" + std::to_string(threads) + ".json";
        const ConsoleRun run = run_console(
            dir.path(), {"match", "t.wav", "--renders", "40000", "--threads", std::to_string(threads), "-o", name});
        ASSERT_EQ(run.status, 0) << run.err;
        answers[threads - 1] = read_json(dir.file(name));
        // Only the elapsed seconds differ between runs; render counts, candidates and distances
        // must be identical on one and two threads.
        answers[threads - 1].erase("seconds");
    }
    EXPECT_EQ(answers[0]["candidates"].size(), 5u);
    EXPECT_EQ(answers[0], answers[1]);
}

// The built-in instruments come first, so that the smallest budget has an
// answer; a time too short for that first batch is a failure with nothing
// written.
TEST(MatchCommand, AnAnswerFromTheFirstBatchOrNone) {
    const Voice v = {"organ", {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x0F}, {343, 4}, 0};
    ScratchDir dir;
    write_note(dir.file("t.wav"), v);
    const ConsoleRun run = run_console(dir.path(), {"match", "t.wav", "--renders", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::ordered_json answer = read_json(dir.file("t_match.json"));
    // One render asked for still runs the whole first batch, 15 × 16 = 240 renders, so there is an
    // answer.
    EXPECT_EQ(answer["renders"].get<uint64_t>(), 15u * 16u);
    ASSERT_EQ(answer["candidates"].size(), 5u);
    for (const nlohmann::ordered_json& c : answer["candidates"]) {
        // No candidate uses instrument 0, so all come from the built-in instruments of that first
        // batch.
        EXPECT_NE(c["instrument"].get<int>(), 0);
    }

    // Each of the first batch's renders is almost ten seconds long.
    ScratchDir slow;
    // A nine-second hold and a 0.9-second release, 9.9 s in all, so one render takes long enough
    // that no batch finishes in 0.1 s on one thread.
    write_file(slow.file("long.wav"),
               note_wav(render_note(v.bytes, 0, v.volume, v.note, 9 * 49716, 49716 * 9 / 10)));
    const ConsoleRun cut = run_console(slow.path(), {"match", "long.wav", "--seconds", "0.1", "--threads", "1"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find(TEXT_MATCH_NONE), std::string::npos) << cut.err;
    EXPECT_EQ(slow.entries(), std::vector<std::string>{"long.wav"});
}

TEST(MatchCommand, RefusesBadInputAndWritesNothing) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> extra;
        const char* err_has;
    };
    // Noise from a linear congruential generator with a fixed seed, so every run refuses the same
    // samples; each sample is the state's top 16 bits.
    std::vector<int16_t> noise(20000);
    uint32_t seed = 1;
    for (int16_t& s : noise) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(seed >> 16);
    }
    // Each case is refused with status 2 before anything is written: text, silence, noise (its
    // message names --note), a sound too long (its message says to trim), a zero render budget,
    // and both budgets at once.
    const Case cases[] = {
        {"text", "this is not a sound\n", {}, TEXT_MATCH_NOT_SOUND},
        {"silence", note_wav(std::vector<int16_t>(20000, 0)), {}, "holds no sound"},
        {"noise", note_wav(noise), {}, "--note"},
        {"eleven seconds", note_wav(std::vector<int16_t>(11 * 49716, 1000)), {}, "trim"},
        {"bad option", note_wav(noise), {"--renders", "0"}, "--renders"},
        {"both budgets", note_wav(noise), {"--renders", "5", "--seconds", "1"}, "not both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir.file("t.wav"), c.content);
        std::vector<std::string> args = {"match", "t.wav"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ConsoleRun run = run_console(dir.path(), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.wav"});
    }
    ScratchDir dir;
    // Reading a FIFO with no writer would block, so the run has to judge it by its type; it is
    // refused with status 2 and nothing is created.
    ASSERT_EQ(mkfifo(dir.file("fifo.wav").c_str(), 0644), 0);
    const ConsoleRun fifo = run_console(dir.path(), {"match", "fifo.wav"});
    EXPECT_EQ(fifo.status, 2);
    EXPECT_NE(fifo.err.find("fifo.wav is a FIFO, not a regular file"), std::string::npos) << fifo.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo.wav"});
}

// A running search, its stderr read until the first progress line.
struct RunningMatch {
    pid_t pid = 0;
    int err = -1;
};

// Spawns the program in dir with a budget of 100,000,000 renders, so it is still searching when
// signalled, and reads standard error until the progress text appears; a read of zero or an error
// ends the wait early, and the pipe stays open for stop_with.
RunningMatch start_match(const std::string& dir, const std::string& target) {
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The pipe's write end becomes standard error, and the read end is closed in the child so the
    // program holds only the end it writes.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<std::string> args = {VANTOR_CONSOLE_PROGRAM, "match", target, "--renders", "100000000"};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    RunningMatch running;
    EXPECT_EQ(posix_spawn(&running.pid, VANTOR_CONSOLE_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, or read would never return 0 if the program exited without
    // printing the progress text.
    close(pipe_ends[1]);
    running.err = pipe_ends[0];
    std::string seen;
    char buffer[256];
    while (seen.find(TEXT_MATCH_PROGRESS_RENDERS) == std::string::npos) {
        const ssize_t n = read(running.err, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        seen.append(buffer, size_t(n));
    }
    return running;
}

// Signals the program, reaps it and closes its pipe; the result is the exit status, or 1000 plus
// the signal when a signal ended it, as in Finished.
int stop_with(RunningMatch* running, int signal_number) {
    kill(running->pid, signal_number);
    int status = 0;
    waitpid(running->pid, &status, 0);
    close(running->err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST(MatchCommand, CtrlCWritesTheBestSoFarAndOtherSignalsNothing) {
    const Voice v = {"organ", {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x0F}, {343, 4}, 0};
    {
        ScratchDir dir;
        write_note(dir.file("t.wav"), v);
        RunningMatch running = start_match(dir.path(), "t.wav");
        // SIGINT ends with 130 and still writes the answer and its listening file; start_match
        // waited for progress, so a best exists.
        EXPECT_EQ(stop_with(&running, SIGINT), 130);
        const nlohmann::ordered_json answer = read_json(dir.file("t_match.json"));
        EXPECT_FALSE(answer["candidates"].empty());
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"t.wav", "t_match.json", "t_match.wav"}));
    }
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        ScratchDir dir;
        write_note(dir.file("t.wav"), v);
        RunningMatch running = start_match(dir.path(), "t.wav");
        // Other stop signals end with 128 plus the signal and write nothing.
        EXPECT_EQ(stop_with(&running, signal_number), 128 + signal_number);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.wav"});
    }
}

}  // namespace
