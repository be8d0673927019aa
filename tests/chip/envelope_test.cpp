// Slot refresh and the envelope generator: rates, cadence, state changes and
// the phase restart at the end of damp.
#include <gtest/gtest.h>

#include <vector>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

// A slot with a patch of its own, outside any chip. The rate, cadence and
// state tables below cover every state, rate band and counter of the
// envelope functions, far more than notes played through the registers
// reach; the behaviour a player sees is tested through the interface in the
// Envelope fixture further down.
struct LoneSlot {
    // The constructor points the slot's patch at this member, so each LoneSlot is used where it is
    // built.
    FmPatch patch{};
    FmSlot slot{};
    explicit LoneSlot(uint8_t kind = 1) {
        // Called before the slot takes full_wave_log_table, so that table is in place.
        build_shared_tables();
        slot.patch = &patch;
        slot.wave = full_wave_log_table;
        // Kind defaults to 1. In these tests kinds 1 and 3 act alike (level from volume, phase
        // restart at damp end) and kind 0 differently.
        slot.slot_kind = kind;
        slot.keyed = 1;
    }
    // Sets envelope fields directly, skipping the refresh that would derive rate and shift from
    // the patch.
    void set_envelope(uint8_t state, uint32_t level, uint8_t rate_hi, uint8_t rate_lo = 0,
                      uint32_t env_shift = 0) {
        slot.env_state = state;
        slot.env_level = level;
        slot.rate_hi = rate_hi;
        slot.rate_lo = rate_lo;
        slot.env_shift = env_shift;
    }
};

class Envelope : public testing::Test {
protected:
    // Each test starts from a new chip.
    void SetUp() override { chip_ = make_chip(); }

    Ym2413Chip* chip() { return chip_.get(); }
    FmSlot& slot(int i) { return chip_->slots[i]; }

    // Channel 0 plays voice 0 with the given voice bytes, keyed at block/fnum.
    void key_user_voice(const uint8_t voice[8], uint8_t block, uint8_t fnum = 0,
                        uint8_t sustain = 0) {
        write_user_voice(chip(), voice);
        chip_write_register(chip(), 0x10, fnum);
        // Register 0x20 holds key-on in bit 4, the sustain flag in bit 5 and the block in bits 1
        // to 3. Bit 0, F-number bit 8, stays 0, so fnum reaches only 0 to 255. Block 4 without
        // sustain writes 0x18.
        chip_write_register(chip(), 0x20, static_cast<uint8_t>(0x10 | sustain << 5 | block << 1));
    }

    // Steps until the slot leaves damp; false if it never does.
    bool step_out_of_damp(int i, int limit = 5000) {
        // Keying on enters damp first. The limit turns a slot that never leaves damp into a failed
        // ASSERT instead of an endless loop.
        for (int n = 0; n < limit; ++n) {
            chip_step(chip());
            if (slot(i).env_state != ENV_DAMP) return true;
        }
        return false;
    }

    // The same bounded search for any state, checked after each step.
    bool step_until_state(int i, uint8_t state, int limit = 20000) {
        for (int n = 0; n < limit; ++n) {
            chip_step(chip());
            if (slot(i).env_state == state) return true;
        }
        return false;
    }

    ChipPtr chip_;
};

}  // namespace

