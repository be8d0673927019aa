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

TEST(Interface, NullPointersAreIgnored) {
    Ym2413Chip* chip = chip_create(3579545, 44100);
    ASSERT_NE(chip, nullptr);
    const float gains[2] = {1.0f, 1.0f};
    uint8_t bytes[19 * 8] = {};
    FmPatch pair[2] = {};
    int16_t samples[4] = {};
    int32_t stereo[2] = {};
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
    };
    const std::vector<unsigned char> before = bytes_of(chip);
    for (const auto& call : calls) call();
    EXPECT_EQ(bytes_of(chip), before);
    chip_destroy(chip);
}

TEST(Interface, EntriesOutOfRangeAreIgnored) {
    Ym2413Chip* chip = chip_create(3579545, 0);
    ASSERT_NE(chip, nullptr);
    FmPatch pair[2];
    patch_unpack_builtin(0, 1, pair);
    const std::vector<unsigned char> before = bytes_of(chip);
    chip_set_patch(chip, 38, &pair[0]);
    chip_set_patch(chip, 0xFFFFFFFF, &pair[0]);
    EXPECT_EQ(bytes_of(chip), before);
    chip_destroy(chip);

    FmPatch untouched[2];
    std::memset(untouched, 0xA5, sizeof untouched);
    FmPatch out[2];
    std::memcpy(out, untouched, sizeof out);
    patch_unpack_builtin(0, 19, out);
    patch_unpack_builtin(2, 255, out);
    EXPECT_EQ(std::memcmp(out, untouched, sizeof out), 0);
    // The tone set is taken modulo 3, as chip_load_tone_set takes it.
    FmPatch wrapped[2];
    patch_unpack_builtin(4, 7, wrapped);
    patch_unpack_builtin(1, 7, out);
    EXPECT_EQ(std::memcmp(out, wrapped, sizeof out), 0);
}

}  // namespace
