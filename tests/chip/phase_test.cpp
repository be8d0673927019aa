// Phase generator, the vibrato and tremolo LFOs, the noise register and the
// short noise.
#include <gtest/gtest.h>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

// A slot with its own patch, so the phase tests need no chip; the shared tables are built first
// because the slot's wave points into them.
struct PhaseSlot {
    FmPatch patch{};
    FmSlot slot{};
    PhaseSlot(uint16_t fnum, uint8_t block, uint32_t multiple, uint32_t vibrato = 0) {
        build_shared_tables();
        patch.multiple = multiple;
        patch.vibrato = vibrato;
        slot.patch = &patch;
        slot.wave = full_wave_log_table;
        slot.fnum = fnum;
        slot.block = block;
        // block_fnum packs the block above the 9-bit F-number, the same layout the channel
        // registers produce.
        slot.block_fnum = static_cast<uint16_t>(block << 9 | fnum);
    }
};

}  // namespace

TEST(Phase, IncrementByBlockAndMultiple) {
    struct Case {
        uint16_t fnum;
        uint8_t block;
        uint32_t multiple;
        uint32_t increment;
    };
    // increment = (2 x fnum x multiple_x2) << block >> 2
    const Case cases[] = {
        {277, 4, 1, 4432},
        {277, 0, 1, 277},
        {277, 0, 0, 138},  // 554 >> 2: the low bits are dropped at block 0
        {3, 0, 0, 1},
        {3, 1, 0, 3},      // the left shift comes first: 12 >> 2, not (6 >> 2) << 1
        {5, 1, 0, 5},
        {511, 7, 15, 981120},
        {100, 2, 0, 200},
        {100, 2, 1, 400},
        {100, 2, 10, 4000},
        {100, 2, 11, 4000},
        {100, 2, 12, 4800},
        {100, 2, 13, 4800},
        {100, 2, 14, 6000},
        {100, 2, 15, 6000},
    };
    // The multiple field picks a doubled factor: 0 gives 1, 1 gives 2, 10 and 11 give 20, 12 and
    // 13 give 24, 14 and 15 give 30. For example, fnum 100, block 2, multiple 12 gives 2 x 100 x
    // 24 = 4800, shifted left by 2 to 19200, then right by 2 back to 4800.
    for (const Case& c : cases) {
        PhaseSlot s(c.fnum, c.block, c.multiple);
        slot_phase_advance(&s.slot, 0, false);
        SCOPED_TRACE(testing::Message() << "fnum " << c.fnum << " block " << int(c.block)
                                        << " multiple " << c.multiple);
        // One advance from zero leaves the increment masked to 19 bits, and phase_out is the top
        // 10 bits of the accumulator.
        EXPECT_EQ(s.slot.phase_acc, c.increment & 0x7FFFF);
        EXPECT_EQ(s.slot.phase_out, (c.increment & 0x7FFFF) >> 9);
        // A second advance adds the same increment again, wrapping at 19 bits.
        slot_phase_advance(&s.slot, 0, false);
        EXPECT_EQ(s.slot.phase_acc, (2 * c.increment) & 0x7FFFF);
    }
}

TEST(Phase, AccumulatorWrapsAt19Bits) {
    PhaseSlot s(277, 4, 1);
    // Starts 100 below the 19-bit limit: 524187 + 4432 = 528619, and the wrap subtracts 524288,
    // which leaves 4331.
    s.slot.phase_acc = 524287 - 100;
    slot_phase_advance(&s.slot, 0, false);
    EXPECT_EQ(s.slot.phase_acc, 4432u - 101u);
    EXPECT_EQ(s.slot.phase_out, (4432u - 101u) >> 9);
    // The largest increment, 981120, is already wider than 19 bits: masked it is 456832, and
    // 456832 >> 9 = 892.
    PhaseSlot top(511, 7, 15);
    slot_phase_advance(&top.slot, 0, false);
    EXPECT_EQ(top.slot.phase_acc, 456832u);
    EXPECT_EQ(top.slot.phase_out, 892u);
}