TEST(EnvelopeRate, StateRateTable) {
    struct Case {
        uint8_t kind;
        uint8_t keyed;
        uint8_t state;
        uint32_t sustained;
        uint8_t sustain_on;
        uint32_t expected;
    };
    // An unkeyed kind-0 slot gets 0 in attack, damp and decay; keyed, or of another kind, it uses
    // attack 9 or decay 6. Sustain gives 0 for a sustained patch and the release 11 otherwise.
    // Release gives 5 with sustain_on, 11 for a sustained patch without it and 7 for a percussive
    // one. Damp gives 12, and the unknown state 5 gives 0.
    const Case cases[] = {
        {0, 0, ENV_ATTACK, 0, 0, 0},   {0, 0, ENV_DAMP, 0, 0, 0},     {0, 0, ENV_DECAY, 1, 1, 0},
        {0, 1, ENV_ATTACK, 0, 0, 9},   {1, 0, ENV_ATTACK, 0, 0, 9},   {3, 0, ENV_DECAY, 0, 0, 6},
        {1, 1, ENV_SUSTAIN, 1, 0, 0},  {1, 1, ENV_SUSTAIN, 0, 0, 11}, {1, 1, ENV_RELEASE, 0, 1, 5},
        {1, 1, ENV_RELEASE, 1, 1, 5},  {1, 1, ENV_RELEASE, 1, 0, 11}, {1, 1, ENV_RELEASE, 0, 0, 7},
        {0, 1, ENV_RELEASE, 0, 0, 7},  {1, 1, ENV_DAMP, 0, 0, 12},    {1, 1, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LoneSlot s(c.kind);
        s.patch.attack = 9;
        s.patch.decay = 6;
        s.patch.release = 11;
        s.patch.sustained = c.sustained;
        s.slot.keyed = c.keyed;
        s.slot.env_state = c.state;
        s.slot.sustain_on = c.sustain_on;
        EXPECT_EQ(slot_state_rate(&s.slot), c.expected)
            << "kind " << int(c.kind) << " keyed " << int(c.keyed) << " state " << int(c.state)
            << " sustained " << c.sustained << " sustain_on " << int(c.sustain_on);
    }
}

TEST(EnvelopeRate, RefreshDerivesRateAndShift) {
    struct Case {
        uint8_t state;
        uint32_t rate;  // attack or decay of the patch
        uint16_t block_fnum;
        uint32_t ksr;
        uint8_t key_rate, rate_hi, rate_lo;
        uint32_t env_shift;
    };
    // key_rate is (block << 1) | F-number bit 8, kept whole with KSR 1 and shifted right by 2
    // without it; block 5 gives 10 or 2. rate_hi is the rate plus key_rate >> 2, capped at 15, and
    // rate_lo is key_rate & 3: attack 10 with key_rate 15 gives 13 and 3. env_shift is 13 −
    // rate_hi up to 11 for attack and 12 for decay, above that 0.
    const Case cases[] = {
        {ENV_ATTACK, 1, 0, 0, 0, 1, 0, 12},
        {ENV_ATTACK, 11, 0, 0, 0, 11, 0, 2},
        {ENV_ATTACK, 12, 0, 0, 0, 12, 0, 0},
        {ENV_ATTACK, 15, 0, 0, 0, 15, 0, 0},
        {ENV_DECAY, 1, 0, 0, 0, 1, 0, 12},
        {ENV_DECAY, 12, 0, 0, 0, 12, 0, 1},
        {ENV_DECAY, 13, 0, 0, 0, 13, 0, 0},
        {ENV_ATTACK, 10, (7 << 9) | 256, 1, 15, 13, 3, 0},
        {ENV_DECAY, 9, 5 << 9, 1, 10, 11, 2, 2},
        {ENV_DECAY, 9, 5 << 9, 0, 2, 9, 2, 4},
        {ENV_DECAY, 14, (7 << 9) | 256, 1, 15, 15, 3, 0},
        {ENV_DECAY, 13, (7 << 9) | 256, 1, 15, 15, 3, 0},  // 13 + 3 is capped at 15 too
        {ENV_ATTACK, 8, (3 << 9) | 256, 1, 7, 9, 3, 4},
    };
    for (const Case& c : cases) {
        LoneSlot s;
        s.patch.attack = c.rate;
        s.patch.decay = c.rate;
        s.patch.key_scale_rate = c.ksr;
        s.slot.env_state = c.state;
        s.slot.block_fnum = c.block_fnum;
        // Only the key-rate refresh is asked for. The slot is keyed, so its rate is not 0 and the
        // dirty bits are cleared.
        s.slot.dirty = DIRTY_KEYRATE;
        slot_apply_dirty(&s.slot);
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " rate " << c.rate
                                        << " block_fnum " << c.block_fnum << " ksr " << c.ksr);
        EXPECT_EQ(s.slot.key_rate, c.key_rate);
        EXPECT_EQ(s.slot.rate_hi, c.rate_hi);
        EXPECT_EQ(s.slot.rate_lo, c.rate_lo);
        EXPECT_EQ(s.slot.env_shift, c.env_shift);
        EXPECT_EQ(s.slot.dirty, 0u);
    }
}

TEST(EnvelopeRate, RateZeroKeepsDirtyBits) {
    LoneSlot s(0);
    // As in the state-rate table, an unkeyed kind-0 slot in decay has rate 0, so rate_hi, rate_lo
    // and env_shift become 0.
    s.slot.keyed = 0;
    s.slot.env_state = ENV_DECAY;
    s.patch.decay = 9;
    s.slot.rate_hi = 9;
    s.slot.rate_lo = 2;
    s.slot.env_shift = 4;
    s.slot.dirty = DIRTY_ENV | DIRTY_LEVEL;
    slot_apply_dirty(&s.slot);
    EXPECT_EQ(s.slot.rate_hi, 0);
    EXPECT_EQ(s.slot.rate_lo, 0);
    EXPECT_EQ(s.slot.env_shift, 0u);
    // Both dirty bits survive, which lets a rate-0 slot be refreshed again at every step.
    EXPECT_EQ(s.slot.dirty, DIRTY_ENV | DIRTY_LEVEL);
}

TEST(EnvelopeRate, RefreshRecomputesOnlyWhatIsAsked) {
    LoneSlot s(0);
    s.slot.keyed = 0;  // rate 0, but the envelope rate is not asked for
    s.patch.half_wave = 1;
    s.patch.total_level = 20;
    s.patch.key_scale_level = 3;
    s.slot.volume_tl = 40;
    // A high block and F-number, so the key-scale part of the level is not 0.
    s.slot.block_fnum = (7 << 9) | (15 << 5);
    s.slot.level_offset = 999;
    s.slot.key_rate = 99;
    // Only the wave is asked for: half_wave switches the table, while level_offset and key_rate
    // keep the planted 999 and 99.
    s.slot.dirty = DIRTY_WAVE;
    slot_apply_dirty(&s.slot);
    EXPECT_EQ(s.slot.wave, half_wave_log_table);
    EXPECT_EQ(s.slot.level_offset, 999);
    EXPECT_EQ(s.slot.key_rate, 99);
    EXPECT_EQ(s.slot.dirty, 0u);

    // An even slot takes its level from the patch, an odd one from its volume.
    s.slot.dirty = DIRTY_LEVEL;
    slot_apply_dirty(&s.slot);
    // Each case adds the same 112 to twice the level. Patch TL 20 gives 40 for kind 0, and
    // volume_tl 40 gives 80 for kinds 1 and 3.
    EXPECT_EQ(s.slot.level_offset, 112 + 40);
    s.slot.slot_kind = 1;
    s.slot.dirty = DIRTY_LEVEL;
    slot_apply_dirty(&s.slot);
    EXPECT_EQ(s.slot.level_offset, 112 + 80);
    s.slot.slot_kind = 3;
    s.slot.dirty = DIRTY_LEVEL;
    slot_apply_dirty(&s.slot);
    EXPECT_EQ(s.slot.level_offset, 112 + 80);
    EXPECT_EQ(s.slot.key_rate, 99);
}

