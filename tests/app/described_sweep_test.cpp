// Described sweeps, run as a user runs them, against register programs
// written out here; their cues, descriptions and the file-writing rules.
#include "console_run.h"
#include "sweep_support.h"
#include "scratch.h"
#include "sweep_job.h"
#include "texts.h"
#include "wav.h"
#include "ym2413.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Program = std::vector<RegisterWrite>;

// Builds one step's register program in the layout the sweep is expected to use: the eight voice
// bytes go to registers 0x00–0x07 in order, then the frequency low byte to 0x10, the block and
// high bits to 0x20, and the channel byte to 0x30. That puts the 0x20 write at index 9, which the
// thread test relies on when it derives the key-off byte.
Program program(const uint8_t voice[8], uint8_t fnum_low, uint8_t block_high, uint8_t channel) {
    Program writes;
    for (uint8_t r = 0; r < 8; ++r) {
        writes.push_back({r, voice[r]});
    }
    writes.insert(writes.end(), {{0x10, fnum_low}, {0x20, block_high}, {0x30, channel}});
    return writes;
}

// Each rendered sample is scaled, cut to its low 16 bits and appended little-endian, so every
// sample adds two bytes (0x1234 becomes 0x34 then 0x12) and N samples add 2N bytes, matching the
// WAV data the program writes.
void append_samples(Ym2413Chip* chip, uint32_t count, std::string* out) {
    for (uint32_t i = 0; i < count; ++i) {
        const auto sample = static_cast<uint16_t>(output_scale_sample(chip_render_mono(chip)));
        *out += static_cast<char>(sample & 255);
        *out += static_cast<char>(sample >> 8);
    }
}

// Writes go to the chip in program order, so the key-on write to 0x20 lands after the voice bytes
// and the frequency low byte it depends on.
void write_all(Ym2413Chip* chip, const Program& writes) {
    for (const RegisterWrite& w : writes) {
        chip_write_register(chip, w.address, w.data);
    }
}

// A held sweep: one chip, each step's writes, then its samples.
std::string render_held(const std::vector<Program>& steps, uint32_t samples) {
    // One chip serves the whole held sweep, so envelopes and phases carry over from step to step;
    // only the registers change between steps.
    Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE);
    chip_reset(chip);
    std::string out;
    // No key-off comes between steps: each step's writes, 0x20 included, are applied to the
    // running chip and its samples follow at once.
    for (const Program& step : steps) {
        write_all(chip, step);
        append_samples(chip, samples, &out);
    }
    chip_destroy(chip);
    return out;
}

// An `each` sweep: every step on a new chip, keyed off after `hold` samples
// by writing `key_off` to 0x20.
std::string render_each(const std::vector<Program>& steps, uint32_t samples, uint32_t hold, uint8_t key_off) {
    std::string out;
    // Each step is rendered on a fresh chip, so no envelope or phase is left over from the step
    // before, unlike in render_held.
    for (const Program& step : steps) {
        Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE);
        chip_reset(chip);
        write_all(chip, step);
        append_samples(chip, hold, &out);
        // After `hold` keyed samples the key-off byte goes to 0x20 and the rest of the step is
        // release. With 64 samples and hold 20 that is 20 keyed and 44 released samples, 128 bytes
        // per step. `samples - hold` is unsigned, so callers keep hold at most samples.
        chip_write_register(chip, 0x20, key_off);
        append_samples(chip, samples - hold, &out);
        chip_destroy(chip);
    }
    return out;
}

// The expected file starts with the header wav_header fills for this many data bytes; the tests
// compare the whole file as this header followed by the rendered samples.
std::string header_of(size_t data_bytes) {
    std::string header(WAV_HEADER_BYTES, '\0');
    wav_header(reinterpret_cast<uint8_t*>(&header[0]), uint32_t(data_bytes), 0);
    return header;
}

// The voice that cases without --voice expect: the two-field case differs from it only in the
// bytes its fields change.
constexpr uint8_t BASE[8] = {0x20, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x00, 0x0F};