TEST(Phase, VibratoOffsets) {
    struct Case {
        uint16_t fnum;
        uint32_t vib_phase;
        uint32_t vibrato;
        uint32_t increment;  // block 2, multiple 1: 2 x (2 x fnum + offset)
    };
    const Case cases[] = {
        {448, 2 << 10, 1, 1806},         // row 7, position 2: +7
        {448, 6 << 10, 1, 1778},         // position 6: -7
        {448, 1 << 10, 1, 1798},         // position 1: +3
        {448, 0, 1, 1792},               // positions 0 and 4: none
        {448, 4 << 10, 1, 1792},
        {448, (10 << 10) | 1023, 1, 1806},  // only bits 10-12 choose the position
        {448, 2 << 10, 0, 1792},         // vibrato off
        {63, 2 << 10, 1, 252},           // F-number below 64: none
        {64, 2 << 10, 1, 258},           // row 1, position 2: +1
        {200, 6 << 10, 1, 794},          // row 3, position 6: -3
    };
    // With block 2 and multiple 1 the increment is 4 x fnum plus twice the offset. The row is fnum
    // >> 6 (448 gives 7), and bits 10 to 12 of vib_phase pick the position: 2 adds the row, 6
    // subtracts it, 1 adds it halved (7 gives 3), and 0 and 4 add nothing.
    for (const Case& c : cases) {
        PhaseSlot s(c.fnum, 2, 1, c.vibrato);
        slot_phase_advance(&s.slot, c.vib_phase, false);
        EXPECT_EQ(s.slot.phase_acc, c.increment)
            << "fnum " << c.fnum << " vib_phase " << c.vib_phase << " vibrato " << c.vibrato;
    }
}

TEST(Phase, HoldClearsBeforeTheIncrement) {
    PhaseSlot s(277, 4, 1);
    s.slot.phase_acc = 12345;
    // With hold set, the accumulator is cleared before the increment is added, so the old 12345 is
    // lost and every call lands on exactly 4432.
    slot_phase_advance(&s.slot, 0, true);
    EXPECT_EQ(s.slot.phase_acc, 4432u);
    slot_phase_advance(&s.slot, 0, true);
    EXPECT_EQ(s.slot.phase_acc, 4432u);
    EXPECT_EQ(s.slot.phase_out, 4432u >> 9);
}

TEST(Phase, TestBit2HoldsEveryPhaseAtItsIncrement) {
    ChipPtr chip = make_chip();
    // Channel 0 plays the user voice, with modulator multiple 1 and carrier multiple 3, keyed at
    // F-number 277, block 4; ten free steps move the phases first.
    chip_write_register(chip.get(), 0x00, 0x01);
    chip_write_register(chip.get(), 0x01, 0x03);
    chip_write_register(chip.get(), 0x10, 0x15);
    chip_write_register(chip.get(), 0x20, 0x19);
    for (int i = 0; i < 10; ++i) chip_step(chip.get());
    // Test bit 2 then holds every phase: the modulator stays at 4432, the carrier at 3 x 4432 =
    // 13296, and slot 2, whose channel was never set up, at 0.
    chip_write_register(chip.get(), 0x0F, 0x04);
    for (int i = 0; i < 5; ++i) {
        chip_step(chip.get());
        EXPECT_EQ(chip->slots[0].phase_acc, 4432u);
        EXPECT_EQ(chip->slots[1].phase_acc, 13296u);
        EXPECT_EQ(chip->slots[1].phase_out, 13296u >> 9);
        EXPECT_EQ(chip->slots[2].phase_acc, 0u);
    }
}

