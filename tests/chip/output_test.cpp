// Operator output, the rhythm voices, the tracks, muting and the two mixes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

// The tests fill tracks with this value, so a track still holding it afterward was not written by
// the step.
constexpr int16_t kSentinel = 12345;  // no track can compute this value

class Output : public testing::Test {
protected:
    // Each test gets a fresh chip with the default clock and rate.
    void SetUp() override { chip_ = make_chip(); }

    Ym2413Chip* chip() { return chip_.get(); }
    FmSlot& slot(int i) { return chip_->slots[i]; }

    // A silent modulator and a carrier at full level on the given phase.
    void freeze_pair(int channel, uint32_t carrier_phase) {
        // Channel n's modulator is slot 2n and its carrier is slot 2n + 1.
        freeze_slot(slot(2 * channel), 127, 0);
        freeze_slot(slot(2 * channel + 1), 0, carrier_phase);
    }

    // Sets all 14 tracks, so a mix sees only the given value.
    void fill_tracks(int16_t value) {
        for (int16_t& t : chip_->track_out) t = value;
    }

    ChipPtr chip_;
};

}  // namespace

// A set sign bit (0x8000) selects the negative half, which is the positive value negated, minus 2:
// 0x0100 gives 2042 and 0x8100 gives -2044. Adding 0x100 to the entry halves the result in these
// pairs: 4084 to 2042, and 2048 to 1024.
TEST(LogToAmplitude, Values) {
    const std::pair<uint16_t, int16_t> cases[] = {
        {0x0000, 4084},  {0x8000, -4086}, {0x00FF, 2048}, {0x0100, 2042}, {0x01FF, 1024},
        {0x8100, -2044}, {0x0A00, 2},     {0x8A00, -4},   {0x0B00, 0},    {0x8B00, -2},
        {0x1700, 0},     {0x9700, -2},
    };
    for (auto [x, amplitude] : cases) EXPECT_EQ(log_to_amplitude(x), amplitude) << std::hex << x;
}

TEST_F(Output, SlotAmplitude) {
    FmSlot& s = slot(1);
    struct Case {
        uint16_t entry;
        uint32_t env_level;
        uint16_t level_offset;
        uint8_t tremolo;
        int16_t amplitude;
    };
    // Tremolo 13 alone lowers 4084 to 2326. An offset of 200 acts as 127 and leaves 16. From env
    // 124 up, both halves give 0, while env 123 with further attenuation still gives -2 on the
    // negative half.
    const Case cases[] = {
        {0, 0, 0, 0, 4084},
        {0x8000, 0, 0, 0, -4086},
        {0, 0, 0, 13, 2326},                  // tremolo adds to the attenuation
        {0, 0, 200, 0, 16},                   // the attenuation is limited to 127
        {0x8000 | 2137, 123, 100, 0, -2},     // fully attenuated negative half: -2
        {0x8000 | 2137, 123, 0, 13, -2},
        {2137, 123, 100, 0, 0},
        {4095, 0, 0, 0, 0},                   // half-wave silence
        {0, 124, 0, 0, 0},                    // above 123: nothing, on both halves
        {0x8000, 124, 0, 0, 0},
        {0x8000 | 2137, 125, 0, 0, 0},
        {0x8000, 126, 0, 0, 0},
        {0x8000, 127, 0, 0, 0},
    };
    for (const Case& c : cases) {
        s.env_level = c.env_level;
        s.level_offset = c.level_offset;
        EXPECT_EQ(slot_amplitude(c.entry, &s, c.tremolo), c.amplitude)
            << std::hex << "entry " << c.entry << std::dec << " env " << c.env_level << " level "
            << c.level_offset << " tremolo " << int(c.tremolo);
    }
}

// Worked: a carrier output of 4084 becomes -(4084) / 2 = -2042. On the second half of the wave,
// -4086 becomes 2043.
TEST_F(Output, MelodyTrackIsTheCarrierNegatedAndHalved) {
    freeze_pair(0, 250);
    EXPECT_EQ(carrier_output(chip(), 0, 0), 4084);
    chip_step(chip());
    EXPECT_EQ(chip_->track_out[0], -2042);
    mix_mono(chip());
    // The mono mix of a single sounding track equals that track.
    EXPECT_EQ(chip_->mix_out[0], -2042);

    freeze_pair(0, 512 + 250);
    chip_step(chip());
    EXPECT_EQ(chip_->track_out[0], 2043);
}