TEST(DescribedSweep, EachKindOfSweepWritesItsRegisterProgram) {
    // car.WS sets bit 0x10 of register 3 and mod.AR the high nibble of register 4 (3 gives 0x30, 9
    // gives 0x90). The expected steps vary the first --vary fastest: WS 0 and 1 at AR 3, then WS 0
    // and 1 at AR 9.
    const uint8_t ws0_ar3[8] = {0x20, 0x21, 0x00, 0x00, 0x30, 0xF0, 0x00, 0x0F};
    const uint8_t ws1_ar3[8] = {0x20, 0x21, 0x00, 0x10, 0x30, 0xF0, 0x00, 0x0F};
    const uint8_t ws0_ar9[8] = {0x20, 0x21, 0x00, 0x00, 0x90, 0xF0, 0x00, 0x0F};
    const uint8_t ws1_ar9[8] = {0x20, 0x21, 0x00, 0x10, 0x90, 0xF0, 0x00, 0x0F};
    // These start from the --voice bytes 00 21 10 00 F0 F3 00 05; mod.AR replaces the high nibble
    // of register 4 (15 gives F0, 4 gives 40) and car.RR the low nibble of register 7 (05 becomes
    // 02 or 07).
    const uint8_t ar15_rr2[8] = {0x00, 0x21, 0x10, 0x00, 0xF0, 0xF3, 0x00, 0x02};
    const uint8_t ar4_rr2[8] = {0x00, 0x21, 0x10, 0x00, 0x40, 0xF3, 0x00, 0x02};
    const uint8_t ar15_rr7[8] = {0x00, 0x21, 0x10, 0x00, 0xF0, 0xF3, 0x00, 0x07};
    const uint8_t ar4_rr7[8] = {0x00, 0x21, 0x10, 0x00, 0x40, 0xF3, 0x00, 0x07};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string samples;
    } const cases[] = {
        {"two fields, held",
         {"--vary", "car.WS=0-1", "--vary", "mod.AR=3,9", "--samples", "100"},
         render_held({program(ws0_ar3, 0x15, 0x19, 0x00), program(ws1_ar3, 0x15, 0x19, 0x00),
                      program(ws0_ar9, 0x15, 0x19, 0x00), program(ws1_ar9, 0x15, 0x19, 0x00)},
                     100)},
        {"each",
         {"--voice", "00", "21", "10", "00", "F0", "F3", "00", "05", "--vary", "mod.AR=15,4", "--vary",
          "car.RR=2,7", "--key", "each", "--samples", "64", "--hold", "20"},
         render_each({program(ar15_rr2, 0x15, 0x19, 0x00), program(ar4_rr2, 0x15, 0x19, 0x00),
                      program(ar15_rr7, 0x15, 0x19, 0x00), program(ar4_rr7, 0x15, 0x19, 0x00)},
                     64, 20, 0x09)},
        {"notes: A4 is 290@4, C4 345@3",
         {"--vary", "note=A4,C4,277@4", "--samples", "50"},
         render_held({program(BASE, 0x22, 0x19, 0x00), program(BASE, 0x59, 0x17, 0x00),
                      program(BASE, 0x15, 0x19, 0x00)},
                     50)},
        {"instruments and volumes",
         {"--vary", "inst=1,15", "--vary", "vol=0,8", "--note", "C#3", "--samples", "50"},
         render_held({program(BASE, 0x6D, 0x15, 0x10), program(BASE, 0x6D, 0x15, 0xF0),
                      program(BASE, 0x6D, 0x15, 0x18), program(BASE, 0x6D, 0x15, 0xF8)},
                     50)},
    };
    // Every case runs in its own empty directory and must leave exactly the default description
    // and WAV files, the WAV being the header plus the samples rendered here. The expected bytes
    // derive notes as (fnum, block): A4 is 290 = 0x122, so 0x10 gets 0x22 and 0x20 gets 0x10 key |
    // 4<<1 | 1 = 0x19; C4 is 345@3, giving 0x59 and 0x17. In the `each` case the key-off byte 0x09
    // is 0x19 without key bit 0x10. Register 0x30 holds the instrument in its high nibble and the
    // volume in its low one (inst 15, vol 8 gives 0xF8).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const ConsoleRun run = run_console(dir.path(), c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(TEXT_ENDED) + "\n");
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ym2413_sweep.json", "ym2413_sweep.wav"}));
        const std::string file = read_file(dir.file("ym2413_sweep.wav"));
        EXPECT_EQ(file, header_of(c.samples.size()) + c.samples);
    }
}

