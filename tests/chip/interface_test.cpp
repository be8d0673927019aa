// The interface's handling of null pointers and out-of-range entries: every
// call does nothing (returns 0), so a C caller or a WebAssembly caller, whose
// address 0 is readable memory, cannot corrupt a chip with them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "model.h"

namespace {

std::vector<unsigned char> bytes_of(const Ym2413Chip* chip) {
    const auto* first = reinterpret_cast<const unsigned char*>(chip);
    return std::vector<unsigned char>(first, first + sizeof *chip);
}

// Each call passes null for exactly one pointer, with every other argument valid, so only the null
// check can keep it from acting. The calls that return a value must also return 0.
TEST(Interface, NullPointersAreIgnored) {
    Ym2413Chip* chip = chip_create(3579545, 44100);
    ASSERT_NE(chip, nullptr);
    const float gains[2] = {1.0f, 1.0f};
    uint8_t bytes[19 * 8] = {};
    FmPatch pair[2] = {};
    int16_t samples[4] = {};
    int32_t stereo[2] = {};
    // The lambdas that capture by reference can only write into the local buffers above or into
    // chip, and they are all built before the snapshot is taken.
    const std::vector<std::function<void()>> calls = {
        [] { chip_destroy(nullptr); },
        [] { chip_set_output_rate(nullptr, 48000); },
        [] { chip_set_variant(nullptr, 1); },
        [] { chip_write_register(nullptr, 0x30, 0x10); },
        [] { chip_write_io(nullptr, 1, 0x10); },
        [] { EXPECT_EQ(chip_render_mono(nullptr), 0); },
        [&] { chip_render_stereo(nullptr, stereo); },
        [&] { chip_render_stereo(chip, nullptr); },
        [&] { chip_render_mono_block(nullptr, samples, 4); },
        [&] { chip_render_mono_block(chip, nullptr, 4); },
        [] { chip_set_channel_pan(nullptr, 0, 1); },
        [&] { chip_set_channel_gains(nullptr, 0, gains); },
        [&] { chip_set_channel_gains(chip, 0, nullptr); },
        [] { chip_load_tone_set(nullptr, 1); },
        [&] { chip_load_patch_dump(nullptr, bytes); },
        [&] { chip_load_patch_dump(chip, nullptr); },
        [&] { chip_set_patch(nullptr, 0, &pair[0]); },
        [&] { chip_set_patch(chip, 0, nullptr); },
        [&] { patch_unpack(nullptr, pair); },
        [&] { patch_unpack(bytes, nullptr); },
        [&] { patch_pack(nullptr, bytes); },
        [&] { patch_pack(pair, nullptr); },
        [] { patch_unpack_builtin(0, 1, nullptr); },
        [] { EXPECT_EQ(chip_read_register(nullptr, 0x30), 0); },
        [] { EXPECT_EQ(chip_key_bits(nullptr), 0u); },
        [] { EXPECT_EQ(chip_rhythm_on(nullptr), 0); },
        [] { EXPECT_EQ(chip_variant(nullptr), 0); },
        [] { EXPECT_EQ(chip_output_rate(nullptr), 0u); },
        [] { EXPECT_EQ(chip_mute_mask(nullptr), 0u); },
        [] { EXPECT_EQ(chip_channel_pan(nullptr, 0), 0); },
        [] { EXPECT_EQ(chip_channel_voice(nullptr, 0), 0u); },
        [] { EXPECT_EQ(chip_track_output(nullptr, 0), 0); },
        [] { EXPECT_EQ(chip_slot_envelope(nullptr, 0), 0u); },
        [&] { chip_channel_gains(chip, 0, nullptr); },
        [&] { chip_get_patch(chip, 0, nullptr); },
    };
    // The snapshot is taken after creation, so any difference after the loop comes from the calls,
    // chip_destroy(nullptr) included.
    const std::vector<unsigned char> before = bytes_of(chip);
    for (const auto& call : calls) call();
    // The comparison covers the chip struct's own bytes only, not memory it points to.
    EXPECT_EQ(bytes_of(chip), before);
    chip_destroy(chip);
}

// A null chip writes nothing into the caller's arrays either.
TEST(Interface, AccessorsOfNullChipWriteNothing) {
    // Both entries are prefilled with 7.0f, which differs from the power-on gain of 1.0f, so any
    // write shows.
    float gains[2] = {7.0f, 7.0f};
    chip_channel_gains(nullptr, 0, gains);
    EXPECT_EQ(gains[0], 7.0f);
    EXPECT_EQ(gains[1], 7.0f);
    FmPatch patch;
    // The 0xA5 pattern fills every byte, so a write of any value, zero included, breaks the
    // comparison.
    std::memset(&patch, 0xA5, sizeof patch);
    const FmPatch untouched = patch;
    chip_get_patch(nullptr, 0, &patch);
    EXPECT_EQ(std::memcmp(&patch, &untouched, sizeof patch), 0);
}

// What the setters and register writes set, the accessors read back.
TEST(Interface, AccessorsReadWhatWasSet) {
    Ym2413Chip* chip = chip_create(3579545, 44100);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip_output_rate(chip), 44100u);
    EXPECT_EQ(chip_variant(chip), CHIP_VARIANT_YM2413);
    // Rate 0 is accepted and read back as given.
    chip_set_output_rate(chip, 0);
    chip_set_variant(chip, CHIP_VARIANT_NO_RHYTHM);
    EXPECT_EQ(chip_output_rate(chip), 0u);
    EXPECT_EQ(chip_variant(chip), CHIP_VARIANT_NO_RHYTHM);
    chip_set_variant(chip, CHIP_VARIANT_YM2413);