namespace {

// One row for a cadence rule: the rate fields, the counter and the expected result.
struct BandCase {
    uint8_t rate_hi, rate_lo;
    uint32_t env_shift;
    uint16_t cnt;
    uint32_t expected;
};

// Each row gets a new LoneSlot so nothing carries over. rule is attack_shift_for or
// decay_increment_for.
void expect_band_results(uint32_t (*rule)(const FmSlot*, uint16_t), const std::vector<BandCase>& cases) {
    for (const BandCase& c : cases) {
        LoneSlot s;
        s.slot.rate_hi = c.rate_hi;
        s.slot.rate_lo = c.rate_lo;
        s.slot.env_shift = c.env_shift;
        EXPECT_EQ(rule(&s.slot, c.cnt), c.expected)
            << "rate_hi " << int(c.rate_hi) << " rate_lo " << int(c.rate_lo) << " cnt " << c.cnt;
    }
}

}  // namespace

// Rates 0 and 15 give 0 at every counter, so attack does not move. At rate 9 with shift 4, counter
// 0x10 reads column 0x10 >> 4 = 1 and gives 4. From 12 up the shift falls from 4 to 1 as the rate
// rises.
TEST(EnvelopeCadence, AttackShiftByRateBand) {
    expect_band_results(attack_shift_for, {
        {0, 3, 0, 0, 0},      {0, 3, 0, 4, 0},
        // 1 to 11: the pattern column is the counter above env_shift.
        {9, 1, 4, 0 << 4, 0}, {9, 1, 4, 1 << 4, 4}, {9, 1, 4, 2 << 4, 0}, {9, 1, 4, 3 << 4, 4},
        {9, 1, 4, 4 << 4, 4}, {9, 1, 4, 5 << 4, 4}, {9, 1, 4, 6 << 4, 0}, {9, 1, 4, 7 << 4, 4},
        {9, 1, 4, 9 << 4, 4}, {1, 0, 12, 1 << 12, 4}, {11, 2, 2, 2 << 2, 4}, {11, 2, 2, 4 << 2, 0},
        // 12 to 14: every step, the column from counter bits 2 and 3.
        {12, 1, 0, 0, 4},     {12, 1, 0, 4, 4},       {12, 1, 0, 8, 3},      {12, 1, 0, 12, 4},
        {12, 3, 0, 0, 4},     {12, 3, 0, 5, 3},       {12, 3, 0, 14, 3},
        {13, 2, 0, 0, 3},     {13, 2, 0, 4, 2},       {13, 2, 0, 8, 3},      {13, 2, 0, 13, 2},
        {14, 0, 0, 4, 2},     {14, 3, 0, 4, 1},       {14, 3, 0, 16, 2},
        {15, 3, 0, 0, 0},     {15, 3, 0, 4, 0},
    });
}

// Rate 0 gives 0 and 15 gives 2 at every counter. 14 gives 1 or 2, and 13 gives 0 or 1 by counter
// bit 0 and its column. From 1 to 12 the result is 0 or 1 from the column above env_shift: counter
// 4 << 1 at shift 1 reads column 4 and gives 1.
TEST(EnvelopeCadence, DecayIncrementByRateBand) {
    expect_band_results(decay_increment_for, {
        {0, 3, 0, 0, 0},       {0, 3, 0, 1, 0},
        // 1 to 12: the pattern column is the counter above env_shift.
        {12, 1, 1, 0 << 1, 0}, {12, 1, 1, 1 << 1, 1}, {12, 1, 1, 4 << 1, 1}, {12, 1, 1, 6 << 1, 0},
        {12, 1, 1, 12 << 1, 1}, {5, 2, 8, 2 << 8, 1}, {5, 2, 8, 4 << 8, 0},  {1, 3, 12, 7 << 12, 1},
        // 13: column j or j + 1 by counter bit 0.
        {13, 1, 0, 0, 0},      {13, 1, 0, 1, 1},      {13, 1, 0, 4, 0},      {13, 1, 0, 5, 1},
        {13, 1, 0, 8, 1},      {13, 1, 0, 12, 0},     {13, 1, 0, 13, 1},
        // 14: one more than column j.
        {14, 2, 0, 0, 1},      {14, 2, 0, 4, 2},      {14, 2, 0, 8, 1},      {14, 2, 0, 12, 2},
        {14, 2, 0, 7, 2},
        {15, 0, 0, 0, 2},      {15, 0, 0, 3, 2},
    });
}