// Bit 5 of 0x0E turns on rhythm mode. Channel 6's pair then feeds track 9 unchanged, and track 6,
// its melody track, stays 0.
TEST_F(Output, BassDrumTrackKeepsTheCarrierOutput) {
    chip_write_register(chip(), 0x0E, 0x20);
    freeze_pair(6, 250);
    chip_step(chip());
    EXPECT_EQ(chip_->track_out[9], 4084);
    freeze_pair(6, 512 + 250);
    chip_step(chip());
    EXPECT_EQ(chip_->track_out[9], -4086);
    EXPECT_EQ(chip_->track_out[6], 0);
}

TEST_F(Output, ModulatorFeedback) {
    struct Case {
        uint8_t feedback;
        int32_t newest, older;
        uint32_t index;
    };
    const Case cases[] = {
        {7, 100, 60, 40},     // (100 + 60) >> 2
        {7, -100, -61, 983},  // -161 >> 2 = -41, arithmetic, wrapped into 0..1023
        {1, 300, 300, 2},     // 600 >> 8
        {0, 100, 60, 0},      // no feedback
    };
    // The feedback value written to register 0x03 sets the shift. The sum of the two history
    // entries is shifted right by 9 minus it (7 gives 2, 1 gives 8), and 0 turns feedback off.
    // After each output, the new value enters fb_history[0] and the previous newest moves to [1].
    for (const Case& c : cases) {
        chip_write_register(chip(), 0x03, c.feedback);
        freeze_slot(slot(0), 0, 0);
        slot(0).fb_history[0] = c.newest;
        slot(0).fb_history[1] = c.older;
        // The expected value is computed directly from the table index, independent of
        // modulator_output.
        const int16_t expected = slot_amplitude(full_wave_log_table[c.index], &slot(0), 0);
        EXPECT_EQ(modulator_output(chip(), 0), expected) << "feedback " << int(c.feedback);
        EXPECT_EQ(slot(0).fb_history[0], expected);
        EXPECT_EQ(slot(0).fb_history[1], c.newest);
    }
}

// With trem_level at 13, the output falls from 4084 to 2326 only once bit 7 of register 0x00
// (modulator) or 0x01 (carrier) is set.
TEST_F(Output, TremoloOnlyWhereThePatchAsks) {
    chip_->trem_level = 13;
    freeze_slot(slot(0), 0, 250);
    EXPECT_EQ(modulator_output(chip(), 0), 4084);
    chip_write_register(chip(), 0x00, 0x80);
    EXPECT_EQ(modulator_output(chip(), 0), 2326);
    freeze_slot(slot(1), 0, 250);
    EXPECT_EQ(carrier_output(chip(), 0, 0), 4084);
    chip_write_register(chip(), 0x01, 0x80);
    EXPECT_EQ(carrier_output(chip(), 0, 0), 2326);
}

// The carrier's table index combines its phase of 3 with the modulator value, for example 3 + 100
// = 103. The cases pin the index for negative and large modulator values too. Like the modulator,
// the carrier pushes its output into fb_history.
TEST_F(Output, CarrierPhaseIsModulated) {
    const std::pair<int16_t, uint32_t> cases[] = {{0, 3}, {100, 103}, {-6, 1021}, {-7, 1019}, {2040, 1019}};
    for (auto [modulator, index] : cases) {
        freeze_slot(slot(1), 0, 3);
        slot(1).fb_history[0] = 77;
        const int16_t expected = slot_amplitude(full_wave_log_table[index], &slot(1), 0);
        EXPECT_EQ(carrier_output(chip(), 0, modulator), expected) << "modulator " << modulator;
        EXPECT_EQ(slot(1).fb_history[0], expected);
        EXPECT_EQ(slot(1).fb_history[1], 77);
    }
}

