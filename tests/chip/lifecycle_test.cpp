// Chip creation, reset, output-rate changes and the independence of chips.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

// Entries 2 to 37 hold voices 1 to 18, two patches each. Entries 0 and 1, voice 0, follow the
// registers and are checked separately.
void expect_voices_1_to_18_of_set(const Ym2413Chip* chip, int set) {
    for (int entry = 2; entry < 38; ++entry) {
        EXPECT_EQ(fields(chip->patches[entry]), fields(tone_set_patches[set][entry]))
            << "entry " << entry << " of tone set " << set;
    }
}

// Scans the 16-sample history of each converter channel. It returns true only if every sample is
// 0, the state a restart must leave.
bool history_is_empty(const RateConverter* converter) {
    for (int ch = 0; ch < converter->channel_count; ++ch) {
        for (int i = 0; i < 16; ++i) {
            if (converter->history[ch][i] != 0) return false;
        }
    }
    return true;
}

}  // namespace

// With its defaults, make_chip uses kClock and kSweepRate, a rate at which the chip creates no
// resampler.
TEST(Lifecycle, CreateStartsAtPowerOn) {
    ChipPtr chip = make_chip();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->master_clock, kClock);
    EXPECT_EQ(chip->sample_rate, kSweepRate);
    EXPECT_EQ(chip->variant, 0);
    EXPECT_EQ(chip->io_address, 0u);
    EXPECT_EQ(chip->chip_rate, kChipRate);
    EXPECT_EQ(chip->out_increment, 49716.0);
    EXPECT_EQ(chip->time_acc, 0.0);
    EXPECT_EQ(chip->resampler, nullptr);
    for (int a = 0; a < 64; ++a) EXPECT_EQ(chip->regs[a], 0) << "register " << a;
    EXPECT_EQ(chip->test_bits, 0);
    EXPECT_EQ(chip->key_bits, 0u);
    EXPECT_EQ(chip->rhythm_on, 0);
    EXPECT_EQ(chip->env_tick, 0u);
    // The noise register starts at 1, not 0.
    EXPECT_EQ(chip->noise_lfsr, 1u);
    EXPECT_EQ(chip->mute_mask, 0u);
    for (int n = 0; n < 9; ++n) EXPECT_EQ(chip->channel_voice[n], 0);
    for (int i = 0; i < 18; ++i) {
        const FmSlot& slot = chip->slots[i];
        EXPECT_EQ(slot.index, i);
        // Slots alternate by kind: even indexes are kind 0 and odd ones kind 1, so slots 2n and 2n
        // + 1 form channel n's pair.
        EXPECT_EQ(slot.slot_kind, i % 2) << "slot " << i;
        EXPECT_EQ(slot.env_state, ENV_RELEASE) << "slot " << i;
        EXPECT_EQ(slot.env_level, 127u) << "slot " << i;
        EXPECT_EQ(slot.dirty & DIRTY_ALL, DIRTY_ALL) << "slot " << i;
        // With every channel on voice 0, each slot points at patch 0 or 1 according to its kind.
        EXPECT_EQ(slot.patch, &chip->patches[i % 2]) << "slot " << i;
        EXPECT_EQ(slot.keyed, 0);
        EXPECT_EQ(slot.hold_phase, 0);
        EXPECT_EQ(slot.phase_acc, 0u);
    }
    // Voice 0 is blank because registers 0 to 7 start at 0.
    EXPECT_EQ(fields(chip->patches[0]), fields(blank_patch));
    EXPECT_EQ(fields(chip->patches[1]), fields(blank_patch));
    expect_voices_1_to_18_of_set(chip.get(), 0);
    // Entries 0 to 14 start with pan 3 and gain 1 on both sides. Entry 15 starts with pan 0 and
    // zero gains.
    for (int t = 0; t < 15; ++t) {
        EXPECT_EQ(chip->pan_bits[t], 3);
        EXPECT_EQ(chip->pan_gain[t][0], 1.0f);
        EXPECT_EQ(chip->pan_gain[t][1], 1.0f);
    }
    EXPECT_EQ(chip->pan_bits[15], 0);
    EXPECT_EQ(chip->pan_gain[15][0], 0.0f);
    EXPECT_EQ(chip->pan_gain[15][1], 0.0f);
    for (int t = 0; t < 14; ++t) EXPECT_EQ(chip->track_out[t], 0);
    EXPECT_EQ(chip->mix_out[0], 0);
    EXPECT_EQ(chip->mix_out[1], 0);
}