// Rate 14 with shift 0 moves at every counter. Each step removes level >> 2 plus 1: 127 − 31 − 1 =
// 95, then 95 − 23 − 1 = 71, reaching 0 in 14 steps.
TEST(EnvelopeStep, AttackAtEveryStepReachesZeroThenDecays) {
    LoneSlot s;
    s.set_envelope(ENV_ATTACK, 127, 14, 0, 0);
    s.patch.sustain_level = 15;
    const uint32_t levels[] = {95, 71, 53, 39, 29, 21, 15, 11, 8, 5, 3, 2, 1, 0};
    uint16_t cnt = 0;
    for (uint32_t expected : levels) {
        ASSERT_EQ(s.slot.env_state, ENV_ATTACK);
        slot_envelope_advance(&s.slot, nullptr, cnt++, false);
        EXPECT_EQ(s.slot.env_level, expected);
    }
    EXPECT_EQ(s.slot.env_state, ENV_DECAY);
    // Reaching 0 ends attack: the state becomes decay and DIRTY_ENV marks the envelope for
    // refresh.
    EXPECT_EQ(s.slot.dirty, DIRTY_ENV);
}

// Attack moves only in the four counter values whose low env_shift bits are 0-3.
TEST(EnvelopeStep, AttackWindow) {
    LoneSlot s;
    s.set_envelope(ENV_ATTACK, 127, 9, 0, 4);
    // At shift 4 a step removes level >> 4 plus 1: 127 − 7 − 1 = 119, then 111, 104 and 97.
    const uint32_t after[] = {119, 111, 104, 97};
    for (uint16_t cnt = 16; cnt < 20; ++cnt) {
        slot_envelope_advance(&s.slot, nullptr, cnt, false);
        EXPECT_EQ(s.slot.env_level, after[cnt - 16]) << cnt;
    }
    // Counters 20 to 31 fall outside the window. Counters 32 to 35 fall inside it but read column
    // 2, which gives no step at this rate.
    for (uint16_t cnt = 20; cnt < 48; ++cnt) {
        slot_envelope_advance(&s.slot, nullptr, cnt, false);
        EXPECT_EQ(s.slot.env_level, 97u) << cnt;
    }
    EXPECT_EQ(s.slot.env_state, ENV_ATTACK);
}

TEST(EnvelopeStep, DecayCadenceAndClamp) {
    LoneSlot s;
    s.set_envelope(ENV_SUSTAIN, 40, 10, 0, 3);
    // Rate 10 with shift 3 moves only where the low 3 counter bits are 0. Columns cnt >> 3 of 1, 3
    // and 5 add 1, column 2 (counter 16) adds 0, and 9 and 15 are off the cadence.
    const std::pair<uint16_t, uint32_t> steps[] = {{8, 41}, {9, 41}, {15, 41}, {16, 41}, {24, 42}, {40, 43}};
    for (auto [cnt, level] : steps) {
        slot_envelope_advance(&s.slot, nullptr, cnt, false);
        EXPECT_EQ(s.slot.env_level, level) << cnt;
    }
    // Rate 15 adds 2 per step, and the level stops at 127: 124, 126, 127, 127.
    s.slot.rate_hi = 15;
    s.slot.env_shift = 0;
    s.slot.env_level = 124;
    const uint32_t clamped[] = {126, 127, 127};
    for (uint32_t level : clamped) {
        slot_envelope_advance(&s.slot, nullptr, 0, false);
        EXPECT_EQ(s.slot.env_level, level);
    }
    // In sustain, decay runs on without changing state, and clamping marks nothing dirty.
    EXPECT_EQ(s.slot.env_state, ENV_SUSTAIN);
    EXPECT_EQ(s.slot.dirty, 0u);
}

TEST(EnvelopeStep, DecayEntersSustainAtSustainLevel) {
    LoneSlot s;
    s.set_envelope(ENV_DECAY, 13, 15);
    s.patch.sustain_level = 2;
    slot_envelope_advance(&s.slot, nullptr, 0, false);
    // Rate 15 adds 2. At 15 the state stays decay because 15 >> 3 = 1 is below SL 2; at 17, 17 >>
    // 3 = 2 reaches it and enters sustain.
    EXPECT_EQ(s.slot.env_level, 15u);
    EXPECT_EQ(s.slot.env_state, ENV_DECAY);
    slot_envelope_advance(&s.slot, nullptr, 1, false);
    EXPECT_EQ(s.slot.env_level, 17u);
    EXPECT_EQ(s.slot.env_state, ENV_SUSTAIN);
    EXPECT_EQ(s.slot.dirty, DIRTY_ENV);

    // With SL 0, level 0 already meets the sustain level, so decay passes to sustain even at rate
    // 0.
    LoneSlot zero;
    zero.set_envelope(ENV_DECAY, 0, 0);
    slot_envelope_advance(&zero.slot, nullptr, 0, false);
    EXPECT_EQ(zero.slot.env_state, ENV_SUSTAIN);
}

