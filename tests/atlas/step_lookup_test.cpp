// The step lookup, both ways, against the sweep's own register program.
#include "console_run.h"
#include "scratch.h"
#include "step_lookup.h"
#include "sweep_description.h"
#include "texts.h"
#include "ym2413.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Today's settings of a step: ML, TL, FB and WS.
using Settings = std::vector<int>;

// One step of the sweep, with the four modulator settings its voice should hold.
struct KnownStep {
    int j;
    Settings settings;
};

// The first and last steps and the turn from full sine to half-wave.
const KnownStep KNOWN_STEPS[] = {
    {0, {0, 0, 0, 0}},
    {8191, {15, 63, 7, 0}},
    {8192, {0, 0, 0, 1}},
    {16383, {15, 63, 7, 1}},
};

// Uses the same wording and spacing as the lookup's own output, so strings compare directly with
// describe_step and the console.
std::string settings_text(const Settings& s) {
    return "ML " + std::to_string(s[0]) + "  TL " + std::to_string(s[1]) + "  FB " + std::to_string(s[2]) +
           "  WS " + std::to_string(s[3]);
}

// Registers 0x00-0x07 of the sweep's program for step j, as the lookup
// prints them.
std::string program_voice_text(int j) {
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    sweep_describe_program(sweep_default_description(), uint64_t(j), program);
    std::string text;
    for (int i = 0; i < VOICE_BYTES; ++i) {
        // The voice writes come first in the program and go to addresses 0 to 7 in order, so index
        // i is also the register.
        EXPECT_EQ(program[i].address, i);
        char byte[4];
        // " %02X" needs four bytes including the terminator; 0x2F prints as " 2F".
        std::snprintf(byte, sizeof byte, " %02X", program[i].data);
        text += byte;
    }
    return "registers 00-07:" + text + "\n";
}

// The modulator settings step j's user voice really holds, read back from
// its register bytes.
Settings settings_written(int j) {
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    sweep_describe_program(sweep_default_description(), uint64_t(j), program);
    uint8_t voice[VOICE_BYTES];
    for (int i = 0; i < VOICE_BYTES; ++i) {
        voice[i] = program[i].data;
    }
    FmPatch patch[2];
    // The eight voice bytes unpack into two patches; patch 0 supplies the settings compared here.
    patch_unpack(voice, patch);
    return {int(patch[0].multiple), int(patch[0].total_level), int(patch[0].feedback), int(patch[0].half_wave)};
}

// Each known step is checked three ways: the bytes its program writes, the lookup in both
// directions, and the text describe_step prints.
TEST(StepLookup, KnownStepsBothWays) {
    const SweepDescription& today = sweep_default_description();
    for (const KnownStep& known : KNOWN_STEPS) {
        SCOPED_TRACE(known.j);
        EXPECT_EQ(settings_text(settings_written(known.j)), settings_text(known.settings));
        // The rows fit ML = j & 15, TL = (j >> 4) & 63, FB = (j >> 10) & 7 and WS = j >> 13. So
        // 8191 gives 15, 63, 7, 0, and 8192 gives 0, 0, 0, 1.
        EXPECT_EQ(sweep_step_indices(today, uint64_t(known.j)), known.settings);
        EXPECT_EQ(sweep_step_at(today, known.settings), uint64_t(known.j));

        char place[96];
        // The place comes from a 44-byte header and 828 two-byte samples per step at 49716 samples
        // a second. Step 8191 starts at byte 44 + 1656 × 8191 = 13564340 and at sample 828 × 8191
        // = 6782148.
        std::snprintf(place, sizeof place, "ym2413_tone.wav: byte %d, sample %d, %.6f s (828 samples)\n",
                      44 + 1656 * known.j, 828 * known.j, 828.0 * known.j / 49716.0);
        const std::string description = describe_step(today, uint64_t(known.j));
        // The newline before and the "  (" after pin the settings to a whole line, so a short
        // value cannot match the front of a longer one.
        EXPECT_NE(description.find("\n" + settings_text(known.settings) + "  ("), std::string::npos) << description;
        EXPECT_NE(description.find(place), std::string::npos) << description;
        EXPECT_NE(description.find(program_voice_text(known.j)), std::string::npos) << description;
    }
}

// Every step's place in the sweep is the setting its voice holds.
TEST(StepLookup, EveryStepsSettingsLeadBackToIt) {
    const SweepDescription& today = sweep_default_description();
    // Covers every step. ASSERT stops at the first step that disagrees instead of reporting
    // thousands.
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        const Settings s = settings_written(j);
        ASSERT_EQ(sweep_step_indices(today, uint64_t(j)), s) << settings_text(s);
        ASSERT_EQ(sweep_step_at(today, s), uint64_t(j)) << settings_text(s);
    }
}