    chip_write_register(chip, 0x1B, 0x9C);  // mirrors 0x12
    chip_write_register(chip, 0x0F, 0x04);
    chip_write_register(chip, 0x34, 0x5A);
    chip_write_register(chip, 0x22, 0x10);  // channel 2 keyed
    // Both the mirror address and 0x12 read back 0x9C, so the mirror holds for reads as well as
    // writes.
    EXPECT_EQ(chip_read_register(chip, 0x12), 0x9C);
    EXPECT_EQ(chip_read_register(chip, 0x1B), 0x9C);
    EXPECT_EQ(chip_read_register(chip, 0x0F), 0x04);
    // 0x7F lies past the 64 register entries and reads 0.
    EXPECT_EQ(chip_read_register(chip, 0x7F), 0);
    // Channel 4's voice comes from the high nibble of register 0x34: 0x5A >> 4 = 5.
    EXPECT_EQ(chip_channel_voice(chip, 4), 5u);
    // Channel 9 is past the nine channels, so it reads 0.
    EXPECT_EQ(chip_channel_voice(chip, 9), 0u);
    // key_bits holds one bit per slot. Channel 2 owns slots 4 and 5, so keying it sets 0x30.
    EXPECT_EQ(chip_key_bits(chip), 3u << 4);
    EXPECT_EQ(chip_rhythm_on(chip), 0);
    chip_write_register(chip, 0x0E, 0x30);  // rhythm mode, BD keyed
    EXPECT_EQ(chip_rhythm_on(chip), 1);
    // Keying the bass drum adds bits 12 and 13, the slots of channel 6, beside channel 2's bits.
    EXPECT_EQ(chip_key_bits(chip), 3u << 4 | 3u << 12);

    // Track 17 is reduced to 4 bits: 17 & 15 = 1. The gains go to entry 13 and are read back
    // through 29 & 15 = 13.
    chip_set_channel_pan(chip, 17, 2);  // track 1
    const float gains[2] = {0.25f, 1.5f};
    chip_set_channel_gains(chip, 13, gains);
    EXPECT_EQ(chip_channel_pan(chip, 1), 2);
    // Track 0 was never set and keeps its power-on pan of 3.
    EXPECT_EQ(chip_channel_pan(chip, 0), 3);
    float read[2] = {};
    chip_channel_gains(chip, 29, read);  // track 13
    EXPECT_EQ(read[0], 0.25f);
    EXPECT_EQ(read[1], 1.5f);
    // The flip XORs: 0x0A05 ^ 0x0001 = 0x0A04.
    chip_set_mute_mask(chip, 0x0A05);
    chip_flip_mute_mask(chip, 0x0001);
    EXPECT_EQ(chip_mute_mask(chip), 0x0A04u);

    FmPatch pair[2];
    FmPatch got;
    // Unpacks voice 3 of tone set 1 into two patches. Only the second one is stored below.
    patch_unpack_builtin(1, 3, pair);
    // 37 is the last patch entry. 38, one past it, must leave got untouched.
    chip_set_patch(chip, 37, &pair[1]);
    chip_get_patch(chip, 37, &got);
    EXPECT_EQ(std::memcmp(&got, &pair[1], sizeof got), 0);
    std::memset(&got, 0xA5, sizeof got);
    const FmPatch untouched = got;
    chip_get_patch(chip, 38, &got);
    EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0);
    chip_destroy(chip);
}