TEST(EnvelopeStep, DampEndsAtLevel123OnTheCadence) {
    struct Case {
        uint32_t level;
        uint16_t cnt;
        uint32_t attack;
        uint8_t key_rate;
        uint8_t state_after;
        uint32_t level_after;
    };
    // Damp uses rate 12 with shift 1 here, so only even counters move the level, by 1. Damp ends
    // when the new level is 123 or more. Attack follows unless attack plus key_rate >> 2 reaches
    // 15; then the slot goes straight to decay at level 0.
    const Case cases[] = {
        {125, 2, 5, 0, ENV_ATTACK, 126},  // cadence reached: level moves, damp ends
        {125, 3, 5, 0, ENV_DAMP, 125},    // off the cadence: nothing happens
        {122, 2, 5, 0, ENV_ATTACK, 123},  // the level after this step's increment counts
        {120, 2, 5, 0, ENV_DAMP, 121},
        {127, 2, 15, 0, ENV_DECAY, 0},    // attack skipped
        {127, 2, 13, 8, ENV_DECAY, 0},    // 13 + 8 >> 2 reaches 15
        {127, 2, 13, 7, ENV_ATTACK, 127},
    };
    for (const Case& c : cases) {
        LoneSlot s(0);
        s.set_envelope(ENV_DAMP, c.level, 12, 0, 1);
        s.slot.key_rate = c.key_rate;
        s.patch.attack = c.attack;
        slot_envelope_advance(&s.slot, nullptr, c.cnt, false);
        SCOPED_TRACE(testing::Message() << "level " << c.level << " cnt " << c.cnt << " attack "
                                        << c.attack << " key_rate " << int(c.key_rate));
        EXPECT_EQ(s.slot.env_state, c.state_after);
        EXPECT_EQ(s.slot.env_level, c.level_after);
        EXPECT_EQ(s.slot.dirty, c.state_after == ENV_DAMP ? 0u : DIRTY_ENV);
    }
}

TEST(EnvelopeStep, DampEndRestartsPhasesOfCarrierBehaviourOnly) {
    struct Case {
        uint8_t kind;
        uint8_t own_hold;
        bool has_partner;
        uint8_t partner_hold;
        bool own_cleared, partner_cleared;
    };
    // Kind 1 clears its own phase and its partner's unless that slot holds its phase. Kind 0
    // clears neither. Kind 3 has no partner here and clears only its own phase, unless held.
    const Case cases[] = {
        {1, 0, true, 0, true, true},   {1, 1, true, 0, false, true}, {1, 0, true, 1, true, false},
        {0, 0, true, 0, false, false}, {3, 0, false, 0, true, false}, {3, 1, false, 0, false, false},
    };
    for (const Case& c : cases) {
        LoneSlot s(c.kind);
        // The partner is kind 0 for a kind-1 slot and kind 1 otherwise; nullptr is passed when a
        // case has none.
        LoneSlot partner(c.kind == 1 ? 0 : 1);
        s.set_envelope(ENV_DAMP, 127, 12, 0, 1);
        s.slot.hold_phase = c.own_hold;
        s.slot.phase_acc = 1234;
        partner.slot.hold_phase = c.partner_hold;
        partner.slot.phase_acc = 5678;
        // Counter 2 lies on the shift-1 cadence, so damp ends on this call. Level 127 stays at 127
        // and, with attack 0, becomes attack.
        slot_envelope_advance(&s.slot, c.has_partner ? &partner.slot : nullptr, 2, false);
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " hold " << int(c.own_hold)
                                        << " partner hold " << int(c.partner_hold));
        ASSERT_EQ(s.slot.env_state, ENV_ATTACK);
        EXPECT_EQ(s.slot.phase_acc, c.own_cleared ? 0u : 1234u);
        EXPECT_EQ(partner.slot.phase_acc, c.partner_cleared ? 0u : 5678u);
    }
}

// The last argument forces the level to 0 after the step, whatever the rate, and leaves the state
// unchanged.
TEST(EnvelopeStep, ForceFullLevelZeroesAfterTheStep) {
    LoneSlot s;
    s.set_envelope(ENV_RELEASE, 100, 15);
    slot_envelope_advance(&s.slot, nullptr, 0, true);
    EXPECT_EQ(s.slot.env_level, 0u);
    EXPECT_EQ(s.slot.env_state, ENV_RELEASE);
}

TEST_F(Envelope, AttackSkippedWhenEffectiveRateReaches15) {
    struct Case {
        uint8_t ksr, attack, block;
        bool skipped;
    };
    // With F-number 0, key_rate is block << 1, kept whole with KSR 1 and shifted right by 2 with
    // KSR 0. {1,14,7}: 14 + (14 >> 2) = 17 skips attack. {0,14,7}: key_rate 3 adds 0, so 14 stays
    // in attack. {1,13,4}: 13 + 2 = 15 skips. {1,12,4}: 14 does not.
    const Case cases[] = {
        {0, 15, 0, true}, {1, 14, 7, true}, {0, 14, 7, false}, {1, 13, 4, true}, {1, 12, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ksr " << int(c.ksr) << " attack " << int(c.attack)
                                        << " block " << int(c.block));
        chip_reset(chip());
        // Byte 1 bit 4 is the carrier's KSR and byte 5's high nibble its attack. Slot 1 is channel
        // 0's carrier.
        const uint8_t voice[8] = {0, static_cast<uint8_t>(c.ksr << 4), 0, 0,
                                  0, static_cast<uint8_t>(c.attack << 4), 0, 0xF0};
        key_user_voice(voice, c.block);
        ASSERT_TRUE(step_out_of_damp(1));
        EXPECT_EQ(slot(1).env_state, c.skipped ? ENV_DECAY : ENV_ATTACK);
        if (c.skipped) {
            EXPECT_EQ(slot(1).env_level, 0u);
        } else {
            // A kept attack starts where damp left the level, at 123 or above.
            EXPECT_GE(slot(1).env_level, 123u);
        }
    }
}

