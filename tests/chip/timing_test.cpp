// Output timing of the render calls and the windowed-sinc rate converter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

struct ConverterDeleter {
    // Lets ConverterPtr release a converter through rate_converter_destroy when it goes out of
    // scope.
    void operator()(RateConverter* converter) const { rate_converter_destroy(converter); }
};
using ConverterPtr = std::unique_ptr<RateConverter, ConverterDeleter>;

ConverterPtr make_converter(double input_rate, double output_rate, int32_t channels = 2) {
    ConverterPtr converter(rate_converter_create(input_rate, output_rate, channels));
    // Every converter is reset before use, so position and history start at their reset values;
    // FreshlyResetPullsZero checks that this means zero output at position 0.
    rate_converter_reset(converter.get());
    return converter;
}

// Returns −1, 0 or 1.
int sign(int16_t v) { return (v > 0) - (v < 0); }

// Fills a history with full-scale samples whose signs follow the kernel at
// an interpolation phase of one half, so that the pull exceeds 16 bits.
void fill_against_kernel(const RateConverter* converter, int16_t* history, int polarity) {
    for (int i = 0; i < 16; ++i) {
        // The taps run from distance −7.5 (i = 0) to 7.5 (i = 15). Matching each sample's sign to
        // the kernel's makes every product non-negative for polarity 1 and non-positive for −1, so
        // the sum is 32767 times the sum of the absolute kernel values.
        const int16_t k = kernel_value(converter->kernel, (i - 7.0) - 0.5);
        history[i] = static_cast<int16_t>(32767 * sign(k) * polarity);
    }
}

}  // namespace

TEST(Kernel, UnscaledEntries) {
    for (auto [input, output] : {std::pair{kChipRate, 96000.0}, std::pair{1.0, 1.0}, std::pair{kChipRate, 49717.0}}) {
        ConverterPtr c = make_converter(input, output);
        SCOPED_TRACE(testing::Message() << input << " -> " << output);
        const int16_t* k = c->kernel;
        // Entry 0 is 4095, one below 4096, and every multiple of 256 after it is 0. So 256 entries
        // span one unit of distance, and the sinc's zeros fall on whole distances. All three rate
        // pairs give this same unscaled kernel.
        EXPECT_EQ(k[0], 4095);
        EXPECT_EQ(k[64], 3673);
        EXPECT_EQ(k[128], 2566);
        for (int i = 256; i <= 1792; i += 256) EXPECT_EQ(k[i], 0) << i;
        // Entry 384 is distance 1.5. The deepest lobe is at entry 360, about distance 1.41, with a
        // value of −782.
        EXPECT_EQ(k[384], -753);
        EXPECT_EQ(k[2047], 0);
        int smallest = 0;
        for (int i = 1; i < 2048; ++i) {
            if (k[i] < k[smallest]) smallest = i;
        }
        EXPECT_EQ(smallest, 360);
        EXPECT_EQ(k[360], -782);
    }
}

TEST(Kernel, ScaledEntries) {
    // An output rate below the chip rate gives a scaled kernel: entry 0 drops to 3633, and entry
    // 256 is no longer zero.
    ConverterPtr c44 = make_converter(kChipRate, 44100.0);
    EXPECT_EQ(c44->ratio, kChipRate / 44100.0);
    EXPECT_EQ(c44->channel_count, 2);
    EXPECT_EQ(c44->kernel[0], 3633);
    EXPECT_EQ(c44->kernel[128], 2534);
    EXPECT_EQ(c44->kernel[256], 430);
    ConverterPtr c22 = make_converter(kChipRate, 22050.0);
    // At 22050 Hz even the last entry is nonzero.
    EXPECT_EQ(c22->kernel[2047], -69);
}

TEST(Kernel, Functions) {
    EXPECT_EQ(normalized_sinc(0.0), 1.0);
    EXPECT_NEAR(normalized_sinc(0.5), 2.0 / 3.141592653589793, 1e-15);
    EXPECT_NEAR(normalized_sinc(1.0), 0.0, 1e-15);
    EXPECT_NEAR(blackman_window(0.5), 1.0, 1e-15);
    EXPECT_NEAR(blackman_window(0.0), 0.0, 1e-15);
    EXPECT_LT(windowed_sinc(0.0), 1.0);  // 4095, not 4096, at entry 0
    EXPECT_NEAR(windowed_sinc(8.0), 0.0, 1e-15);
    // The window maps distance −8..8 onto 0..1, with its peak at 0.5; distance 1.5, for example,
    // reads the window at 0.546875. At distance 8 the window is 0, so the product is 0.
    EXPECT_NEAR(windowed_sinc(1.5), normalized_sinc(1.5) * blackman_window(0.5 * 1.5 / 8.0 + 0.5), 1e-15);
}