TEST(StepLookup, ConsoleCommandsAnswerBothWays) {
    ScratchDir dir;
    for (const KnownStep& known : KNOWN_STEPS) {
        SCOPED_TRACE(known.j);
        // run_console runs the program inside the scratch directory. Neither command may leave a
        // file there, which is checked after the loop.
        const ConsoleRun step = run_console(dir.path(), {"step", std::to_string(known.j)});
        EXPECT_EQ(step.status, 0) << step.err;
        EXPECT_EQ(step.err, "");
        // rfind at 0: the output must open with "step J" and the settings line.
        EXPECT_EQ(step.out.rfind("step " + std::to_string(known.j) + "\n" + settings_text(known.settings), 0), 0u)
            << step.out;
        EXPECT_NE(step.out.find(program_voice_text(known.j)), std::string::npos) << step.out;
        EXPECT_NE(step.out.find("byte " + std::to_string(44 + 1656 * known.j) + ", sample " +
                                std::to_string(828 * known.j) + ", "),
                  std::string::npos)
            << step.out;

        const Settings& s = known.settings;
        const ConsoleRun find = run_console(dir.path(), {"find", std::to_string(s[0]), std::to_string(s[1]),
                                                         std::to_string(s[2]), std::to_string(s[3])});
        EXPECT_EQ(find.status, 0) << find.err;
        // find, given a step's own settings, must print exactly what step printed for it.
        EXPECT_EQ(find.out, step.out);
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// What step and find print, byte for byte, for today's sweep and for
// described ones (one held, one keyed on each step).
TEST(StepLookup, PrintsAsItAlwaysHas) {
    ScratchDir dir;
    // Makes d.wav with d.json beside it: 2 notes × 2 waves × 4 TL values (0, 16, 32, 48) give 16
    // steps of 100 samples. The first field changes fastest, so step 5 = 1 + 0 × 2 + 1 × 4 is A4,
    // WS 0, TL 16, at byte 44 + 2 × 100 × 5 = 1044.
    ASSERT_EQ(run_console(dir.path(), {"--vary", "note=C3,A4", "--vary", "car.WS=0-1", "--vary", "mod.TL=0-63/16",
                                       "--samples", "100", "-o", "d.wav"})
                  .status,
              0);
    // Keys a new note on each step for 40 samples. With inst first, step 7 = 1 + 2 × 3 is inst
    // index 1 (3) and vol index 3 (15).
    ASSERT_EQ(run_console(dir.path(), {"--vary", "inst=0,3", "--vary", "vol=0-15/5", "--key", "each", "--hold", "40",
                                       "--samples", "90", "-o", "e.wav"})
                  .status,
              0);
    const std::string held_note = "note: keyed on once, held from the first step\n";
    const std::string each_note = "note: keyed on a new chip for 40 samples, then off\n";
    const std::string gloss = "  (multiple, total level, feedback, half-wave)\n";
    // find accepts bare numbers in ML TL FB WS order or named fields in any order. --sweep names a
    // sweep by either its .wav or its .json. Described sweeps add the channel registers and a note
    // on keying.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } const cases[] = {
        {{"step", "0"},
         "step 0\nML 0  TL 0  FB 0  WS 0" + gloss +
             "ym2413_tone.wav: byte 44, sample 0, 0.000000 s (828 samples)\n"
             "registers 00-07: 20 21 00 00 F0 F0 00 0F\n"},
        {{"step", "4660"},
         "step 4660\nML 4  TL 35  FB 4  WS 0" + gloss +
             "ym2413_tone.wav: byte 7717004, sample 3858480, 77.610427 s (828 samples)\n"
             "registers 00-07: 24 21 23 04 F0 F0 00 0F\n"},
        {{"step", "16383"},
         "step 16383\nML 15  TL 63  FB 7  WS 1" + gloss +
             "ym2413_tone.wav: byte 27130292, sample 13565124, 272.852281 s (828 samples)\n"
             "registers 00-07: 2F 21 3F 0F F0 F0 00 0F\n"},
        {{"find", "0", "0", "0", "1"},
         "step 8192\nML 0  TL 0  FB 0  WS 1" + gloss +
             "ym2413_tone.wav: byte 13565996, sample 6782976, 136.434468 s (828 samples)\n"
             "registers 00-07: 20 21 00 08 F0 F0 00 0F\n"},
        {{"find", "mod.ML=3", "mod.TL=10", "FB=2", "mod.WS=1"},
         "step 10403\nML 3  TL 10  FB 2  WS 1" + gloss +
             "ym2413_tone.wav: byte 17227412, sample 8613684, 173.257784 s (828 samples)\n"
             "registers 00-07: 23 21 0A 0A F0 F0 00 0F\n"},
        {{"find", "FB=7", "mod.WS=0", "mod.TL=63", "mod.ML=15"},
         "step 8191\nML 15  TL 63  FB 7  WS 0" + gloss +
             "ym2413_tone.wav: byte 13564340, sample 6782148, 136.417813 s (828 samples)\n"
             "registers 00-07: 2F 21 3F 07 F0 F0 00 0F\n"},
        {{"step", "5", "--sweep", "d.json"},
         "step 5\nnote A4  car.WS 0  mod.TL 16\nd.wav: byte 1044, sample 500, 0.010057 s (100 samples)\n"
             "registers 00-07: 20 21 10 00 F0 F0 00 0F\n"
             "registers 10 20 30: 22 19 00 (channel 0)\n" +
             held_note},
        {{"find", "car.WS=1", "note=A4", "mod.TL=16", "--sweep", "d.wav"},
         "step 7\nnote A4  car.WS 1  mod.TL 16\nd.wav: byte 1444, sample 700, 0.014080 s (100 samples)\n"
             "registers 00-07: 20 21 10 10 F0 F0 00 0F\n"
             "registers 10 20 30: 22 19 00 (channel 0)\n" +
             held_note},
        {{"step", "7", "--sweep", "e.wav"},
         "step 7\ninst 3  vol 15\ne.wav: byte 1304, sample 630, 0.012672 s (90 samples)\n"
             "registers 00-07: 20 21 00 00 F0 F0 00 0F\n"
             "registers 10 20 30: 15 19 3F (channel 0)\n" +
             each_note},
        {{"find", "vol=10", "inst=3", "--sweep", "e.json"},
         "step 5\ninst 3  vol 10\ne.wav: byte 944, sample 450, 0.009051 s (90 samples)\n"
             "registers 00-07: 20 21 00 00 F0 F0 00 0F\n"
             "registers 10 20 30: 15 19 3A (channel 0)\n" +
             each_note},
    };
    // The joined arguments serve only as the trace label.
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& arg : c.args) {
            command += arg + " ";
        }
        SCOPED_TRACE(command);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.out);
    }
}