TEST_F(Envelope, AttackZeroHolds) {
    const uint8_t voice[8] = {0, 0, 0, 0, 0, 0x00, 0, 0};
    // An attack nibble of 0 gives rate 0, so after damp the level stays where damp ended.
    key_user_voice(voice, 4, 0x80);
    ASSERT_TRUE(step_out_of_damp(1));
    ASSERT_EQ(slot(1).env_state, ENV_ATTACK);
    const uint32_t level = slot(1).env_level;
    EXPECT_GE(level, 123u);
    for (int i = 0; i < 3000; ++i) chip_step(chip());
    EXPECT_EQ(slot(1).env_state, ENV_ATTACK);
    EXPECT_EQ(slot(1).env_level, level);
}

TEST_F(Envelope, AttackStopsWhenALaterWriteMakesItsRate15) {
    const uint8_t voice[8] = {0, 0, 0, 0, 0, 0xA0, 0, 0};
    key_user_voice(voice, 0);
    ASSERT_TRUE(step_out_of_damp(1));
    ASSERT_EQ(slot(1).env_state, ENV_ATTACK);
    for (int i = 0; i < 20000 && slot(1).env_level > 100; ++i) chip_step(chip());
    ASSERT_LE(slot(1).env_level, 100u);
    ASSERT_GT(slot(1).env_level, 0u);
    // Raising the carrier's attack to 15 mid-attack gives an attack shift of 0 at every counter.
    // The level freezes and decay is never reached.
    chip_write_register(chip(), 0x05, 0xF0);
    const uint32_t level = slot(1).env_level;
    for (int i = 0; i < 500; ++i) {
        chip_step(chip());
        ASSERT_EQ(slot(1).env_level, level) << "step " << i;
    }
    EXPECT_EQ(slot(1).env_state, ENV_ATTACK);
}

TEST_F(Envelope, DecayZeroStaysAtLevelZero) {
    // Attack 15 skips attack to level 0, and decay 0 has rate 0, so the level cannot rise.
    const uint8_t voice[8] = {0, 0, 0, 0, 0, 0xF0, 0, 0x50};
    key_user_voice(voice, 3);
    ASSERT_TRUE(step_out_of_damp(1));
    for (int i = 0; i < 3000; ++i) chip_step(chip());
    EXPECT_EQ(slot(1).env_state, ENV_DECAY);
    EXPECT_EQ(slot(1).env_level, 0u);
}

TEST_F(Envelope, SustainLevelZeroPassesOnTheNextStep) {
    for (uint8_t decay : {0x0, 0xF}) {
        SCOPED_TRACE(testing::Message() << "decay " << int(decay));
        chip_reset(chip());
        // Decay is tried at 0 and 15. With SL 0 the step after damp passes to sustain either way,
        // and even at rate 15 the level stays below 8.
        const uint8_t voice[8] = {0, 0, 0, 0, 0, static_cast<uint8_t>(0xF0 | decay), 0, 0x00};
        key_user_voice(voice, 3);
        ASSERT_TRUE(step_out_of_damp(1));
        ASSERT_EQ(slot(1).env_state, ENV_DECAY);
        chip_step(chip());
        EXPECT_EQ(slot(1).env_state, ENV_SUSTAIN);
        EXPECT_LE(slot(1).env_level, 7u);
    }
}

// A sustained patch holds in sustain; a percussive one goes on at its release rate.
TEST_F(Envelope, SustainHoldsOnlyForSustainedPatches) {
    for (uint8_t sustained : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "sustained " << int(sustained));
        chip_reset(chip());
        // Byte 1 bit 5 sets the sustained flag, and 0xFF gives attack and decay 15. Byte 7's high
        // nibble, 2, is the sustain level that the level >> 3 check reads.
        const uint8_t voice[8] = {0, static_cast<uint8_t>(sustained << 5), 0, 0, 0, 0xFF, 0, 0x28};
        key_user_voice(voice, 0);
        ASSERT_TRUE(step_until_state(1, ENV_SUSTAIN));
        const uint32_t level = slot(1).env_level;
        EXPECT_EQ(level >> 3, 2u);
        for (int i = 0; i < 3000; ++i) chip_step(chip());
        EXPECT_EQ(slot(1).env_state, ENV_SUSTAIN);
        if (sustained) {
            EXPECT_EQ(slot(1).env_level, level);
        } else {
            EXPECT_GT(slot(1).env_level, level);
        }
    }
}

TEST_F(Envelope, ReleaseRateBySustainFlagAndPatchKind) {
    struct Case {
        uint8_t sustained, sustain_flag;
        uint8_t rate_hi;
    };
    // Sustained without the flag uses the patch release, 9 from byte 7's low nibble. Percussive
    // gives 7, and the sustain flag gives 5 for either. Block 0 and F-number 0 make key_rate 0, so
    // rate_hi is the bare rate.
    const Case cases[] = {{1, 0, 9}, {0, 0, 7}, {1, 1, 5}, {0, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sustained " << int(c.sustained) << " sustain flag "
                                        << int(c.sustain_flag));
        chip_reset(chip());
        const uint8_t voice[8] = {0, static_cast<uint8_t>(c.sustained << 5), 0, 0, 0, 0xF4, 0, 0x39};
        key_user_voice(voice, 0, 0, c.sustain_flag);
        for (int i = 0; i < 50; ++i) chip_step(chip());
        // Writing only the sustain flag clears key-on. Release starts at once, but its rate is
        // read after the next step.
        chip_write_register(chip(), 0x20, static_cast<uint8_t>(c.sustain_flag << 5));
        ASSERT_EQ(slot(1).env_state, ENV_RELEASE);
        chip_step(chip());
        EXPECT_EQ(slot(1).rate_hi, c.rate_hi);
    }
}