TEST(Lfo, CountersAndTremoloLevel) {
    ChipPtr chip = make_chip();
    // One advance adds 1 to each counter; the tremolo level comes from table entry trem_phase >>
    // 6, here 40 x 64 >> 6 = 40.
    chip->trem_phase = 40 * 64 - 1;
    chip->vib_phase = 7;
    lfo_advance(chip.get());
    EXPECT_EQ(chip->vib_phase, 8u);
    EXPECT_EQ(chip->trem_phase, 40u * 64u);
    EXPECT_EQ(chip->trem_level, 5);  // entry 40

    // The tremolo table repeats every 210 entries, so (210 + 104) x 64 steps land on entry 104.
    chip->trem_phase = 210 * 64 + 104 * 64 - 1;  // wraps to entry 104
    lfo_advance(chip.get());
    EXPECT_EQ(chip->trem_level, 13);
}

TEST(Lfo, TestBit3RunsBothCountersFast) {
    ChipPtr chip = make_chip();
    // Test bit 3 makes each advance add 1024 to vib_phase and 64 to trem_phase, which moves one
    // tremolo entry per advance.
    chip_write_register(chip.get(), 0x0F, 0x08);
    for (uint32_t n = 1; n <= 20; ++n) {
        lfo_advance(chip.get());
        EXPECT_EQ(chip->vib_phase, n * 1024);
        EXPECT_EQ(chip->trem_phase, n * 64);
        EXPECT_EQ(chip->trem_level, tremolo_wave_table[n]);
    }
}

TEST(Lfo, TestBit1HoldsBothCountersAtZero) {
    // Test bit 1 zeroes both counters and the level on every advance, and it wins over bit 3 when
    // both are set (0x0A).
    for (uint8_t bits : {0x02, 0x0A}) {
        ChipPtr chip = make_chip();
        chip->trem_phase = 50 * 64;
        chip->vib_phase = 3 << 10;
        chip->trem_level = 6;
        chip_write_register(chip.get(), 0x0F, bits);
        for (int i = 0; i < 3; ++i) {
            lfo_advance(chip.get());
            EXPECT_EQ(chip->vib_phase, 0u);
            EXPECT_EQ(chip->trem_phase, 0u);
            EXPECT_EQ(chip->trem_level, 0);
        }
    }
}

// The tremolo index is an arithmetic shift of the signed counter: past 2^31
// it jumps (entry 1 to entry 44) instead of going on, and stays in range.
TEST(Lfo, TremoloIndexJumpsPast2To31) {
    ChipPtr chip = make_chip();
    chip_write_register(chip.get(), 0x0F, 0x08);
    // From 0x7FFFFF80 each advance adds 64; the counter is shifted as a signed 32-bit value, so at
    // 0x80000000 it becomes negative.
    chip->trem_phase = 0x7FFFFF80u;
    lfo_advance(chip.get());
    EXPECT_EQ(chip->trem_phase, 0x7FFFFFC0u);
    EXPECT_EQ(chip->trem_level, tremolo_wave_table[1]);
    lfo_advance(chip.get());
    EXPECT_EQ(chip->trem_phase, 0x80000000u);
    EXPECT_EQ(chip->trem_level, 5);  // entry 44, not entry 2
    // 0xFFFFFF80 + 64 = 0xFFFFFFC0 still gives a negative index, which must land on entry 45; one
    // more advance wraps the counter to 0 and the level to 0.
    chip->trem_phase = 0xFFFFFF80u;
    lfo_advance(chip.get());
    EXPECT_EQ(chip->trem_level, tremolo_wave_table[45]);
    lfo_advance(chip.get());
    EXPECT_EQ(chip->trem_phase, 0u);
    EXPECT_EQ(chip->trem_level, 0);
    chip->trem_phase = 0x80000000u;
    // From the negative start, none of 5000 advances may give a level above 13.
    for (int i = 0; i < 5000; ++i) {
        lfo_advance(chip.get());
        ASSERT_LE(chip->trem_level, 13);
    }
}

