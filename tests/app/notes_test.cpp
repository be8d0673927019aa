/*
 * Checks the note reader against the chip's register form. Note names and "fnum@block" literals
 * become an F-number and block, and text that is malformed or lies outside the chip is refused.
 * Every MIDI number's name reads back to that number, and a note splits into its two register
 * bytes.
 */
#include "parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Notes, NamesAndLiteralsMapToTheChipsFnumberAndBlock) {
    struct Case {
        const char* text;
        int fnum;
        int block;
    };
    const Case cases[] = {
        {"A4", 290, 4},     // 440 Hz
        {"C4", 345, 3},     // 261.6 Hz: 690 would not fit at block 4
        {"C#3", 365, 2},   // 138.6 Hz: the lowest block where it fits
        {"Db3", 365, 2},
        {"C-1", 86, 0},     // the lowest name
        {"F#8", 488, 7},    // the highest that fits
        {"277@4", 277, 4},
        {"0@0", 0, 0},
        {"511@7", 511, 7},
    };
    for (const Case& c : cases) {
        ChipNote note{};
        ASSERT_TRUE(note_parse(c.text, &note)) << c.text;
        EXPECT_EQ(note.fnum, c.fnum) << c.text;
        EXPECT_EQ(note.block, c.block) << c.text;
    }
}

TEST(Notes, RefusesWhatIsNoNoteOrLiesOutsideTheChip) {
    // "Cb-1" falls below the lowest name, C-1, and "G8" above the highest that fits, F#8; the
    // literal limits are 511 and block 7.
    for (const char* text : {"", "H4", "A", "a4", "A10", "A#", "Cb-1", "G8", "B9",
                             "512@4", "277@8", "-1@4", "277@-0", "277@", "@4", "A4x", "4"}) {
        ChipNote note{};
        EXPECT_FALSE(note_parse(text, &note)) << text;
    }
}

TEST(Notes, NamesRoundTripThroughTheirNumbers) {
    for (int midi = 0; midi < 128; ++midi) {
        int parsed = -1;
        ASSERT_TRUE(note_parse_name(note_name(midi), &parsed)) << note_name(midi);
        EXPECT_EQ(parsed, midi);
    }
    EXPECT_EQ(note_name(69), "A4");
    EXPECT_EQ(note_name(49), "C#3");
}

TEST(Notes, RegisterBytesOfANote) {
    const ChipNote note{277, 4};
    EXPECT_EQ(note_fnum_low(note), 0x15);
    // The numbers give 0x10 for key on, then block << 1, then fnum >> 8: 0x10 | 8 | 1 = 0x19, and
    // 0x09 with the key off.
    EXPECT_EQ(note_block_high(note, true), 0x19);
    EXPECT_EQ(note_block_high(note, false), 0x09);
    EXPECT_EQ(note_block_high({511, 7}, true), 0x1F);
}

}  // namespace
