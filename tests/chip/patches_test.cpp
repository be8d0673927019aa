// Voice encoding, the built-in tone sets, the loaders and voice assignment.
#include <gtest/gtest.h>

#include <vector>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

using Fields = std::array<uint32_t, 13>;

// Builds 2066 eight-byte inputs: all zeros, all ones, each of the 64 single-bit patterns and 2000
// pseudo-random ones, so every bit is tried alone and mixed with others.
std::vector<std::array<uint8_t, 8>> byte_patterns() {
    std::vector<std::array<uint8_t, 8>> patterns;
    patterns.push_back({});
    patterns.push_back({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    for (int byte = 0; byte < 8; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            std::array<uint8_t, 8> p{};
            p[byte] = static_cast<uint8_t>(1 << bit);
            patterns.push_back(p);
        }
    }
    // Fixed-seed linear congruential generator; each byte takes bits 16 to 23 of the new state, so
    // every run sees the same sequence.
    uint32_t x = 12345;
    for (int n = 0; n < 2000; ++n) {
        std::array<uint8_t, 8> p{};
        for (uint8_t& b : p) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        patterns.push_back(p);
    }
    return patterns;
}

const uint8_t kDistinct[8] = {0xA5, 0x5A, 0xC7, 0x95, 0x3C, 0xE1, 0x96, 0x4B};

}  // namespace

// Every byte of kDistinct differs from the others, so each expected field value shows which bits
// feed it; a wrong shift or mask gives a different number.
TEST(Patches, UnpackPlacesEveryField) {
    FmPatch pair[2];
    patch_unpack(kDistinct, pair);
    // total_level, feedback, sustained, multiple, attack, decay, sustain_level,
    // release, key_scale_rate, key_scale_level, tremolo, vibrato, half_wave
    EXPECT_EQ(fields(pair[0]), (Fields{7, 5, 1, 5, 3, 12, 9, 6, 0, 3, 1, 0, 0}));
    EXPECT_EQ(fields(pair[1]), (Fields{0, 0, 0, 10, 14, 1, 4, 11, 1, 2, 0, 1, 1}));

    // Setting byte 3 bit 5 leaves both halves unchanged, which shows that no field is read from
    // that bit.
    uint8_t with_bit5[8];
    std::copy(kDistinct, kDistinct + 8, with_bit5);
    with_bit5[3] |= 0x20;
    EXPECT_EQ(unpacked(with_bit5, 0), fields(pair[0]));
    EXPECT_EQ(unpacked(with_bit5, 1), fields(pair[1]));
}

// The round trip must rebuild every byte except byte 3 bit 5, which unpack drops; the second
// entry's total_level and feedback must unpack to 0 for every input.
TEST(Patches, PackOfUnpackGivesTheBytesBackWithoutByte3Bit5) {
    for (const auto& bytes : byte_patterns()) {
        FmPatch pair[2];
        patch_unpack(bytes.data(), pair);
        EXPECT_EQ(pair[1].total_level, 0u);
        EXPECT_EQ(pair[1].feedback, 0u);
        std::array<uint8_t, 8> back{};
        patch_pack(pair, back.data());
        std::array<uint8_t, 8> expected = bytes;
        expected[3] &= static_cast<uint8_t>(~0x20);
        ASSERT_EQ(back, expected);
    }
}

// Checks 3 sets times 19 voices against the stored table, then checks that voice 0 of each set
// unpacks to an all-zero patch.
TEST(Patches, BuiltinVoicesDecodeTheStoredBytes) {
    for (uint8_t set = 0; set < 3; ++set) {
        for (uint8_t v = 0; v < 19; ++v) {
            FmPatch pair[2];
            patch_unpack_builtin(set, v, pair);
            EXPECT_EQ(fields(pair[0]), unpacked(kToneSets[set][v], 0)) << int(set) << "/" << int(v);
            EXPECT_EQ(fields(pair[1]), unpacked(kToneSets[set][v], 1)) << int(set) << "/" << int(v);
        }
        FmPatch user[2];
        patch_unpack_builtin(set, 0, user);
        EXPECT_EQ(fields(user[0]), fields(FmPatch{}));
        EXPECT_EQ(fields(user[1]), fields(FmPatch{}));
    }
}

TEST(Patches, ToneSetNumberIsTakenModulo3) {
    // Pairs of register value and the set it must select: 3 and 4 wrap to 0 and 1, and 255 mod 3
    // is 0.
    const std::pair<uint8_t, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 2}, {255, 0}};
    ChipPtr chip = make_chip();
    for (auto [number, set] : cases) {
        chip_load_tone_set(chip.get(), number);
        // Voice v occupies entries 2v and 2v+1; voice 0 is left out because the loader blanks it
        // rather than copying the table.
        for (int v = 1; v < 19; ++v) {
            EXPECT_EQ(fields(chip->patches[2 * v]), unpacked(kToneSets[set][v], 0))
                << "tone set " << int(number) << " voice " << v;
            EXPECT_EQ(fields(chip->patches[2 * v + 1]), unpacked(kToneSets[set][v], 1))
                << "tone set " << int(number) << " voice " << v;
        }
    }
}