TEST_F(Output, RhythmVoiceWaveIndexes) {
    chip_write_register(chip(), 0x0E, 0x20);
    // Slots 14 to 17 serve the hi-hat, snare, tom and cymbal, in that order.
    for (int i = 14; i < 18; ++i) freeze_slot(slot(i), 0, 0);
    // The rhythm voices take no tremolo even when their patch asks for it.
    chip_->patches[34].tremolo = 1;
    chip_->trem_level = 13;
    auto amplitude = [&](int s, uint32_t index) {
        return slot_amplitude(slot(s).wave[index], &slot(s), 0);
    };
    struct Case {
        uint8_t short_bit;
        uint32_t noise;
        uint32_t sd_phase;
        uint32_t hh_index, sd_index, cym_index;
    };
    // Each case sets the short-noise bit, the noise register's low bit and the snare's phase, and
    // gives the wave index that HH, SD and the cymbal must each read from their own slot's table.
    const Case cases[] = {
        {1, 1, 0x100, 720, 768, 768},
        {1, 0, 0x100, 564, 512, 768},
        {0, 1, 0x0FF, 52, 0, 256},
        {0, 0, 0x2FF, 208, 256, 256},
    };
    for (const Case& c : cases) {
        chip_->short_noise_bit = c.short_bit;
        chip_->noise_lfsr = 0x400100 | c.noise;
        slot(15).phase_out = c.sd_phase;
        SCOPED_TRACE(testing::Message() << "short " << int(c.short_bit) << " noise " << c.noise);
        EXPECT_EQ(hihat_output(chip()), amplitude(14, c.hh_index));
        EXPECT_EQ(snare_output(chip()), amplitude(15, c.sd_index));
        EXPECT_EQ(cymbal_output(chip()), amplitude(17, c.cym_index));
    }
    slot(16).phase_out = 300;
    // The tom uses its slot's phase as the index directly, with no noise involved.
    EXPECT_EQ(tom_output(chip()), amplitude(16, 300));
    // Each voice reads its own slot's wave table.
    slot(15).wave = half_wave_log_table;
    chip_->noise_lfsr = 1;
    slot(15).phase_out = 0x100;
    EXPECT_EQ(snare_output(chip()), 0);
}

// HH and SD read the noise bit after the first 14 clocks of the step.
TEST_F(Output, RhythmStepReadsNoiseAfter14Clocks) {
    chip_write_register(chip(), 0x0E, 0x20);
    for (int i = 14; i < 18; ++i) freeze_slot(slot(i), 0, 0);
    // Each phase_acc is its phase_out shifted left by 9, so the two stay consistent.
    slot(14).phase_acc = 4 << 9;  // short noise 1
    slot(14).phase_out = 4;
    slot(15).phase_acc = 0x100 << 9;
    slot(15).phase_out = 0x100;
    // A second chip serves as a reference noise register. Fourteen clocks give the bit that HH and
    // SD must use, and 4 more bring it to the 18 clocks that one step makes.
    ChipPtr noise = make_chip();
    for (uint32_t start = 1; start < 200; start += 7) {
        chip_->noise_lfsr = start;
        noise->noise_lfsr = start;
        noise_clock(noise.get(), 14);
        const uint32_t bit = noise->noise_lfsr & 1;
        chip_step(chip());
        EXPECT_EQ(chip_->track_out[10], slot_amplitude(full_wave_log_table[bit ? 720 : 564], &slot(14), 0))
            << "start " << start;
        EXPECT_EQ(chip_->track_out[11], slot_amplitude(full_wave_log_table[bit ? 768 : 512], &slot(15), 0))
            << "start " << start;
        noise_clock(noise.get(), 4);
        EXPECT_EQ(chip_->noise_lfsr, noise->noise_lfsr);
    }
}

// Muting skips the channel's output and its modulator's feedback update, so the track and the
// history stay as they were.
TEST_F(Output, MutedTrackKeepsItsLastValue) {
    freeze_pair(0, 250);
    chip_step(chip());
    ASSERT_EQ(chip_->track_out[0], -2042);
    EXPECT_EQ(chip_set_mute_mask(chip(), 1), 0u);
    // Env 127 would silence the carrier, so a track still at -2042 shows that nothing was
    // computed.
    slot(1).env_level = 127;
    slot(0).fb_history[0] = 1000;
    slot(0).fb_history[1] = 2000;
    chip_step(chip());
    EXPECT_EQ(chip_->track_out[0], -2042);
    EXPECT_EQ(slot(0).fb_history[0], 1000);
    EXPECT_EQ(slot(0).fb_history[1], 2000);
    mix_mono(chip());
    EXPECT_EQ(chip_->mix_out[0], -2042);
    int32_t frame[2];
    // With pan 3 and gain 1, the stereo render gives the kept value on both sides.
    chip_render_stereo(chip(), frame);
    EXPECT_EQ(frame[0], -2042);
    EXPECT_EQ(frame[1], -2042);

    chip_set_mute_mask(chip(), 0);
    chip_step(chip());
    // After unmuting, the silent carrier yields 0 and the feedback history shifts again, with 1000
    // moving into [1].
    EXPECT_EQ(chip_->track_out[0], 0);
    EXPECT_EQ(slot(0).fb_history[1], 1000);
}