TEST(Kernel, ValueReadsTheEntryAtTheTruncatedDistance) {
    std::vector<int16_t> kernel(2048);
    for (int i = 0; i < 2048; ++i) kernel[i] = static_cast<int16_t>(i);
    // The index is |distance| × 256, truncated and capped at 2047. So 2.5 gives 640, −3.999 gives
    // 1023.74 → 1023, 0.0039 gives 0.998 → 0, and 8.0 gives 2048, capped to 2047.
    const std::pair<double, int16_t> cases[] = {
        {0.0, 0},     {0.001, 0},   {-0.001, 0},  {0.0039, 0},  {1.0, 256},   {-1.0, 256},
        {2.5, 640},   {-3.999, 1023}, {7.999, 2047}, {8.0, 2047}, {-8.0, 2047}, {8.5, 2047},
    };
    for (auto [distance, entry] : cases) {
        EXPECT_EQ(kernel_value(kernel.data(), distance), entry) << "distance " << distance;
    }
}

TEST(Converter, FreshlyResetPullsZero) {
    ConverterPtr c = make_converter(kChipRate, 44100.0);
    EXPECT_EQ(c->position, 0.0);
    for (int n = 0; n < 5; ++n) {
        // With an all-zero history, every pull is 0 at any phase.
        EXPECT_EQ(rate_converter_pull(c.get(), 0), 0);
        EXPECT_EQ(rate_converter_pull(c.get(), 1), 0);
        rate_converter_advance(c.get());
    }
}

TEST(Converter, PushShiftsTheHistory) {
    ConverterPtr c = make_converter(1.0, 1.0);
    // Each push shifts that channel's history by one and appends the value. Twenty pushes leave
    // the last 16, values 5 to 20, with the oldest at index 0.
    for (int16_t v = 1; v <= 20; ++v) rate_converter_push(c.get(), 0, v);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c->history[0][i], 5 + i) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c->history[1][i], 0) << i;
}

TEST(Converter, AdvanceKeepsTheFraction) {
    ConverterPtr c = make_converter(3.0, 4.0);
    EXPECT_EQ(c->ratio, 0.75);
    // Each advance adds the ratio 0.75 and keeps only the fraction: 0.75, then 1.5 → 0.5, 1.25 →
    // 0.25, and 1.0 → 0.0.
    for (double expected : {0.75, 0.5, 0.25, 0.0, 0.75}) {
        rate_converter_advance(c.get());
        EXPECT_EQ(c->position, expected);
    }
}

// At phase 0 only the tap at distance 0 counts (entry 0, 4095); the sum is
// shifted right arithmetically, so negative results round down.
TEST(Converter, PullShiftsTheSumArithmetically) {
    ConverterPtr c = make_converter(1.0, 1.0);
    rate_converter_push(c.get(), 0, 1000);
    rate_converter_push(c.get(), 1, -1000);
    // Eight more pushes move the first value to index 7, which is the tap at distance 0 when the
    // phase is 0.
    for (int i = 0; i < 8; ++i) {
        rate_converter_push(c.get(), 0, 0);
        rate_converter_push(c.get(), 1, 0);
    }
    ASSERT_EQ(c->history[0][7], 1000);
    EXPECT_EQ(rate_converter_pull(c.get(), 0), 999);    // 4,095,000 >> 12
    EXPECT_EQ(rate_converter_pull(c.get(), 1), -1000);  // -4,095,000 >> 12
}

TEST(Converter, PullDoesNotSaturate) {
    ConverterPtr c = make_converter(1.0, 1.0);
    fill_against_kernel(c.get(), c->history[0], 1);
    // At phase 0.5 no tap falls on a kernel zero. The sum 32767 × 7870 >> 12 no longer fits in 16
    // bits, and the pull returns it whole.
    c->position = 0.5;
    EXPECT_EQ(rate_converter_pull(c.get(), 0), 62958);  // 32767 x 7870 >> 12
}