// Loaders replace voice 0 as well; the registers keep their old values, and
// a later register write changes only the fields that register holds.
TEST(Patches, LoadersReplaceTheUserVoice) {
    ChipPtr chip = make_chip();
    write_user_voice(chip.get(), kDistinct);
    // Loading a tone set blanks voice 0, even though registers 0 to 7 still hold the user voice
    // written above.
    chip_load_tone_set(chip.get(), 1);
    EXPECT_EQ(fields(chip->patches[0]), fields(FmPatch{}));
    EXPECT_EQ(fields(chip->patches[1]), fields(FmPatch{}));
    for (int a = 0; a < 8; ++a) EXPECT_EQ(chip->regs[a], kDistinct[a]) << a;

    // Rewriting register 4 alone decodes only its own fields: attack 3 and decay 12 come back, as
    // in kDistinct's unpacked first half, and every other field stays blank.
    chip_write_register(chip.get(), 0x04, kDistinct[4]);
    FmPatch expected{};
    expected.attack = 3;
    expected.decay = 12;
    EXPECT_EQ(fields(chip->patches[0]), fields(expected));
    EXPECT_EQ(fields(chip->patches[1]), fields(FmPatch{}));

    uint8_t dump[19 * 8] = {};
    const uint8_t user[8] = {0x11, 0x22, 0x33, 0x0C, 0x55, 0x66, 0x77, 0x88};
    std::copy(user, user + 8, dump);
    // The dump's first 8 bytes become voice 0, yet regs[0] keeps its old value, so loading a dump
    // leaves the registers alone.
    chip_load_patch_dump(chip.get(), dump);
    EXPECT_EQ(fields(chip->patches[0]), unpacked(user, 0));
    EXPECT_EQ(fields(chip->patches[1]), unpacked(user, 1));
    EXPECT_EQ(chip->regs[0], kDistinct[0]);
}

TEST(Patches, PatchDumpFillsAllVoices) {
    ChipPtr chip = make_chip();
    uint8_t dump[19 * 8];
    // i * 53 + 7, cut to a byte, varies from byte to byte, so a voice read from the wrong 8-byte
    // offset would not match.
    for (int i = 0; i < 19 * 8; ++i) dump[i] = static_cast<uint8_t>(i * 53 + 7);
    chip_load_patch_dump(chip.get(), dump);
    for (int v = 0; v < 19; ++v) {
        EXPECT_EQ(fields(chip->patches[2 * v]), unpacked(dump + 8 * v, 0)) << v;
        EXPECT_EQ(fields(chip->patches[2 * v + 1]), unpacked(dump + 8 * v, 1)) << v;
    }
}

TEST(Patches, SetPatchCopiesOneEntry) {
    ChipPtr chip = make_chip();
    FmPatch p{};
    p.total_level = 63;
    p.multiple = 15;
    p.half_wave = 1;
    // Entry 37 is voice 18's second half; entry 36 must still hold tone set 0's voice 18 first
    // half, which a fresh chip already has.
    chip_set_patch(chip.get(), 37, &p);
    EXPECT_EQ(fields(chip->patches[37]), fields(p));
    EXPECT_EQ(fields(chip->patches[36]), unpacked(kToneSets[0][18], 0));
    // Changing the source afterwards must not reach the chip, so the entry holds a copy.
    p.total_level = 1;
    EXPECT_EQ(chip->patches[37].total_level, 63u);
}

TEST(Patches, LoadersMarkNothing) {
    ChipPtr chip = make_chip();
    // Register 0x34 with 0x70 puts channel 4 on voice 7 before the dirty bits are cleared.
    chip_write_register(chip.get(), 0x34, 0x70);
    clear_dirty(chip.get());
    uint8_t dump[19 * 8] = {};
    chip_load_tone_set(chip.get(), 2);
    chip_load_patch_dump(chip.get(), dump);
    const FmPatch blank{};
    chip_set_patch(chip.get(), 0, &blank);
    // None of the three loaders sets a refresh bit, changes a channel's voice or alters the
    // registers.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(chip->slots[i].dirty, 0u) << "slot " << i;
    EXPECT_EQ(chip->channel_voice[4], 7);
    EXPECT_EQ(chip->regs[0x34], 0x70);
}

// A held note keeps the level it cached from the old patch until a refresh
// request; chip_refresh_all makes it pick up the new one.
TEST(Patches, HeldNoteKeepsCachedLevelUntilRefreshAll) {
    ChipPtr chip = make_chip();
    // Channel 0 on voice 1 at volume 0, keyed in block 4; after one step the modulator's
    // level_offset is twice its total level, so 30 gives 60.
    chip_write_register(chip.get(), 0x30, 0x10);
    chip_write_register(chip.get(), 0x10, 0x20);
    chip_write_register(chip.get(), 0x20, 0x18);
    chip_step(chip.get());
    ASSERT_EQ(chip->slots[0].level_offset, 60);  // tone set 0 voice 1: TL 30

    chip_load_tone_set(chip.get(), 1);  // voice 1 modulator: TL 5
    // Three steps with no refresh request keep 60, although the patch now says 5.
    for (int i = 0; i < 3; ++i) chip_step(chip.get());
    EXPECT_EQ(chip->slots[0].level_offset, 60);

    // After chip_refresh_all and one step, the offset follows the new total level: 2 x 5 = 10.
    chip_refresh_all(chip.get());
    chip_step(chip.get());
    EXPECT_EQ(chip->slots[0].level_offset, 10);
}

TEST(Patches, AssignVoiceMarksEvenForTheSameVoice) {
    ChipPtr chip = make_chip();
    clear_dirty(chip.get());
    // Channel 3 already uses voice 0, yet both of its slots, 6 and 7, get every refresh bit.
    chip_assign_voice(chip.get(), 3, 0);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(chip->slots[i].dirty, (i == 6 || i == 7) ? DIRTY_ALL : 0u) << "slot " << i;
    }
    // Channel 8 on voice 12 points slot 16 at entry 24 and slot 17 at entry 25, that is 2 x 12 and
    // 2 x 12 + 1.
    chip_assign_voice(chip.get(), 8, 12);
    EXPECT_EQ(chip->channel_voice[8], 12);
    EXPECT_EQ(chip->slots[16].patch, &chip->patches[24]);
    EXPECT_EQ(chip->slots[17].patch, &chip->patches[25]);
}