TEST(Lifecycle, ResetKeepsLoadedVoicesVariantPanEntry15AndMix) {
    ChipPtr chip = make_chip();
    // The tone set, variant, entry-15 pan and gains, entry-4 pan and mute mask give reset
    // something to keep or to clear.
    chip_load_tone_set(chip.get(), 2);
    chip_set_variant(chip.get(), 1);
    chip_set_channel_pan(chip.get(), 15, 2);
    const float gains[2] = {0.25f, 0.75f};
    chip_set_channel_gains(chip.get(), 15, gains);
    chip_set_channel_pan(chip.get(), 4, 0);
    chip_set_mute_mask(chip.get(), 0x1F);
    // Values no call sets, put in by hand to see that reset leaves them.
    chip->mix_out[0] = 123;
    chip->mix_out[1] = -456;
    chip->trem_level = 7;
    chip->short_noise_bit = 1;
    chip->track_out[3] = 99;
    // These writes give reset something to zero: 0x02 is a voice-0 register, and 0x33 moves
    // channel 3 to voice 5.
    chip_write_register(chip.get(), 0x02, 0x3F);
    chip_write_register(chip.get(), 0x33, 0x57);

    chip_reset(chip.get());

    expect_voices_1_to_18_of_set(chip.get(), 2);
    // Voice 0 follows the registers, which reset writes to 0.
    EXPECT_EQ(fields(chip->patches[0]), fields(blank_patch));
    EXPECT_EQ(chip->regs[0x02], 0);
    EXPECT_EQ(chip->regs[0x33], 0);
    // Channel 3's voice follows register 0x33, which is now 0.
    EXPECT_EQ(chip->channel_voice[3], 0);
    EXPECT_EQ(chip->variant, 1);
    EXPECT_EQ(chip->pan_bits[15], 2);
    EXPECT_EQ(chip->pan_gain[15][0], 0.25f);
    EXPECT_EQ(chip->pan_gain[15][1], 0.75f);
    // Entry 4 goes back to pan 3, while entry 15 keeps what was set before the reset.
    EXPECT_EQ(chip->pan_bits[4], 3);
    EXPECT_EQ(chip->mute_mask, 0u);
    EXPECT_EQ(chip->mix_out[0], 123);
    EXPECT_EQ(chip->mix_out[1], -456);
    EXPECT_EQ(chip->trem_level, 7);
    EXPECT_EQ(chip->short_noise_bit, 1);
    // The tracks are cleared, although the mix outputs are kept.
    EXPECT_EQ(chip->track_out[3], 0);

    uint8_t dump[19 * 8];
    // 37 is odd, so i * 37 + 11 gives a different byte for each of the 152 positions, and a field
    // unpacked from the wrong offset shows.
    for (int i = 0; i < 19 * 8; ++i) dump[i] = static_cast<uint8_t>(i * 37 + 11);
    chip_load_patch_dump(chip.get(), dump);
    chip_reset(chip.get());
    // The loop starts at voice 1. Voice 0, the dump's first eight bytes, follows the registers,
    // which reset clears.
    for (int v = 1; v < 19; ++v) {
        EXPECT_EQ(fields(chip->patches[2 * v]), unpacked(dump + 8 * v, 0)) << "voice " << v;
        EXPECT_EQ(fields(chip->patches[2 * v + 1]), unpacked(dump + 8 * v, 1)) << "voice " << v;
    }
}

TEST(Lifecycle, CreateAlwaysStartsWithToneSet0AndVariant0) {
    // A tone set and variant changed on one chip must not carry over into a chip created after it.
    ChipPtr first = make_chip();
    chip_load_tone_set(first.get(), 1);
    chip_set_variant(first.get(), 1);
    ChipPtr second = make_chip();
    EXPECT_EQ(second->variant, 0);
    expect_voices_1_to_18_of_set(second.get(), 0);
}

TEST(Lifecycle, NullChipIsIgnoredWhereAllowed) {
    // These functions accept a null chip, and the mute setters return 0 for it.
    chip_reset(nullptr);
    chip_refresh_all(nullptr);
    EXPECT_EQ(chip_set_mute_mask(nullptr, 5), 0u);
    EXPECT_EQ(chip_flip_mute_mask(nullptr, 5), 0u);
}

TEST(Lifecycle, SetOutputRateWithSameRateRestartsConverterAndTiming) {
    ChipPtr chip = make_chip(kClock, 44100);
    ASSERT_NE(chip->resampler, nullptr);
    // 0x20 = 0x18 keys channel 0 through bit 4, so its two slots set key_bits to 3.
    chip_write_register(chip.get(), 0x30, 0x30);
    chip_write_register(chip.get(), 0x10, 0x80);
    chip_write_register(chip.get(), 0x20, 0x18);
    for (int i = 0; i < 300; ++i) chip_render_mono(chip.get());
    // These asserts ensure the timing, the converter position and the history are nonzero, so
    // their return to 0 is the setter's doing.
    ASSERT_NE(chip->time_acc, 0.0);
    ASSERT_NE(chip->resampler->position, 0.0);
    ASSERT_FALSE(history_is_empty(chip->resampler));
    // Kept to show that the setter does not rewind the chip's steps.
    const uint32_t ticks = chip->env_tick;

    chip_set_output_rate(chip.get(), 44100);

    EXPECT_EQ(chip->time_acc, 0.0);
    ASSERT_NE(chip->resampler, nullptr);
    EXPECT_EQ(chip->resampler->position, 0.0);
    EXPECT_TRUE(history_is_empty(chip->resampler));
    // Registers and slots are untouched.
    EXPECT_EQ(chip->regs[0x20], 0x18);
    EXPECT_EQ(chip->env_tick, ticks);
    EXPECT_EQ(chip->key_bits, 3u);
}

