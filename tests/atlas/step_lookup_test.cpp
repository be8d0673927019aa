// The step lookup, both ways, against the sweep's own register program.
#include "console_run.h"
#include "scratch.h"
#include "step_lookup.h"
#include "sweep_job.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct KnownStep {
    int j;
    StepSettings settings;
};

// The first and last steps and the turn from full sine to half-wave.
const KnownStep KNOWN_STEPS[] = {
    {0, {0, 0, 0, 0}},
    {8191, {15, 63, 7, 0}},
    {8192, {0, 0, 0, 1}},
    {16383, {15, 63, 7, 1}},
};

std::string settings_text(const StepSettings& s) {
    return "ML " + std::to_string(s.multiple) + "  TL " + std::to_string(s.total_level) + "  FB " +
           std::to_string(s.feedback) + "  WS " + std::to_string(s.half_wave);
}

// Registers 0x00-0x07 of the sweep's program for step j, as the lookup
// prints them.
std::string program_voice_text(int j) {
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    sweep_step_program(j, program);
    std::string text;
    for (int i = 0; i < USER_VOICE_BYTES; ++i) {
        EXPECT_EQ(program[i].address, i);
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", program[i].data);
        text += byte;
    }
    return "registers 00-07:" + text + "\n";
}

TEST(StepLookup, KnownStepsBothWays) {
    for (const KnownStep& known : KNOWN_STEPS) {
        SCOPED_TRACE(known.j);
        const StepSettings s = step_settings(known.j);
        EXPECT_EQ(settings_text(s), settings_text(known.settings));
        EXPECT_EQ(step_of(known.settings), known.j);
        EXPECT_EQ(step_byte_offset(known.j), 44u + 1656u * uint32_t(known.j));
        EXPECT_EQ(step_first_sample(known.j), 828u * uint32_t(known.j));
        EXPECT_DOUBLE_EQ(step_start_seconds(known.j), 828.0 * known.j / 49716.0);

        const std::string description = describe_step(known.j);
        EXPECT_NE(description.find(program_voice_text(known.j)), std::string::npos) << description;
    }
}

TEST(StepLookup, EveryStepsSettingsLeadBackToIt) {
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        const StepSettings s = step_settings(j);
        ASSERT_EQ(step_of(s), j) << settings_text(s);
    }
}

TEST(StepLookup, ConsoleCommandsAnswerBothWays) {
    ScratchDir dir;
    for (const KnownStep& known : KNOWN_STEPS) {
        SCOPED_TRACE(known.j);
        const ConsoleRun step = run_console(dir.path(), {"step", std::to_string(known.j)});
        EXPECT_EQ(step.status, 0) << step.err;
        EXPECT_EQ(step.err, "");
        EXPECT_EQ(step.out.rfind("step " + std::to_string(known.j) + "\n" + settings_text(known.settings), 0), 0u)
            << step.out;
        EXPECT_NE(step.out.find(program_voice_text(known.j)), std::string::npos) << step.out;
        EXPECT_NE(step.out.find("byte " + std::to_string(44 + 1656 * known.j) + ", sample " +
                                std::to_string(828 * known.j) + ", "),
                  std::string::npos)
            << step.out;

        const StepSettings& s = known.settings;
        const ConsoleRun find = run_console(
            dir.path(), {"find", std::to_string(s.multiple), std::to_string(s.total_level),
                         std::to_string(s.feedback), std::to_string(s.half_wave)});
        EXPECT_EQ(find.status, 0) << find.err;
        EXPECT_EQ(find.out, step.out);
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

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
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string(TEXT_CONSOLE_NAME) + ": " + c.err_starts, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(TEXT_CONSOLE_TRY_HELP), std::string::npos) << run.err;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
