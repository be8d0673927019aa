// The whole sweep file against its known-good checksums: the SHA-256 of the
// file and the CRC-32 of every step's 1,656 sample bytes. The first differing
// step names the settings that expose a misreading.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "digest.h"
#include "internal.h"
#include "sweep_support.h"
#include "scratch.h"
#include "sweep_job.h"
#include "wav.h"
#include "ym2413.h"

namespace {

constexpr char kSweepSha256[] = "2bbf0703cef26b8c6c4cb32591b2e044732969c69b1900958559bab71910e2d6";
constexpr size_t kStepBytes = 2 * SWEEP_SAMPLES_PER_STEP;

std::map<int, uint32_t> expected_step_crcs() {
    std::map<int, uint32_t> crcs;
    std::ifstream in(std::string(VANTOR_TEST_DATA_DIR) + "/sweep-steps.crc32");
    int step;
    std::string crc;
    while (in >> step >> crc) crcs[step] = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
    return crcs;
}

uint32_t step_crc(const std::string& samples, int step) {
    const auto* bytes = reinterpret_cast<const Bytef*>(samples.data() + step * kStepBytes);
    return static_cast<uint32_t>(crc32(0, bytes, kStepBytes));
}

void expect_steps_match(const std::string& samples, int steps) {
    const std::map<int, uint32_t> want = expected_step_crcs();
    ASSERT_EQ(want.size(), static_cast<size_t>(SWEEP_STEPS));
    for (int j = 0; j < steps; ++j) {
        ASSERT_EQ(step_crc(samples, j), want.at(j))
            << "first differing step " << j << ": ML " << (j & 15) << " TL " << ((j >> 4) & 63) << " FB "
            << ((j >> 10) & 7) << " WS " << (j >> 13);
    }
}

TEST(SweepChecksums, TheFileMatchesEveryStepAndTheWholeHash) {
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    std::string message;
    const SweepUiOps ops = quiet_sweep_ops(&message);
    tone_sweep_run(&ops);
    ASSERT_EQ(message, "終了しました : ended");
    const std::string file = read_file(dir.file("ym2413_tone.wav"));
    ASSERT_EQ(file.size(), 27131948u);
    expect_steps_match(file.substr(44), SWEEP_STEPS);
    EXPECT_EQ(sha256_hex(file.data(), file.size()), kSweepSha256);
}

// Today's sweep described field by field gives today's samples; with the
// carrier's half-wave added as the slowest field the file passes the
// in-memory image and is streamed, and its first half is still today's.
TEST(SweepChecksums, TodaysSweepDescribedGivesEveryStep) {
    const std::vector<std::string> today = {"--vary", "mod.ML=0-15", "--vary", "mod.TL=0-63",
                                            "--vary", "FB=0-7",      "--vary", "mod.WS=0-1"};
    struct Case {
        std::vector<std::string> extra;
        size_t bytes;
    } const cases[] = {
        {{"-o", "x.wav"}, 27131948},
        {{"--vary", "car.WS=0-1", "-o", "big.wav"}, 44 + 2 * 27131904},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ScratchDir dir;
        WorkingDirectory here(dir.path());
        std::vector<std::string> args = today;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const SweepDescription d = sweep_from_options(args);
        std::string message;
        const SweepUiOps ops = quiet_sweep_ops(&message);
        sweep_run(&ops, d, "");
        ASSERT_EQ(message, "終了しました : ended");
        const std::string file = read_file(dir.file(d.file));
        ASSERT_EQ(file.size(), c.bytes);
        expect_steps_match(file.substr(44), SWEEP_STEPS);
    }
}

// The direct reading of the model, which the fast path is checked against,
// renders the same sweep.
TEST(SweepChecksums, TheModelRendersTheSameSteps) {
    Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE);
    ASSERT_NE(chip, nullptr);
    chip_reset(chip);
    std::string samples;
    samples.reserve(size_t(SWEEP_SAMPLES) * 2);
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        sweep_describe_program(sweep_default_description(), uint64_t(j), program);
        for (const RegisterWrite& w : program) chip_write_register(chip, w.address, w.data);
        for (int i = 0; i < SWEEP_SAMPLES_PER_STEP; ++i) {
            const auto sample = static_cast<uint16_t>(output_scale_sample(chip_render_mono_model(chip)));
            samples += static_cast<char>(sample & 255);
            samples += static_cast<char>(sample >> 8);
        }
    }
    chip_destroy(chip);
    expect_steps_match(samples, SWEEP_STEPS);
}

}  // namespace