TEST(Lifecycle, SetOutputRateWithoutConverterRestartsTiming) {
    ChipPtr chip = make_chip(kClock, 44100);
    // Switching to kSweepRate leaves no converter and gives out_increment its value at creation.
    chip_set_output_rate(chip.get(), kSweepRate);
    EXPECT_EQ(chip->sample_rate, kSweepRate);
    EXPECT_EQ(chip->out_increment, 49716.0);
    EXPECT_EQ(chip->resampler, nullptr);
    chip_render_mono(chip.get());
    chip_render_mono(chip.get());
    // Two renders move time_acc off 0, so the second call to the setter has something to reset.
    ASSERT_NE(chip->time_acc, 0.0);
    chip_set_output_rate(chip.get(), kSweepRate);
    EXPECT_EQ(chip->time_acc, 0.0);
}

// Rate 0 stands for the chip's own rate: one internal step per sample and no
// converter, whether given at creation or later.
TEST(Lifecycle, OutputRateZeroRunsOneStepPerSample) {
    // The clock varies, as does whether rate 0 is given at creation or through the setter. The
    // outcome must be the same in every case.
    struct Case {
        uint32_t clock;
        bool through_setter;
    };
    const Case cases[] = {{kClock, false}, {kClock, true}, {1000000, false}, {4000000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << " setter " << c.through_setter);
        ChipPtr chip = make_chip(c.clock, c.through_setter ? 44100 : 0);
        if (c.through_setter) chip_set_output_rate(chip.get(), 0);
        EXPECT_EQ(chip->resampler, nullptr);
        for (uint32_t i = 1; i <= 2000; ++i) {
            chip_render_mono(chip.get());
            // env_tick counts chip steps, so after render i it must read i. The ASSERT stops at
            // the first miss instead of reporting up to 2000 failures.
            ASSERT_EQ(chip->env_tick, i);
        }
        int32_t out[2];
        // A stereo render advances by the same single step.
        chip_render_stereo(chip.get(), out);
        EXPECT_EQ(chip->env_tick, 2001u);
    }
}

TEST(Lifecycle, RefreshAllRepointsSlotsAndMarksEverySlot) {
    ChipPtr chip = make_chip();
    // 0x50 moves channel 3 to voice 5, whose patches are entries 10 and 11.
    chip_write_register(chip.get(), 0x33, 0x50);
    // No call leaves a slot's patch elsewhere than its channel's voice: the
    // test puts it there to see chip_refresh_all point it back.
    chip->slots[6].patch = &blank_patch;
    // The dirty bits are cleared first, so DIRTY_ALL afterward can only come from
    // chip_refresh_all.
    clear_dirty(chip.get());
    chip_refresh_all(chip.get());
    EXPECT_EQ(chip->slots[6].patch, &chip->patches[10]);
    EXPECT_EQ(chip->slots[7].patch, &chip->patches[11]);
    EXPECT_EQ(chip->channel_voice[3], 5);
    // Every slot is marked, not just the pair whose voice changed.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(chip->slots[i].dirty, DIRTY_ALL) << "slot " << i;
}

// Plays the same note on a chip and records what it renders.
static std::vector<int32_t> play(Ym2413Chip* chip, Ym2413Chip* other, int samples) {
    // Puts channel 0 on voice 3 and keys it through bit 4 of 0x1A.
    chip_write_register(chip, 0x30, 0x30);
    chip_write_register(chip, 0x10, 0x40);
    chip_write_register(chip, 0x20, 0x1A);
    std::vector<int32_t> out;
    for (int i = 0; i < samples; ++i) {
        // When given, the other chip gets changing writes to every channel and to its rhythm
        // register, plus a stereo render, between each of the chip's samples. Any state shared
        // between the two chips would change the recorded samples.
        if (other != nullptr) {
            chip_write_register(other, 0x30 + static_cast<uint32_t>(i % 9), static_cast<uint8_t>(i));
            chip_write_register(other, 0x20 + static_cast<uint32_t>(i % 9), static_cast<uint8_t>(0x10 | i));
            // i & 0x3F switches the rhythm bit and the five rhythm keys on and off as i advances.
            chip_write_register(other, 0x0E, static_cast<uint8_t>(i & 0x3F));
            int32_t frame[2];
            chip_render_stereo(other, frame);
        }
        out.push_back(chip_render_mono(chip));
    }
    return out;
}

TEST(Lifecycle, TwoChipsRenderIndependently) {
    ChipPtr alone = make_chip(kClock, kSweepRate);
    const std::vector<int32_t> expected = play(alone.get(), nullptr, 3000);
    bool any_sound = false;
    for (int32_t v : expected) any_sound |= v != 0;
    // Guards against the comparison passing on two silent runs.
    ASSERT_TRUE(any_sound);

    ChipPtr a = make_chip(kClock, kSweepRate);
    // The second chip differs in clock, output rate and tone set, so any leak through shared state
    // would alter the sound.
    ChipPtr b = make_chip(4000000, 44100);
    chip_load_tone_set(b.get(), 2);
    EXPECT_EQ(play(a.get(), b.get(), 3000), expected);
}