TEST(Timing, ConverterDecision) {
    struct Case {
        uint32_t clock, rate;
        bool converter;
    };
    // At kClock, both 49715 and 49716 Hz run without a converter, while 49717 Hz gets one. At
    // 3579552 Hz, only 49716 Hz runs without one. Any converter has two channels, a ratio of
    // chip_rate over the output rate, and position 0.
    const Case cases[] = {
        {kClock, 49715, false},  {kClock, 49716, false},  {kClock, 49717, true},
        {kClock, 44100, true},   {kClock, 96000, true},   {3579552, 49716, false},
        {3579552, 49715, true},  {3579552, 49717, true},
    };
    for (const Case& c : cases) {
        ChipPtr chip = make_chip(c.clock, c.rate);
        EXPECT_EQ(chip->resampler != nullptr, c.converter) << c.clock << " Hz, " << c.rate << " Hz";
        if (chip->resampler != nullptr) {
            EXPECT_EQ(chip->resampler->channel_count, 2);
            EXPECT_EQ(chip->resampler->ratio, chip->chip_rate / c.rate);
            EXPECT_EQ(chip->resampler->position, 0.0);
        }
    }
    ChipPtr above = make_chip(kClock, 49717);
    // An output rate above the chip rate gets the unscaled kernel.
    EXPECT_EQ(above->resampler->kernel[0], 4095);  // unscaled kernel
}

// At 49,716 Hz every output sample runs one internal step, except a few that
// run none and repeat the previous sample.
TEST(Timing, SweepRateRunsOneStepAlmostAlways) {
    ChipPtr chip = make_chip();
    // Register 0x20 gets 0x19, which includes the 0x10 bit that contrived_start sets to key a
    // note. Channel 0 is therefore keyed, so each repeated sample is checked against a live
    // output.
    chip_write_register(chip.get(), 0x30, 0x30);
    chip_write_register(chip.get(), 0x10, 0x15);
    chip_write_register(chip.get(), 0x20, 0x19);
    std::vector<uint32_t> idle;
    int16_t previous = 0;
    for (uint32_t sample = 1; sample <= 13565952; ++sample) {
        const uint32_t before = chip->env_tick;
        const int16_t value = chip_render_mono(chip.get());
        // env_tick counts internal steps, so this difference is the number of steps run for one
        // sample. Unsigned subtraction keeps it right even across a wraparound.
        const uint32_t steps = chip->env_tick - before;
        if (steps == 0) {
            idle.push_back(sample);
            // A sample that runs no step returns the previous output unchanged.
            ASSERT_EQ(value, previous) << "sample " << sample;
        } else {
            ASSERT_EQ(steps, 1u) << "sample " << sample;
        }
        previous = value;
    }
    // Over this run exactly 26 samples are idle. The first is sample 511365, and the rest follow
    // at gaps of 511364 or 511365.
    ASSERT_EQ(idle.size(), 26u);
    EXPECT_EQ(idle[0], 511365u);
    EXPECT_EQ(idle[1], 1022730u);
    EXPECT_EQ(idle[2], 1534094u);
    for (size_t i = 1; i < idle.size(); ++i) {
        const uint32_t gap = idle[i] - idle[i - 1];
        EXPECT_TRUE(gap == 511364 || gap == 511365) << "gap " << gap;
    }
}

TEST(Timing, AboveTheChipRateSomeSamplesRunNoStep) {
    ChipPtr chip = make_chip(kClock, 96000);
    const uint32_t samples = 96000;
    uint32_t idle = 0;
    for (uint32_t n = 0; n < samples; ++n) {
        const uint32_t before = chip->env_tick;
        chip_render_mono(chip.get());
        const uint32_t steps = chip->env_tick - before;
        ASSERT_LE(steps, 1u);
        idle += steps == 0;
        // After every sample, the time accumulator stays within [0, output rate).
        ASSERT_GE(chip->time_acc, 0.0);
        ASSERT_LT(chip->time_acc, 96000.0);
    }
    const double average = static_cast<double>(chip->env_tick) / samples;
    // On average each output sample runs about 0.5178 steps. Since each sample runs 0 or 1 step,
    // the idle count equals samples minus steps.
    EXPECT_GE(average, 0.5178);
    EXPECT_LT(average, 0.5179);
    EXPECT_EQ(idle, samples - chip->env_tick);
}

TEST(Timing, BelowTheChipRateSomeSamplesRunTwoSteps) {
    ChipPtr chip = make_chip(kClock, 44100);
    uint32_t two = 0;
    for (int n = 0; n < 44100; ++n) {
        const uint32_t before = chip->env_tick;
        chip_render_mono(chip.get());
        const uint32_t steps = chip->env_tick - before;
        ASSERT_GE(steps, 1u);
        ASSERT_LE(steps, 2u);
        two += steps == 2;
    }
    // At 44100 Hz each sample runs one or two steps. One second's worth of samples runs 49715 or
    // 49716 steps, so the number of two-step samples is that total minus 44100.
    EXPECT_GE(chip->env_tick, 49715u);
    EXPECT_LE(chip->env_tick, 49716u);
    EXPECT_EQ(two, chip->env_tick - 44100);
}