// The channel write that keys the modulator off also marks it, so its rate
// becomes 0 at the next step and its level holds from then on.
TEST_F(Envelope, ModulatorKeyedOffByChannelWriteHoldsFromTheNextStep) {
    // Byte 4 gives the modulator attack 15 and a fast decay. The ten extra steps let its level
    // rise above 0 before key-off.
    const uint8_t voice[8] = {0, 0, 0, 0, 0xFE, 0xF0, 0xF0, 0};
    key_user_voice(voice, 0);
    ASSERT_TRUE(step_until_state(0, ENV_DECAY));
    for (int i = 0; i < 10; ++i) chip_step(chip());
    ASSERT_EQ(slot(0).env_state, ENV_DECAY);
    ASSERT_GT(slot(0).env_level, 0u);
    // The key-off write leaves the modulator in decay. The held level shows its rate is 0 from the
    // next step, as in the unkeyed kind-0 row of the state-rate table.
    chip_write_register(chip(), 0x20, 0x00);
    const uint32_t level = slot(0).env_level;
    for (int i = 0; i < 500; ++i) {
        chip_step(chip());
        ASSERT_EQ(slot(0).env_level, level) << "step " << i;
    }
    EXPECT_EQ(slot(0).env_state, ENV_DECAY);
}

// Keyed off through 0x0E, BD's modulator gets no mark: it finishes its decay
// at the decay rate, enters sustain and then holds there.
TEST_F(Envelope, BassDrumModulatorKeyedOffFinishesDecayThenHolds) {
    // Bit 5 of 0x0E enables rhythm mode and bit 4 keys BD. Slot 12 is watched as BD's modulator
    // and slot 13 for release.
    chip_write_register(chip(), 0x0E, 0x30);
    ASSERT_TRUE(step_until_state(12, ENV_DECAY));
    chip_step(chip());  // the decay rate is refreshed while still keyed
    ASSERT_EQ(slot(12).env_state, ENV_DECAY);
    const uint32_t start = slot(12).env_level;
    chip_write_register(chip(), 0x0E, 0x20);
    // Key-off through 0x0E marks nothing on slot 12, while slot 13 enters release.
    EXPECT_EQ(slot(12).dirty, 0u);
    EXPECT_EQ(slot(13).env_state, ENV_RELEASE);
    ASSERT_TRUE(step_until_state(12, ENV_SUSTAIN, 1000));
    const uint32_t level = slot(12).env_level;
    // The level rose at the decay rate until the sustain level was reached.
    EXPECT_GT(level, start);
    EXPECT_EQ(level >> 3, 6u);  // tone set 0 voice 16 modulator: SL 6
    for (int i = 0; i < 3000; ++i) chip_step(chip());
    EXPECT_EQ(slot(12).env_state, ENV_SUSTAIN);
    EXPECT_EQ(slot(12).env_level, level);
}

// A slot whose rate is 0 keeps its refresh bits, so it picks up a patch
// overwritten without a refresh request at once.
TEST_F(Envelope, RateZeroSlotIsRefreshedEveryStep) {
    chip_step(chip());
    EXPECT_EQ(slot(0).dirty, DIRTY_ALL);  // unkeyed modulator: rate 0
    EXPECT_EQ(slot(1).dirty, 0u);         // carrier in release: rate 7
    FmPatch p{};
    p.half_wave = 1;
    p.total_level = 40;
    // chip_set_patch replaces patch 0 without asking for a refresh. Only slots that kept their
    // dirty bits pick it up at the next step.
    chip_set_patch(chip(), 0, &p);
    chip_step(chip());
    EXPECT_EQ(slot(0).wave, half_wave_log_table);
    // 80 is twice the new total level of 40. The bits stay DIRTY_ALL because the rate is still 0.
    EXPECT_EQ(slot(0).level_offset, 80);
    EXPECT_EQ(slot(0).dirty, DIRTY_ALL);
    // Slot 2 also uses patch 0 and shows the same refresh.
    EXPECT_EQ(slot(2).wave, half_wave_log_table);
}

TEST_F(Envelope, TestBit0HoldsEveryLevelAtZeroAndDampForever) {
    // The test bit is set before any key-on.
    chip_write_register(chip(), 0x0F, 0x01);
    chip_step(chip());
    const uint8_t voice[8] = {0, 0, 0, 0, 0xF0, 0xF0, 0, 0};
    key_user_voice(voice, 5, 0x40);
    for (int n = 0; n < 500; ++n) {
        chip_step(chip());
        // All 18 slots stay at level 0. Since 0 never reaches 123, channel 0's slots never leave
        // damp.
        for (int i = 0; i < 18; ++i) ASSERT_EQ(slot(i).env_level, 0u) << "slot " << i;
        ASSERT_EQ(slot(0).env_state, ENV_DAMP);
        ASSERT_EQ(slot(1).env_state, ENV_DAMP);
    }
}