// A quiet run of a described sweep in the current directory.
std::string run_quietly(const std::vector<std::string>& args, int workers) {
    // Parses the same options the console takes, runs the sweep with the quiet operations on the
    // chosen worker count and returns only the final message they capture.
    const SweepDescription d = sweep_from_options(args);
    std::string message;
    SweepUiOps ops = quiet_sweep_ops(&message);
    ops.workers = workers;
    sweep_run(&ops, d, "");
    return message;
}

// 2,304 steps of 2,000 samples: three batches of 1,048 steps, each step its
// own program on its own chip, in step order.
TEST(DescribedSweep, AnEachSweepIsTheSameOnOneThreadAndOnSeveral) {
    ScratchDir dir;
    // The sweep writes ym2413_sweep.wav into the current directory, so the test works inside the
    // scratch directory; each of the three runs overwrites the previous file before it is read.
    WorkingDirectory inside(dir.path());
    const std::vector<std::string> args = {"--vary", "mod.AR=0-15", "--vary", "mod.DR=0-15", "--vary",
                                           "car.SL=0-8", "--key", "each", "--samples", "2000", "--hold", "700"};
    std::vector<std::string> files;
    for (const int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        ASSERT_EQ(run_quietly(args, workers), TEXT_ENDED);
        files.push_back(read_file("ym2413_sweep.wav"));
    }
    // 16 × 16 × 9 = 2,304 steps, each 2,000 samples of two bytes, 4,000 bytes, after the 44-byte
    // header.
    ASSERT_EQ(files[0].size(), 44u + 2304 * 4000);
    EXPECT_TRUE(files[1] == files[0]);
    EXPECT_TRUE(files[2] == files[0]);

    const SweepDescription d = sweep_from_options(args);
    // Steps on both sides of the batch boundaries at 1,048 and 2,096 are checked, so a step placed
    // in the wrong batch or out of order shows up.
    for (const uint64_t j : {0u, 1047u, 1048u, 2095u, 2096u, 2303u}) {
        SCOPED_TRACE(j);
        RegisterWrite writes[SWEEP_WRITES_PER_STEP];
        sweep_describe_program(d, j, writes);
        const Program step(writes, writes + SWEEP_WRITES_PER_STEP);
        // Step j's 4,000 bytes start at 44 + j × 4,000; the key-off byte is that step's own 0x20
        // value with the key bit 0x10 cleared.
        EXPECT_TRUE(files[0].compare(44 + j * 4000, 4000, render_each({step}, 2000, 700, writes[9].data & ~0x10)) == 0);
    }
}