// With a converter the render cuts the pulled value to its low 16 bits.
TEST(Timing, MonoRenderWrapsThePulledValue) {
    ChipPtr chip = make_chip(kClock, 96000);
    RateConverter* c = chip->resampler;
    fill_against_kernel(c, c->history[0], 1);
    // The position starts at 1.5 minus the ratio, so the render's advance lands it on 1.5, whose
    // fraction is the phase 0.5 that fill_against_kernel is built for. The test's own pull
    // afterwards reads that same state.
    c->position = 1.5 - c->ratio;
    chip->time_acc = chip->chip_rate;  // no internal step for this sample
    const int16_t value = chip_render_mono(chip.get());
    EXPECT_EQ(chip->env_tick, 0u);
    const int32_t pulled = rate_converter_pull(c, 0);
    ASSERT_GT(pulled, 32767);
    // The render keeps only the low 16 bits of the pull, so a pull above 32767 comes out negative.
    EXPECT_EQ(value, static_cast<int16_t>(pulled));
    EXPECT_EQ(chip->mix_out[0], value);
}

TEST(Timing, StereoRenderWithConverterPullsBothChannelsAtOnePhase) {
    ChipPtr chip = make_chip(kClock, 96000);
    RateConverter* c = chip->resampler;
    fill_against_kernel(c, c->history[0], 1);
    // The right history uses the opposite signs, so its pull is the left pull negated, or one
    // lower because the shift rounds down.
    fill_against_kernel(c, c->history[1], -1);
    c->position = 1.5 - c->ratio;
    chip->time_acc = chip->chip_rate;
    chip->mix_out[0] = 11;
    chip->mix_out[1] = 22;
    int32_t frame[2];
    chip_render_stereo(chip.get(), frame);
    EXPECT_EQ(chip->env_tick, 0u);
    const int32_t left = rate_converter_pull(c, 0);
    const int32_t right = rate_converter_pull(c, 1);
    ASSERT_GT(left, 32767);
    EXPECT_TRUE(right == -left || right == -left - 1) << left << " " << right;
    EXPECT_EQ(frame[0], static_cast<int16_t>(left));
    EXPECT_EQ(frame[1], static_cast<int16_t>(right));
    // With no internal step the mixes keep their values, and the frame comes from the converter
    // alone.
    EXPECT_EQ(chip->mix_out[0], 11);
    EXPECT_EQ(chip->mix_out[1], 22);
}

TEST(Timing, StereoRenderWithConverterSettlesOnTheMixes) {
    ChipPtr chip = make_chip(kClock, 44100);
    chip_set_mute_mask(chip.get(), 0x3FFF);
    chip->track_out[0] = 1000;
    chip->track_out[1] = -1000;
    // Pan 2 sends channel 0 to the left mix only, and pan 1 sends channel 1 to the right mix only,
    // as the mix checks below show.
    chip_set_channel_pan(chip.get(), 0, 2);
    chip_set_channel_pan(chip.get(), 1, 1);
    int32_t frame[2] = {};
    for (int n = 0; n < 100; ++n) chip_render_stereo(chip.get(), frame);
    EXPECT_EQ(chip->mix_out[0], 1000);
    EXPECT_EQ(chip->mix_out[1], -1000);
    // After 100 frames the converter has settled to within 20 of the mix. The right output is
    // again the left one negated, or one lower.
    EXPECT_NEAR(frame[0], 1000, 20);
    EXPECT_TRUE(frame[1] == -frame[0] || frame[1] == -frame[0] - 1) << frame[0] << " " << frame[1];
}

TEST(Timing, RenderWithoutConverterDeliversTheMixes) {
    ChipPtr chip = make_chip();
    chip_set_mute_mask(chip.get(), 0x3FFF);
    chip->track_out[2] = -700;
    chip->track_out[3] = 300;
    chip_set_channel_pan(chip.get(), 3, 2);
    int32_t frame[2];
    chip_render_stereo(chip.get(), frame);
    // Channel 3 at pan 2 reaches only the left mix, while channel 2 at its default reaches both.
    // That gives left −700 + 300 = −400 and right −700, and the mono render also returns −400.
    EXPECT_EQ(frame[0], -400);
    EXPECT_EQ(frame[1], -700);
    EXPECT_EQ(chip_render_mono(chip.get()), -400);

    ChipPtr loud = make_chip();
    chip_set_mute_mask(loud.get(), 0x3FFF);
    loud->track_out[2] = 32767;
    loud->track_out[3] = 32767;
    // 32767 + 32767 = 65534, which is −2 as a 16-bit value; the sum is not clamped.
    EXPECT_EQ(chip_render_mono(loud.get()), -2);  // the sum wraps
}