TEST_F(Output, MutedChannelStillAdvancesItsSlots) {
    // 0x11 and a keyed 0x21 make channel 1 sound. Slot 3 is its carrier.
    chip_write_register(chip(), 0x11, 0x80);
    chip_write_register(chip(), 0x21, 0x18);
    chip_set_mute_mask(chip(), 1u << 1);
    chip_->track_out[1] = kSentinel;
    const uint32_t phase = slot(3).phase_acc;
    for (int i = 0; i < 10; ++i) chip_step(chip());
    EXPECT_EQ(chip_->track_out[1], kSentinel);
    // Under the mute the carrier's phase still moves and its envelope is not in ENV_DAMP, while
    // the track is left alone.
    EXPECT_NE(slot(3).phase_acc, phase);
    EXPECT_NE(slot(3).env_state, ENV_DAMP);
}

TEST_F(Output, MuteBitsActOnlyInTheirMode) {
    struct Case {
        bool rhythm;
        uint32_t mask;
        int muted_track;  // -1: none
    };
    // In melody mode, bits 0 to 8 mute channels 0 to 8, and bits 9, 13, 14 and 31 do nothing. In
    // rhythm mode, bits 13, 9, 12, 11 and 10 mute tracks 9 to 13 in that order, bit 3 still mutes
    // channel 3, and bits 6 to 8 and 20 do nothing.
    const Case cases[] = {
        {false, 1u << 0, 0},   {false, 1u << 5, 5},   {false, 1u << 6, 6},  {false, 1u << 7, 7},
        {false, 1u << 8, 8},   {false, 1u << 9, -1},  {false, 1u << 13, -1}, {false, 1u << 14, -1},
        {false, 1u << 31, -1}, {true, 1u << 13, 9},   {true, 1u << 9, 10},  {true, 1u << 12, 11},
        {true, 1u << 11, 12},  {true, 1u << 10, 13},  {true, 1u << 3, 3},   {true, 1u << 6, -1},
        {true, 1u << 7, -1},   {true, 1u << 8, -1},   {true, 1u << 20, -1},
    };
    for (const Case& c : cases) {
        ChipPtr chip = make_chip();
        if (c.rhythm) chip_write_register(chip.get(), 0x0E, 0x20);
        chip_set_mute_mask(chip.get(), c.mask);
        for (int16_t& t : chip->track_out) t = kSentinel;
        chip_step(chip.get());
        for (int t = 0; t < 14; ++t) {
            // A step writes no track of the other mode: tracks 6 to 8 in rhythm mode, and 9 to 13
            // in melody mode.
            const bool other_mode = c.rhythm ? (t >= 6 && t <= 8) : t >= 9;
            const bool kept = other_mode || t == c.muted_track;
            EXPECT_EQ(chip->track_out[t] == kSentinel, kept)
                << "rhythm " << c.rhythm << " mask " << std::hex << c.mask << std::dec << " track " << t;
        }
    }
}

TEST_F(Output, MuteMaskSettersReturnThePreviousMask) {
    EXPECT_EQ(chip_set_mute_mask(chip(), 5), 0u);
    EXPECT_EQ(chip_set_mute_mask(chip(), 9), 5u);
    // The flip XORs: 9 ^ 3 = 10. Flipping every bit then leaves ~10.
    EXPECT_EQ(chip_flip_mute_mask(chip(), 3), 9u);
    EXPECT_EQ(chip_->mute_mask, 10u);
    EXPECT_EQ(chip_flip_mute_mask(chip(), 0xFFFFFFFFu), 10u);
    EXPECT_EQ(chip_->mute_mask, ~10u);
}

TEST_F(Output, MixesWrapAt16Bits) {
    // Fourteen tracks of 4000 sum to 56000, which wraps to 56000 - 65536 = -9536.
    fill_tracks(4000);
    mix_mono(chip());
    EXPECT_EQ(chip_->mix_out[0], 56000 - 65536);
    chip_->mix_out[1] = 77;
    mix_mono(chip());
    // mix_mono writes only mix_out[0], so mix_out[1] keeps 77.
    EXPECT_EQ(chip_->mix_out[1], 77);
    mix_stereo(chip());
    EXPECT_EQ(chip_->mix_out[0], 56000 - 65536);
    // With every pan at 3 and every gain at 1, both stereo sides equal the mono sum.
    EXPECT_EQ(chip_->mix_out[1], 56000 - 65536);
    fill_tracks(-4000);
    mix_mono(chip());
    EXPECT_EQ(chip_->mix_out[0], 65536 - 56000);
}