// A track's value is the last step's: at the chip's own rate the mono sample
// is the sum of the tracks, so a lone channel's track is the sample itself.
// A track out of range reads 0.
TEST(Interface, TrackOutputFollowsTheRender) {
    // Rate 0 makes each render one chip step, so the track and the sample line up step for step.
    Ym2413Chip* chip = chip_create(3579545, 0);
    ASSERT_NE(chip, nullptr);
    // 0x33 = 0x10 puts channel 3 on voice 1. 0x13 and 0x23 set its pitch, and bit 4 of 0x19 keys
    // it.
    chip_write_register(chip, 0x33, 0x10);
    chip_write_register(chip, 0x13, 0x15);
    chip_write_register(chip, 0x23, 0x19);
    bool sounded = false;
    for (int i = 0; i < 2000; ++i) {
        const int16_t sample = chip_render_mono(chip);
        // The track is checked on every sample, not only at the end, so a track lagging one step
        // behind the render fails.
        EXPECT_EQ(chip_track_output(chip, 3), sample) << i;
        sounded = sounded || sample != 0;
    }
    EXPECT_TRUE(sounded);
    // Tracks run from 0 to 13. Unlike pan entries, track numbers are not reduced to 4 bits, so 14
    // and 0xFFFFFFFF both read 0.
    EXPECT_EQ(chip_track_output(chip, 14), 0);
    EXPECT_EQ(chip_track_output(chip, 0xFFFFFFFF), 0);
    chip_destroy(chip);
}

// A keyed carrier's envelope leaves silence through its attack and falls
// back to it after a key-off with a fast release; a slot out of range reads 0.
TEST(Interface, SlotEnvelopeFollowsTheKey) {
    Ym2413Chip* chip = chip_create(3579545, 0);
    ASSERT_NE(chip, nullptr);
    // An eight-byte user voice goes into registers 0 to 7. Channel 3 uses it because 0x33 = 0x00
    // selects voice 0.
    const uint8_t voice[8] = {0x20, 0x21, 0x00, 0x00, 0xF0, 0xFF, 0x00, 0x0F};
    for (uint32_t i = 0; i < 8; ++i) {
        chip_write_register(chip, i, voice[i]);
    }
    // Slot 7 is channel 3's carrier (2 × 3 + 1). Before any key-on it sits at the silent level
    // 127.
    EXPECT_EQ(chip_slot_envelope(chip, 7), 127u);
    chip_write_register(chip, 0x33, 0x00);
    chip_write_register(chip, 0x13, 0x15);
    chip_write_register(chip, 0x23, 0x19);
    for (int i = 0; i < 2000; ++i) {
        chip_render_mono(chip);
    }
    EXPECT_LT(chip_slot_envelope(chip, 7), 16u);
    // 0x09 keeps the pitch bits of 0x19 but clears bit 4, the key.
    chip_write_register(chip, 0x23, 0x09);
    for (int i = 0; i < 20000; ++i) {
        chip_render_mono(chip);
    }
    EXPECT_EQ(chip_slot_envelope(chip, 7), 127u);
    // Slot 18 is past the 18 slots and reads 0.
    EXPECT_EQ(chip_slot_envelope(chip, 18), 0u);
    chip_destroy(chip);
}

// ML's multiple as the phase increments use it: half the note for ML 0,
// and 10/11, 12/13, 14/15 alike.
TEST(Interface, MultiplesTimesTwo) {
    // The values are the multiple doubled, so ML 0's half note stays a whole number: 1.
    const uint32_t expected[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    for (uint32_t ml = 0; ml < 16; ++ml) {
        EXPECT_EQ(patch_multiple_x2(ml), expected[ml]) << ml;
    }
    // 16 is outside the 4-bit range and yields 0.
    EXPECT_EQ(patch_multiple_x2(16), 0u);
}

TEST(Interface, EntriesOutOfRangeAreIgnored) {
    Ym2413Chip* chip = chip_create(3579545, 0);
    ASSERT_NE(chip, nullptr);
    FmPatch pair[2];
    patch_unpack_builtin(0, 1, pair);
    const std::vector<unsigned char> before = bytes_of(chip);
    // Neither 38 nor 0xFFFFFFFF is reduced to a valid entry, so the struct must stay the same byte
    // for byte.
    chip_set_patch(chip, 38, &pair[0]);
    chip_set_patch(chip, 0xFFFFFFFF, &pair[0]);
    EXPECT_EQ(bytes_of(chip), before);
    chip_destroy(chip);

    FmPatch untouched[2];
    std::memset(untouched, 0xA5, sizeof untouched);
    FmPatch out[2];
    std::memcpy(out, untouched, sizeof out);
    // Voice 19 is past voices 0 to 18, and voice 255 is far past them. out keeps its 0xA5 pattern
    // through both calls.
    patch_unpack_builtin(0, 19, out);
    patch_unpack_builtin(2, 255, out);
    EXPECT_EQ(std::memcmp(out, untouched, sizeof out), 0);
    // The tone set is taken modulo 3, as chip_load_tone_set takes it.
    FmPatch wrapped[2];
    // wrapped needs no prefill: it must equal out, which a valid call fills, and 4 % 3 = 1 is the
    // set used for out.
    patch_unpack_builtin(4, 7, wrapped);
    patch_unpack_builtin(1, 7, out);
    EXPECT_EQ(std::memcmp(out, wrapped, sizeof out), 0);
}

}  // namespace