// Usage mistakes exit with 2 and print nothing on stdout. The message starts with the program name
// and points to help; signed, hex, empty, overlong and out-of-range numbers are all echoed as
// typed.
TEST(StepLookup, BadInputIsBadUsage) {
    const std::string j_problem = "J must be a whole number from 0 to 16383, not ";
    struct Case {
        std::vector<std::string> args;
        std::string err_starts;
    } const cases[] = {
        {{"step"}, "expected 'step J'"},
        {{"step", "1", "2"}, "expected 'step J'"},
        {{"step", "16384"}, j_problem + "'16384'"},
        {{"step", "-1"}, j_problem + "'-1'"},
        {{"step", "+5"}, j_problem + "'+5'"},
        {{"step", "12a"}, j_problem + "'12a'"},
        {{"step", "0x10"}, j_problem + "'0x10'"},
        {{"step", ""}, j_problem + "''"},
        {{"step", "99999999999999999999999"}, j_problem + "'99999999999999999999999'"},
        {{"find", "0", "0", "0"}, "expected 'find ML TL FB WS'"},
        {{"find", "16", "0", "0", "0"}, "ML must be a whole number from 0 to 15, not '16'"},
        {{"find", "0", "64", "0", "0"}, "TL must be a whole number from 0 to 63, not '64'"},
        {{"find", "0", "0", "8", "0"}, "FB must be a whole number from 0 to 7, not '8'"},
        {{"find", "0", "0", "0", "2"}, "WS must be a whole number from 0 to 1, not '2'"},
        {{"find", "x", "0", "0", "0"}, "ML must be a whole number from 0 to 15, not 'x'"},
        {{"atlas", "now"}, "expected 'atlas'"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // The size check keeps a one-argument case such as plain "step" from reading c.args[1].
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // rfind at 0 requires the message to begin with the name, a colon and the expected text.
        EXPECT_EQ(run.err.rfind(std::string(TEXT_CONSOLE_NAME) + ": " + c.err_starts, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(TEXT_CONSOLE_TRY_HELP), std::string::npos) << run.err;
    }
    // No refused command may leave a file behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
