// One reader for each kind of text: every command accepts or refuses a
// number, a note or a voice byte the same way.
#include "console_run.h"
#include "parse.h"
#include "scratch.h"
#include "sweep_json.h"
#include "sweep_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(Parse, DecimalNumbersAreDigitsInRangeAndNothingElse) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* text;
        int64_t low;
        int64_t high;
        bool accepted;
        int64_t value;
    };
    const Case cases[] = {
        {"0", 0, 9, true, 0},
        {"0009", 0, 9, true, 9},
        {"10", 0, 9, false, 0},
        {"-1", -1, 9, true, -1},
        {"-0", -1, 9, true, 0},
        {"-1", 0, 9, false, 0},  // a sign only where the range goes below 0
        {"-", -1, 9, false, 0},
        {"", 0, 9, false, 0},
        {"+1", 0, 9, false, 0},
        {" 1", 0, 9, false, 0},
        {"1 ", 0, 9, false, 0},
        {"1e3", 0, 9999, false, 0},
        {"0x10", 0, 99, false, 0},
        {"9223372036854775807", 0, kMax, true, kMax},
        {"9223372036854775808", 0, kMax, false, 0},
        {"-9223372036854775808", kMin, 0, true, kMin},
        {"-9223372036854775809", kMin, 0, false, 0},
        {"184467440737095516160000", 0, kMax, false, 0},  // wraps 64 bits to 0
    };
    for (const Case& c : cases) {
        int64_t value = -42;
        EXPECT_EQ(parse_decimal(c.text, c.low, c.high, &value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : -42) << c.text;
    }
}

TEST(Parse, FractionsAreDigitsWithOnePointInRange) {
    struct Case {
        const char* text;
        bool accepted;
        double value;
    };
    const Case cases[] = {
        {"20", true, 20.0},    {"0.25", true, 0.25}, {".5", true, 0.5}, {"-3.5", true, -3.5},
        {"1.", true, 1.0},     {"100.5", false, 0},  {"", false, 0},    {".", false, 0},
        {"1.2.3", false, 0},   {"1e2", false, 0},    {"nan", false, 0}, {"inf", false, 0},
        {"0x10", false, 0},    {" 1", false, 0},     {"-", false, 0},   {"--1", false, 0},
    };
    for (const Case& c : cases) {
        double value = -42;
        EXPECT_EQ(parse_fraction(c.text, -100, 100, &value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : -42) << c.text;
    }
}

// Each text in the place of a voice byte, to the sweep's --voice and to the
// voice command: both accept it or both refuse it.
TEST(Parse, VoiceBytesReadTheSameInEveryCommand) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"20", true}, {"0x20", true}, {"0X2f", true}, {"fF", true},
        {"2", false}, {"020", false}, {"0x2", false}, {"x20", false},
        {"0x", false}, {"G0", false}, {"+20", false}, {"0x020", false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const SweepDescription d = sweep_from_options(
            {"--voice", c.text, "21", "00", "08", "F0", "F0", "00", "0F", "--vary", "mod.ML=0"});
        EXPECT_EQ(!d.axes.empty(), c.accepted) << "--voice " << c.text;
        const ConsoleRun run = run_console(dir.path(), {"voice", c.text, "21", "00", "08", "F0", "F0", "00", "0F"});
        EXPECT_EQ(run.status, c.accepted ? 0 : 2) << "voice " << c.text << ": " << run.err;
        if (c.accepted) {
            EXPECT_EQ(d.voice[0], uint8_t(std::stoul(std::string(c.text), nullptr, 16))) << c.text;
        }
    }
}

// A number in each command that takes one: step J, find's settings,
// --samples, a --vary value and an F-number literal.
TEST(Parse, NumbersReadTheSameInEveryCommand) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{"7", true}, {"0007", true}, {"-7", false}, {"+7", false}, {"7.0", false}, {"", false}};
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string n = c.text;
        EXPECT_EQ(run_console(dir.path(), {"step", n}).status, c.accepted ? 0 : 2) << "step " << n;
        EXPECT_EQ(run_console(dir.path(), {"find", n, "0", "0", "0"}).status, c.accepted ? 0 : 2) << "find " << n;
        EXPECT_EQ(!sweep_from_options({"--vary", "mod.ML=" + n, "--samples", n}).axes.empty(), c.accepted)
            << "--vary mod.ML=" << n << " --samples " << n;
        ChipNote note{};
        EXPECT_EQ(note_parse(n + "@4", &note), c.accepted) << n << "@4";
    }
    EXPECT_NE(run_console(dir.path(), {"step", "0007"}).out.find("step 7\n"), std::string::npos);
}

// A value that cannot be read is quoted by its start alone, whether it
// came on the command line or from a description, in a list or alone.
TEST(Parse, ABadValueIsQuotedShort) {
    const std::string bad(1000, 'J');
    const std::string description =
        sweep_description_json(sweep_from_options({"--vary", "note=C4,A4", "--samples", "10"}));
    ScratchDir dir;
    for (const std::string& vary : {"note=C4," + bad, "note=" + bad, "mod.ML=1," + bad}) {
        const ConsoleRun run = run_console(dir.path(), {"--vary", vary, "-o", "x.wav"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(parse_excerpt(bad)), std::string::npos) << run.err;
        EXPECT_LT(run.err.size(), 400u) << run.err;
    }
    std::string crafted = description;
    const std::string a4 = "\"A4\"";
    crafted.replace(crafted.find(a4), a4.size(), "\"" + bad + "\"");
    SweepDescription d;
    const std::string problem = sweep_parse_description(crafted, "d.json", &d);
    EXPECT_NE(problem.find(parse_excerpt(bad)), std::string::npos) << problem;
    EXPECT_LT(problem.size(), 400u) << problem;
}

}  // namespace