TEST_F(Output, StereoPanAndGains) {
    struct Case {
        uint8_t pan;
        int16_t value;
        float left_gain, right_gain;
        int16_t left, right;
    };
    // Bit 1 of pan enables the left side and bit 0 the right: pan 2 gives (500, 0) and pan 1 gives
    // (0, 2000). Each side is value × gain truncated toward zero and then cut to its low 16 bits,
    // so 4000 × 10 = 40000 becomes -25536.
    const Case cases[] = {
        {3, 1000, 0.5f, 2.0f, 500, 2000},
        {2, 1000, 0.5f, 2.0f, 500, 0},
        {1, 1000, 0.5f, 2.0f, 0, 2000},
        {0, 1000, 0.5f, 2.0f, 0, 0},
        {3, -3, 0.5f, 0.5f, -1, -1},      // truncation toward zero
        {3, 3, 0.5f, -0.5f, 1, -1},
        {3, 4000, 10.0f, 1.0f, -25536, 4000},  // the low 16 bits of the product
        {3, 1000, 1e9f, -1e9f, 4096, -4096},   // 10^12 is 0xE8D4A51000
        {3, 4000, 3e38f, -3e38f, 0, 0},        // a multiple of 2^16
        {0xFC, 1000, 1.0f, 1.0f, 0, 0},   // only bits 0 and 1 count
    };
    for (const Case& c : cases) {
        fill_tracks(0);
        chip_->track_out[5] = c.value;
        const float gains[2] = {c.left_gain, c.right_gain};
        chip_set_channel_pan(chip(), 5, c.pan);
        chip_set_channel_gains(chip(), 5, gains);
        mix_stereo(chip());
        SCOPED_TRACE(testing::Message() << "pan " << int(c.pan) << " value " << c.value);
        EXPECT_EQ(chip_->mix_out[0], c.left);
        EXPECT_EQ(chip_->mix_out[1], c.right);
        mix_mono(chip());
        EXPECT_EQ(chip_->mix_out[0], c.value);  // the mono mix ignores pan and gains
    }
}

// 17 becomes entry 1 and 0xFFFFFFF5 becomes entry 5. Entry 15 is its own entry and does not alias
// 0, which keeps pan 3.
TEST_F(Output, TrackNumbersAreReducedTo4Bits) {
    const float gains[2] = {0.25f, 4.0f};
    chip_set_channel_pan(chip(), 17, 2);
    chip_set_channel_gains(chip(), 17, gains);
    EXPECT_EQ(chip_->pan_bits[1], 2);
    EXPECT_EQ(chip_->pan_gain[1][0], 0.25f);
    EXPECT_EQ(chip_->pan_gain[1][1], 4.0f);
    chip_set_channel_pan(chip(), 0xFFFFFFF5u, 1);
    EXPECT_EQ(chip_->pan_bits[5], 1);
    chip_set_channel_pan(chip(), 15, 3);
    EXPECT_EQ(chip_->pan_bits[15], 3);
    EXPECT_EQ(chip_->pan_bits[0], 3);
}

// A non-finite gain zeroes only its own side; the other side keeps the track's value of 1000.
TEST_F(Output, NonFiniteGainsCountAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[][2] = {{nan, inf}, {-inf, 1.0f}, {1.0f, nan}};
    for (const auto& gains : cases) {
        fill_tracks(0);
        chip_->track_out[3] = 1000;
        chip_set_channel_gains(chip(), 3, gains);
        mix_stereo(chip());
        EXPECT_EQ(chip_->mix_out[0], std::isfinite(gains[0]) ? 1000 : 0);
        EXPECT_EQ(chip_->mix_out[1], std::isfinite(gains[1]) ? 1000 : 0);
    }
}

// Pan, gains and the mute mask change no track until a step runs.
TEST_F(Output, SettersLeaveTracksAlone) {
    fill_tracks(kSentinel);
    const float gains[2] = {0.0f, 0.0f};
    chip_set_channel_pan(chip(), 2, 0);
    chip_set_channel_gains(chip(), 2, gains);
    chip_set_mute_mask(chip(), 0x3FFF);
    chip_flip_mute_mask(chip(), 0x1);
    for (int t = 0; t < 14; ++t) EXPECT_EQ(chip_->track_out[t], kSentinel);
}