TEST(DescribedSweep, CuePointsCarryTheStepLabels) {
    ScratchDir dir;
    // mod.AR=0-15/4 gives 0, 4, 8 and 12; with car.WS 0 and 1 that makes 8 steps of 100 samples,
    // 800 frames.
    const ConsoleRun run = run_console(
        dir.path(), {"--vary", "car.WS=0-1", "--vary", "mod.AR=0-15/4", "--samples", "100", "--cues", "-o", "c.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    SF_INFO info = {};
    SNDFILE* file = sf_open(dir.file("c.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 800);
    uint32_t count = 0;
    ASSERT_EQ(sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count), SF_TRUE);
    ASSERT_EQ(count, 8u);
    SF_CUES cues = {};
    ASSERT_EQ(sf_command(file, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
    const char* labels[] = {"car.WS 0 mod.AR 0", "car.WS 1 mod.AR 0", "car.WS 0 mod.AR 4",
                            "car.WS 1 mod.AR 4", "car.WS 0 mod.AR 8", "car.WS 1 mod.AR 8",
                            "car.WS 0 mod.AR 12", "car.WS 1 mod.AR 12"};
    // Cues count from 1, and cue i sits at the start of step i, sample 100 × i, labelled with its
    // field values in --vary order.
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cues.cue_points[i].indx, int32_t(i + 1));
        EXPECT_EQ(cues.cue_points[i].position, 100 * i);
        EXPECT_EQ(cues.cue_points[i].sample_offset, 100 * i);
        EXPECT_STREQ(cues.cue_points[i].name, labels[i]);
    }
    sf_close(file);
}

TEST(DescribedSweep, StepAndFindReadTheDescriptionBothWays) {
    ScratchDir dir;
    ASSERT_EQ(run_console(dir.path(), {"--vary", "car.WS=0-1", "--vary", "note=C4,A4", "--samples", "90",
                                       "--key", "each", "--hold", "30", "-o", "s.wav"})
                  .status,
              0);
    // Step 3 is car.WS 1 with note A4, since WS varies fastest (1 + 2 × 1). Its data starts at
    // byte 44 + 3 × 90 × 2 = 584, sample 3 × 90 = 270; register 3 shows WS 1 as 0x10, and A4 gives
    // 22 19 as in the render test.
    const std::string expected =
        "step 3\n"
        "car.WS 1  note A4\n"
        "s.wav: byte 584, sample 270, 0.005431 s (90 samples)\n"
        "registers 00-07: 20 21 00 10 F0 F0 00 0F\n"
        "registers 10 20 30: 22 19 00 (channel 0)\n"
        "note: keyed on a new chip for 30 samples, then off\n";
    struct Case {
        std::vector<std::string> args;
    } const cases[] = {
        {{"step", "3", "--sweep", "s.wav"}},
        {{"step", "3", "--sweep", "s.json"}},
        {{"find", "car.WS=1", "note=A4", "--sweep", "s.wav"}},
        {{"find", "note=290@4", "car.WS=1", "--sweep", "s.json"}},
    };
    // Both readers must give the same answer from the WAV or from the JSON description beside it,
    // and find takes the values in any order, a note as a name or as fnum@block.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err_has;
    } bad[] = {
        {{"step", "4", "--sweep", "s.wav"}, 2, "J must be a whole number from 0 to 3, not '4'"},
        {{"find", "car.WS=1", "--sweep", "s.wav"}, 2, "a value is needed for 'note'"},
        {{"find", "car.WS=1", "note=B4", "--sweep", "s.wav"}, 2, "not one of the sweep's values: 'note=B4'"},
        {{"find", "mod.ML=1", "note=A4", "car.WS=1", "--sweep", "s.wav"}, 2, "a field the sweep varies"},
        {{"step", "0", "--sweep", "missing.wav"}, 1, "missing.json: cannot be read"},
    };
    // A step outside 0–3, a missing or unknown value, or a field the sweep does not vary is bad
    // usage (2); a missing description is a failure (1) and names the .json that goes with the
    // .wav.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.err_has);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    }
}

TEST(DescribedSweep, BadDescriptionsAreBadUsageAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* err_starts;
    } const cases[] = {
        {{"--vary", "mod.XX=1"}, "--vary: expected FIELD=VALUES"},
        {{"--vary", "mod.AR"}, "--vary: expected FIELD=VALUES"},
        {{"--vary", "mod.AR=0-16"}, "--vary mod.AR: values must be whole numbers from 0 to 15"},
        {{"--vary", "mod.TL=64"}, "--vary mod.TL: values must be whole numbers from 0 to 63"},
        {{"--vary", "mod.AR=5-3"}, "--vary mod.AR: a range must run upwards"},
        {{"--vary", "mod.AR=3/2"}, "--vary mod.AR: a step needs a range"},
        {{"--vary", "mod.AR=0-15/0"}, "--vary mod.AR: a range's step"},
        {{"--vary", "mod.AR="}, "--vary mod.AR: an empty value"},
        {{"--vary", "vol=1,,2"}, "--vary vol: an empty value"},
        {{"--vary", "vol=1,1"}, "--vary vol: the value 1 comes twice"},
        {{"--vary", "FB=1", "--vary", "FB=2"}, "--vary: the field is given twice"},
        {{"--vary", "note=C9"}, "--vary note: note out of the chip's range"},
        {{"--vary", "note=C7-C9"}, "--vary note: note out of the chip's range"},
        {{"--vary", "note=H2"}, "--vary note: not a note name"},
        {{"--vary", "note=C#4,Db4"}, "--vary note: the value Db4 comes twice"},
        {{"--note", "G9"}, "--note: one note name"},
        {{"--samples", "0"}, "--samples: a whole number from 1"},
        {{"--key", "sometimes"}, "--key: held or each"},
        {{"--hold", "10"}, "--hold: only with --key each"},
        {{"--key", "each", "--samples", "10", "--hold", "11"}, "--hold: at most the step's 10 samples"},
        {{"--voice", "20", "21"}, "--voice needs eight register bytes"},
        {{"--voice", "20", "21", "00", "00", "F0", "F0", "00", "G0"}, "--voice: each byte as two hex digits"},
        {{"-o"}, "-o needs a value"},
        {{"--bogus"}, "unknown option"},
    };
    ScratchDir dir;
    // All cases share one directory, which must still be empty at the end: no bad description may
    // create any file. Every error starts with the program's name and nothing goes to stdout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err_starts);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string(TEXT_CONSOLE_NAME) + ": " + c.err_starts, 0), 0u) << run.err;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// 16 × 64 × 16 = 16,384 steps × 4,194,304 samples × 2 bytes is 2^37 bytes, and the message reports
// 2^37 + 44 = 137,438,953,516 bytes; the run stops before rendering and leaves the directory
// empty.
TEST(DescribedSweep, ASweepTooLargeForAWavFileIsRefusedBeforeRendering) {
    ScratchDir dir;
    // 16 x 64 x 16 steps of 4,194,304 samples: 2^37 bytes of samples.
    const ConsoleRun run = run_console(dir.path(), {"--vary", "mod.ML=0-15", "--vary", "mod.TL=0-63", "--vary",
                                                    "car.AR=0-15", "--samples", "4194304", "--cues"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string(TEXT_CONSOLE_NAME) + ": " + TEXT_SWEEP_TOO_LARGE_BEFORE + "137438953516" +
                           TEXT_SWEEP_TOO_LARGE_AFTER + "\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});

    SweepDescription d = sweep_default_description();
    // 16,384 steps × 131,071 samples × 2 bytes = 4,294,934,528 data bytes; plus 36 that is
    // 4,294,934,564, under the 32-bit RIFF limit by 32,731 bytes, so adding the cue chunk has to
    // push it over.
    d.samples_per_step = 131071;  // 16,384 steps: the RIFF size 36 + data fits, just
    EXPECT_EQ(sweep_file_bytes(d) - 8, 4294934564u);
    d.cues = true;
    EXPECT_GT(sweep_file_bytes(d) - 8, 0xFFFFFFFFu);
}

// Only the permission bits; a failed stat leaves the zeroed struct, so a missing file reads as
// mode 0.
mode_t mode_of(const std::string& path) {
    struct stat status = {};
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(DescribedSweep, AReadOnlyTargetIsLeftAloneAndAReplacedOneKeepsItsMode) {
    const std::vector<std::string> sweep = {"--vary", "vol=0,15", "--samples", "10", "-o", "t.wav"};
    {
        ScratchDir dir;
        write_file(dir.file("t.wav"), "old");
        chmod(dir.file("t.wav").c_str(), 0444);
        // A read-only target fails the run with status 1 and two error lines, keeps its contents
        // and mode, and no description file appears beside it.
        const ConsoleRun run = run_console(dir.path(), sweep);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(TEXT_CONSOLE_NAME) + ": t.wav: has no write permission; it is left as it is\n" +
                               TEXT_CONSOLE_NAME + ": " + TEXT_CANNOT_CREATE + "\n");
        EXPECT_EQ(read_file(dir.file("t.wav")), "old");
        EXPECT_EQ(mode_of(dir.file("t.wav")), 0444u);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.wav"});
    }
    {
        ScratchDir dir;
        write_file(dir.file("t.wav"), "old");
        chmod(dir.file("t.wav").c_str(), 0604);
        const ConsoleRun run = run_console(dir.path(), sweep);
        EXPECT_EQ(run.status, 0) << run.err;
        // Two steps of 10 samples at two bytes each make 40 data bytes; the replaced file keeps
        // the mode 0604 it had before.
        EXPECT_EQ(read_file(dir.file("t.wav")).size(), 44u + 40);
        EXPECT_EQ(mode_of(dir.file("t.wav")), 0604u);
    }
}

}  // namespace