TEST(Noise, FirstClockFromOne) {
    ChipPtr chip = make_chip();
    // A fresh chip's register is 1, the same state the period test counts back to.
    noise_clock(chip.get(), 1);
    EXPECT_EQ(chip->noise_lfsr, 0x400100u);
    noise_clock(chip.get(), 1);
    EXPECT_EQ(chip->noise_lfsr, 0x200080u);
}

TEST(Noise, CountClocksAtOnce) {
    ChipPtr one_by_one = make_chip();
    ChipPtr at_once = make_chip();
    // Clocking 18 times by one must reach the same state as clocking once by 18.
    for (int i = 0; i < 18; ++i) noise_clock(one_by_one.get(), 1);
    noise_clock(at_once.get(), 18);
    EXPECT_EQ(at_once->noise_lfsr, one_by_one->noise_lfsr);
}

TEST(Noise, PeriodIs2To23Minus1) {
    ChipPtr chip = make_chip();
    uint32_t clocks = 0;
    // Counts clocks until the register comes back to 1; it must never be 0 or set bit 23, and the
    // 9000000 cap ends the loop if it never returns.
    do {
        noise_clock(chip.get(), 1);
        ++clocks;
        ASSERT_NE(chip->noise_lfsr, 0u);
        ASSERT_EQ(chip->noise_lfsr >> 23, 0u);
    } while (chip->noise_lfsr != 1 && clocks < 9000000);
    // 8388607 is 2^23 - 1, so every nonzero 23-bit state is passed through once.
    EXPECT_EQ(clocks, 8388607u);
}

TEST(Noise, StepClocksEighteenTimes) {
    ChipPtr chip = make_chip();
    ChipPtr reference = make_chip();
    chip_step(chip.get());
    noise_clock(reference.get(), 18);
    EXPECT_EQ(chip->noise_lfsr, reference->noise_lfsr);
}

// The formula at chosen phase outputs of slots 14 and 17, set by hand: the
// phases that tell its terms apart are not reached by a short program.
TEST(ShortNoise, FormulaOnChosenPhases) {
    struct Case {
        uint32_t a, b;  // phase_out of slots 14 and 17
        uint8_t bit;
    };
    const Case cases[] = {
        {0x000, 0x000, 0}, {0x004, 0x000, 1}, {0x080, 0x000, 1}, {0x084, 0x000, 0},
        {0x008, 0x000, 1}, {0x008, 0x020, 1}, {0x008, 0x028, 0}, {0x000, 0x008, 1},
        {0x000, 0x020, 1}, {0x000, 0x028, 1}, {0x3FF, 0x3FF, 0}, {0x37B, 0x3FF, 0}, {0x300, 0x3D7, 0},
    };
    ChipPtr chip = make_chip();
    for (const Case& c : cases) {
        chip->slots[14].phase_out = c.a;
        chip->slots[17].phase_out = c.b;
        chip->slots[14].phase_acc = 0;
        chip->slots[17].phase_acc = 0;
        // Presetting the opposite of the expected bit makes a call that leaves the bit alone fail.
        chip->short_noise_bit = 1 - c.bit;
        derive_short_noise(chip.get());
        EXPECT_EQ(chip->short_noise_bit, c.bit) << std::hex << "a " << c.a << " b " << c.b;
    }
}

// The short noise is derived at the start of the step, from the phases the
// previous step left, in melody mode as well.
TEST(ShortNoise, DerivedBeforeTheSlotPass) {
    ChipPtr chip = make_chip();
    // In melody mode with slot 14 unkeyed, the first step derives 1 from the hand-set 0x004 before
    // its slot pass resets phase_out to 0, and the next step derives 0 from that.
    chip->slots[14].phase_out = 0x004;
    chip->slots[14].phase_acc = 0;
    chip_step(chip.get());
    EXPECT_EQ(chip->short_noise_bit, 1);
    EXPECT_EQ(chip->slots[14].phase_out, 0u);
    chip_step(chip.get());
    EXPECT_EQ(chip->short_noise_bit, 0);
}