// The carrier clears its own phase and then advances it in the same step; the
// modulator, already advanced in that step, restarts from the next one.
TEST_F(Envelope, CarrierDampEndRestartsBothPhases) {
    // The low nibbles of bytes 0 and 1 give multiples 1 and 2. At block 4 and F-number 277 the
    // increments are 4432 and 8864.
    const uint8_t voice[8] = {0x01, 0x02, 0, 0, 0xF0, 0xF0, 0, 0};
    write_user_voice(chip(), voice);
    chip_write_register(chip(), 0x10, 0x15);
    chip_write_register(chip(), 0x20, 0x19);  // F-number 277, block 4, key on
    for (int i = 0; i < 50; ++i) chip_step(chip());
    // 0x09 clears key-on. After five steps in release, re-keying puts the carrier back into damp.
    chip_write_register(chip(), 0x20, 0x09);
    for (int i = 0; i < 5; ++i) chip_step(chip());
    chip_write_register(chip(), 0x20, 0x19);
    ASSERT_TRUE(step_out_of_damp(1));
    EXPECT_EQ(slot(1).phase_acc, 8864u);  // carrier increment, multiple 2
    EXPECT_EQ(slot(0).phase_acc, 0u);
    chip_step(chip());
    EXPECT_EQ(slot(0).phase_acc, 4432u);  // modulator increment, multiple 1
    // One more step puts the carrier exactly two increments past 0.
    EXPECT_EQ(slot(1).phase_acc, 2u * 8864u);
}

TEST_F(Envelope, RhythmHiHatAndCymbalKeepTheirPhases) {
    // Rhythm mode is on with no drum keyed.
    chip_write_register(chip(), 0x0E, 0x20);
    // These writes give channels 7 and 8 their F-numbers and blocks. Twenty steps later slots 14
    // to 17 advance at steady rates, measured over one step.
    chip_write_register(chip(), 0x17, 0x80);
    chip_write_register(chip(), 0x27, 0x06);
    chip_write_register(chip(), 0x18, 0x60);
    chip_write_register(chip(), 0x28, 0x08);
    for (int i = 0; i < 20; ++i) chip_step(chip());
    uint32_t increment[18];
    uint32_t before[18];
    for (int i = 14; i < 18; ++i) before[i] = slot(i).phase_acc;
    chip_step(chip());
    for (int i = 14; i < 18; ++i) {
        // The mask keeps the difference within the accumulator's 19 bits, so a step across a wrap
        // still yields the increment.
        increment[i] = (slot(i).phase_acc - before[i]) & 0x7FFFF;
        ASSERT_NE(increment[i], 0u) << "slot " << i;
    }

    // The low four bits key slots 14 to 17 together; each leaves damp on its own cadence within
    // 5000 steps.
    chip_write_register(chip(), 0x0E, 0x2F);
    bool restarted[18] = {};
    for (int n = 0; n < 5000; ++n) {
        uint8_t state[18];
        for (int i = 14; i < 18; ++i) {
            before[i] = slot(i).phase_acc;
            state[i] = slot(i).env_state;
        }
        chip_step(chip());
        for (int i = 14; i < 18; ++i) {
            if (state[i] != ENV_DAMP || slot(i).env_state == ENV_DAMP) continue;
            restarted[i] = true;
            // Slots 14 and 17 continue from their old phase plus one increment. Slots 15 and 16
            // show a single increment, because they are cleared and then advanced in the same
            // step.
            const bool keeps = i == 14 || i == 17;
            const uint32_t expected = keeps ? (before[i] + increment[i]) & 0x7FFFF : increment[i];
            EXPECT_EQ(slot(i).phase_acc, expected) << "slot " << i;
        }
    }
    // Every slot must have left damp at least once in the loop.
    for (int i = 14; i < 18; ++i) EXPECT_TRUE(restarted[i]) << "slot " << i;
}

// No rule reads a counter bit above bit 14, so the 16-bit and 32-bit wraps
// of the step counter leave the cadence unchanged.
TEST(EnvelopeCounter, WrapKeepsTheCadence) {
    // Keys channel 0 with carrier attack 15 and decay 5 at block 0, then records the carrier's
    // level for 3000 steps from a chosen env_tick.
    auto trace = [](uint32_t start_tick) {
        ChipPtr chip = make_chip();
        const uint8_t voice[8] = {0, 0, 0, 0, 0, 0xF5, 0, 0xF0};
        write_user_voice(chip.get(), voice);
        chip_write_register(chip.get(), 0x20, 0x10);
        chip->env_tick = start_tick;
        std::vector<uint32_t> levels;
        for (int i = 0; i < 3000; ++i) {
            chip_step(chip.get());
            levels.push_back(chip->slots[1].env_level);
        }
        return levels;
    };
    // The three starts share their low 15 bits, 0x7E00, and each lies 512 steps before a wrap:
    // 0x7E00 + 512 = 0x8000, 0xFE00 + 512 = 0x10000, and 0xFFFFFE00 + 512 wraps to 0.
    const std::vector<uint32_t> reference = trace(0x7E00);
    // The level must change over the trace, or equal traces would prove nothing.
    EXPECT_NE(reference.front(), reference.back());
    EXPECT_EQ(trace(0xFE00), reference);
    EXPECT_EQ(trace(0xFFFFFE00u), reference);
}
