// Regression guard: hashes of short renders recorded once the emulator was
// checked line by line. Any change to an output bit shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chip_test_support.h"
#include "digest.h"

namespace {

using chiptest::make_chip;

// Nine channels on built-in voices, re-keyed every 0.05 s at other pitches;
// with rhythm, the upper three channels become the rhythm voices.
void play(Ym2413Chip* chip, uint32_t frame, bool rhythm) {
    // Only frames that are multiples of 2500 do anything; frames 0, 2500 and 5000 give beats 0, 1
    // and 2.
    if (frame % 2500 != 0) return;
    const uint32_t beat = frame / 2500;
    // These writes happen once, at beat 0. They set the 0x10, 0x20 and 0x30 groups for n = 6 to 8,
    // which the loop below leaves alone in rhythm mode.
    if (rhythm && beat == 0) {
        chip_write_register(chip, 0x16, 0x20);
        chip_write_register(chip, 0x17, 0x50);
        chip_write_register(chip, 0x18, 0xC0);
        chip_write_register(chip, 0x26, 0x05);
        chip_write_register(chip, 0x27, 0x05);
        chip_write_register(chip, 0x28, 0x01);
        chip_write_register(chip, 0x36, 0x02);
        chip_write_register(chip, 0x37, 0x31);
        chip_write_register(chip, 0x38, 0x13);
    }
    for (uint32_t n = 0; n < (rhythm ? 6u : 9u); ++n) {
        // The result always lies in 150..499, so it needs nine bits. Beat 1 on n = 2 gives 150 +
        // 143 % 350 = 293.
        const uint32_t fnum = 150 + (beat * 37 + n * 53) % 350;
        chip_write_register(chip, 0x20 + n, 0);
        // The upper nibble cycles through 1..15 and the low bits are n % 4. Beat 0 on n = 2 gives
        // 0x32.
        chip_write_register(chip, 0x30 + n, static_cast<uint8_t>(((beat + n) % 15 + 1) << 4 | (n % 4)));
        chip_write_register(chip, 0x10 + n, static_cast<uint8_t>(fnum));
        // Bit 5 follows the beat's parity, bits 1-3 hold a value in 2..6, and bit 0 carries bit 8
        // of fnum. Beat 1 on n = 2 with fnum 293 gives 0x3B.
        chip_write_register(chip, 0x20 + n,
                            static_cast<uint8_t>(0x10 | (beat % 2) << 5 | (2 + (beat + n) % 5) << 1 | fnum >> 8));
    }
    if (rhythm) {
        static const uint8_t pattern[4] = {0x31, 0x28, 0x35, 0x2A};
        // Writing 0x20 first clears the pattern's low bits, so every beat sets them anew.
        chip_write_register(chip, 0x0E, 0x20);
        chip_write_register(chip, 0x0E, pattern[beat % 4]);
    }
}

using MonoRender = int16_t (*)(Ym2413Chip*);
using StereoRender = void (*)(Ym2413Chip*, int32_t*);

std::string mono_hash(MonoRender render, uint32_t rate, bool rhythm) {
    auto chip = make_chip(chiptest::kClock, rate);
    std::vector<int16_t> out(100000);
    int silent = 0;
    for (uint32_t i = 0; i < out.size(); ++i) {
        play(chip.get(), i, rhythm);
        out[i] = render(chip.get());
        // If more than a tenth of the samples are zero, the test fails, since a near-silent render
        // would pin down little.
        silent += out[i] == 0;
    }
    EXPECT_LT(silent, 10000);
    // The raw bytes are hashed, so both the sample values and the host's byte order decide the
    // result.
    return sha256_hex(out.data(), out.size() * sizeof out[0]);
}

// Both render paths, the fast one and the model's, against the record.
TEST(Regression, RhythmModeMono) {
    // Both paths must match one recorded hash, so they must also agree with each other sample for
    // sample.
    for (MonoRender render : {chip_render_mono, chip_render_mono_model}) {
        EXPECT_EQ(mono_hash(render, 49716, true), "f6ff8c8e64739b4a80f8919b36cc38091d0ea0739c402a571df4cc72c298c53c");
    }
}

TEST(Regression, ConvertedRates) {
    for (MonoRender render : {chip_render_mono, chip_render_mono_model}) {
        EXPECT_EQ(mono_hash(render, 44100, false), "6bc9c106cb9f30fa954441135b3066ca4b02e4d776946ab984a6574c118226b5");
        EXPECT_EQ(mono_hash(render, 96000, true), "5e3fed6f0e507905705d2f5dc3b5c29acd8835d86557af617a46339e304300e0");
    }
}

class RegressionStereo : public ::testing::TestWithParam<StereoRender> {};

TEST_P(RegressionStereo, PansAndGains) {
    const StereoRender render = GetParam();
    auto chip = make_chip(chiptest::kClock, 48000);
    const uint8_t pans[14] = {3, 2, 1, 0, 3, 2, 1, 3, 2, 3, 1, 2, 3, 1};
    for (uint32_t t = 0; t < 14; ++t) {
        // Track 13, for example, gets gains {0.75, about 0.2}.
        const float gains[2] = {0.25f * static_cast<float>(t % 5), 1.5f - 0.1f * static_cast<float>(t)};
        chip_set_channel_pan(chip.get(), t, pans[t]);
        chip_set_channel_gains(chip.get(), t, gains);
    }
    std::vector<int32_t> out(2 * 100000);
    for (uint32_t i = 0; i < 100000; ++i) {
        // Rhythm starts at sample 50000, which is beat 20, so play's beat-0 writes do not occur in
        // this run.
        play(chip.get(), i, i >= 50000);
        // Each sample fills two adjacent int32 slots.
        render(chip.get(), &out[2 * i]);
    }
    EXPECT_EQ(sha256_hex(out.data(), out.size() * sizeof out[0]),
              "0881c37d7e8c4584ea4322fa493fb086ed5b91e14b2c40be1eda8d40bf05b073");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RegressionStereo, ::testing::Values(chip_render_stereo, chip_render_stereo_model));

}  // namespace
