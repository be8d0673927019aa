// The rules that chip_step and chip_step_fast share, each against the
// behaviour it encodes. The differential tests cannot see a fault in a rule
// both paths call, so each rule is held here to what the model's steps do:
// where a rule says "nothing can change", stepping must change nothing, and
// where it says "something may change", the cases show that it does.
// These tests work on single slots and counters, below the interface: the
// rules are the model's internal functions, and a fault in one shows through
// the interface only as a wrong but self-consistent rendering.
#include <gtest/gtest.h>

#include <cstring>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

// A slot with a patch of its own, outside any chip.
struct Bench {
    FmPatch patch{};
    FmSlot slot{};
    FmSlot partner{};
    Bench() {
        build_shared_tables();
        slot.patch = &patch;
        slot.wave = full_wave_log_table;
        slot.slot_kind = SLOT_CARRIER;
        slot.keyed = 1;
        partner.patch = &patch;
        partner.wave = full_wave_log_table;
    }
};

bool same_slot(const FmSlot& a, const FmSlot& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// An envelope step acts (changes the level or the state) only on counters
// that pass its gate; where the gate leaves counters out, some counter that
// passes it does act.
TEST(SharedRules, EnvelopeActsOnlyOnCountersThroughItsGate) {
    struct Case {
        uint8_t state;
        uint32_t level;
        uint32_t sustain_level;
        uint32_t gate;  // the mask the rule gives for env_shift below
    };
    const Case cases[] = {
        {ENV_ATTACK, 100, 0, 0}, {ENV_DECAY, 0, 15, 0}, {ENV_SUSTAIN, 0, 0, 0}, {ENV_RELEASE, 0, 0, 0}, {ENV_DAMP, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t shift = 0; shift <= 12; ++shift) {
            Bench b;
            b.patch.sustain_level = c.sustain_level;
            b.slot.env_state = c.state;
            b.slot.env_level = c.level;
            b.slot.rate_hi = static_cast<uint8_t>(shift == 0 ? 13 : 13 - shift);
            b.slot.env_shift = shift;
            const uint32_t full = (1u << shift) - 1;
            const uint32_t gate = envelope_gate_mask(&b.slot);
            SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " env_shift " << shift);
            EXPECT_EQ(gate, c.state == ENV_ATTACK ? full & ~3u : full);
            uint32_t acted_outside = 0;
            uint32_t acted_inside = 0;
            for (uint32_t counter = 1; counter < 8192; ++counter) {
                FmSlot s = b.slot;
                slot_envelope_advance(&s, &b.partner, static_cast<uint16_t>(counter), false);
                const bool acted = s.env_level != b.slot.env_level || s.env_state != b.slot.env_state;
                ((counter & gate) == 0 ? acted_inside : acted_outside) += acted;
            }
            EXPECT_EQ(acted_outside, 0u);
            EXPECT_GT(acted_inside, 0u);
        }
    }
}

// A stopped envelope (rate 0) does not move its level on any counter.
TEST(SharedRules, StoppedEnvelopeKeepsItsLevel) {
    for (uint8_t state : {ENV_ATTACK, ENV_DECAY, ENV_SUSTAIN, ENV_RELEASE}) {
        Bench b;
        b.patch.sustain_level = 15;
        b.slot.env_state = state;
        b.slot.env_level = 60;
        ASSERT_TRUE(envelope_stopped(&b.slot));
        for (uint32_t counter = 0; counter < 65536; counter += 7) {
            FmSlot s = b.slot;
            slot_envelope_advance(&s, &b.partner, static_cast<uint16_t>(counter), false);
            ASSERT_EQ(s.env_level, 60u) << "state " << int(state) << " counter " << counter;
        }
        b.slot.rate_hi = 1;
        EXPECT_FALSE(envelope_stopped(&b.slot));
    }
}

// A slot at rest is left as it is by every step; each case just outside the
// rule is changed by some step.
TEST(SharedRules, SlotAtRestIsLeftAsItIs) {
    struct Case {
        const char* name;
        uint8_t state;
        uint8_t rate_hi;
        uint32_t level;
        uint16_t fnum;
        uint32_t phase_acc;
        uint32_t phase_out;
        bool at_rest;
    };
    const Case cases[] = {
        {"sustain, rate 0", ENV_SUSTAIN, 0, 40, 0, 0x12345, 0x12345 >> 9, true},
        {"release at 127", ENV_RELEASE, 7, 127, 0, 0, 0, true},
        {"release below 127", ENV_RELEASE, 7, 126, 0, 0, 0, false},
        {"sustain, rate 3", ENV_SUSTAIN, 3, 40, 0, 0, 0, false},
        {"decay, rate 0", ENV_DECAY, 0, 0, 0, 0, 0, false},
        {"attack, rate 0", ENV_ATTACK, 0, 0, 0, 0, 0, false},
        {"damp", ENV_DAMP, 12, 127, 0, 0, 0, false},
        {"F-number 1 at ML 0, block 0: increment 0", ENV_RELEASE, 0, 127, 1, 0, 0, true},
        {"F-number 2", ENV_RELEASE, 0, 127, 2, 0, 0, false},
        {"F-number 64, with vibrato", ENV_RELEASE, 0, 127, 64, 0, 0, false},
        {"phase output behind a restart", ENV_RELEASE, 0, 127, 0, 0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.patch.vibrato = 1;
        b.slot.env_state = c.state;
        b.slot.rate_hi = c.rate_hi;
        b.slot.env_level = c.level;
        b.slot.fnum = c.fnum;
        b.slot.phase_acc = c.phase_acc;
        b.slot.phase_out = c.phase_out;
        const uint32_t increment = slot_phase_increment(&b.slot, slot_vibrato_offset(&b.slot, 0));
        EXPECT_EQ(slot_at_rest(&b.slot, increment), c.at_rest);
        bool changed = false;
        for (uint32_t counter = 1; counter < 20000 && !changed; ++counter) {
            FmSlot s = b.slot;
            slot_envelope_advance(&s, &b.partner, static_cast<uint16_t>(counter), false);
            slot_phase_advance(&s, counter * 16, false);
            changed = !same_slot(s, b.slot);
        }
        EXPECT_EQ(changed, !c.at_rest);
    }
}

// Leaving its damp, a slot that sounds directly restarts its phase and its
// partner's; a slot that holds its phase keeps it; a modulator restarts
// nothing.
TEST(SharedRules, DampEndRestartsWhatItShould) {
    struct Case {
        uint8_t kind;
        uint8_t hold;
        uint8_t partner_hold;
        bool own_restarted;
        bool partner_restarted;
    };
    const Case cases[] = {
        {SLOT_CARRIER, 0, 0, true, true},   {SLOT_CARRIER, 0, 1, true, false},
        {SLOT_CARRIER, 1, 0, false, true},  {SLOT_MODULATOR, 0, 0, false, false},
        {SLOT_RHYTHM_ALONE, 0, 0, true, true}, {SLOT_RHYTHM_ALONE, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " hold " << int(c.hold) << " partner hold "
                                        << int(c.partner_hold));
        Bench b;
        b.slot.slot_kind = c.kind;
        b.slot.hold_phase = c.hold;
        b.partner.hold_phase = c.partner_hold;
        b.slot.env_state = ENV_DAMP;
        b.slot.env_level = 127;
        b.slot.rate_hi = 12;
        b.slot.phase_acc = 1000;
        b.partner.phase_acc = 2000;
        slot_envelope_advance(&b.slot, &b.partner, 1, false);
        ASSERT_NE(b.slot.env_state, ENV_DAMP);
        EXPECT_EQ(damp_end_restarts_phases(&b.slot), c.own_restarted || c.partner_restarted);
        EXPECT_EQ(b.slot.phase_acc == 0, c.own_restarted);
        EXPECT_EQ(b.partner.phase_acc == 0, c.partner_restarted);
        EXPECT_EQ(slot_restarts_phase(&b.slot), !c.hold);
    }
}

// The tremolo level changes only where the rule says it may, stepping by
// one; the vibrato offset only where the position changes, and never for a
// slot whose vibrato cannot move.
TEST(SharedRules, TremoloAndVibratoMoveOnlyWhereTheRulesSay) {
    uint32_t moves = 0;
    for (uint32_t phase = 1; phase < 210 * 64 * 2; ++phase) {
        if (tremolo_level(phase) != tremolo_level(phase - 1)) {
            ASSERT_TRUE(tremolo_level_may_move(phase)) << phase;
            ++moves;
        }
    }
    EXPECT_EQ(moves, 52u);
    EXPECT_FALSE(tremolo_level_may_move(63));
    EXPECT_FALSE(tremolo_level_may_move(65));
    Bench b;
    for (uint32_t vibrato : {0u, 1u}) {
        b.patch.vibrato = vibrato;
        for (uint16_t fnum = 0; fnum < 512; fnum = static_cast<uint16_t>(fnum + 31)) {
            b.slot.fnum = fnum;
            bool moved = false;
            for (uint32_t phase = 1; phase < 8 * 1024 + 2; ++phase) {
                const int32_t now = slot_vibrato_offset(&b.slot, phase);
                if (now != slot_vibrato_offset(&b.slot, phase - 1)) {
                    ASSERT_NE(vibrato_position(phase), vibrato_position(phase - 1)) << phase;
                    moved = true;
                }
                if (!slot_vibrato_moves(&b.slot)) {
                    ASSERT_EQ(now, 0) << fnum << " " << phase;
                }
            }
            EXPECT_EQ(moved, slot_vibrato_moves(&b.slot)) << "vibrato " << vibrato << " fnum " << fnum;
        }
    }
}

// The LFO counters step by one exactly when the rule says so.
TEST(SharedRules, LfoStepsByOneWithoutTestBits1And3) {
    for (uint8_t bits = 0; bits < 16; ++bits) {
        ChipPtr chip = make_chip();
        chip_write_register(chip.get(), 0x0F, bits);
        chip->vib_phase = 100;
        chip->trem_phase = 100;
        lfo_advance(chip.get());
        const bool by_one = chip->vib_phase == 101 && chip->trem_phase == 101;
        EXPECT_EQ(lfo_steps_by_one(chip.get()), by_one) << "test bits " << int(bits);
    }
}

// Past level 123 a slot outputs 0 at any entry; at 123 it sounds. The
// attenuation is capped at 127: beyond it the output stays the same.
TEST(SharedRules, SilenceAndAttenuationCap) {
    struct Case {
        uint32_t env_level;
        uint16_t level_offset;
        uint8_t tremolo;
        int16_t amplitude;  // at wave entry 0
    };
    const Case cases[] = {
        {124, 0, 0, 0},   {127, 0, 0, 0},    {123, 0, 0, log_to_amplitude(16 * 123)},
        {100, 27, 0, log_to_amplitude(16 * 127)}, {100, 28, 0, log_to_amplitude(16 * 127)},
        {100, 26, 1, log_to_amplitude(16 * 127)}, {120, 63, 13, log_to_amplitude(16 * 127)},
        {100, 26, 0, log_to_amplitude(16 * 126)}, {0, 0, 13, log_to_amplitude(16 * 13)},
    };
    for (const Case& c : cases) {
        Bench b;
        b.slot.env_level = c.env_level;
        b.slot.level_offset = c.level_offset;
        EXPECT_EQ(slot_is_silent(&b.slot), c.env_level > 123);
        EXPECT_EQ(slot_amplitude(0, &b.slot, c.tremolo), c.amplitude)
            << "level " << c.env_level << " offset " << c.level_offset << " tremolo " << int(c.tremolo);
    }
    ASSERT_NE(log_to_amplitude(16 * 127), log_to_amplitude(16 * 128));
    ASSERT_NE(log_to_amplitude(16 * 126), log_to_amplitude(16 * 127) + 100);
}

// Feedback 0 adds nothing; feedback f adds (the last two outputs) >> (9 - f).
TEST(SharedRules, FeedbackShift) {
    const uint32_t shifts[8] = {0, 8, 7, 6, 5, 4, 3, 2};
    for (uint32_t fb = 0; fb < 8; ++fb) {
        FmPatch p{};
        p.feedback = fb;
        EXPECT_EQ(feedback_shift(&p), shifts[fb]) << "feedback " << fb;
    }
}

// Each track is muted by its own bit of the mask and by no other: the
// melody channels by bits 0-8, BD by 13, HH 9, SD 12, TOM 11, CYM 10.
TEST(SharedRules, MuteBitOfEachTrack) {
    const uint32_t bit_of_track[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 9, 12, 11, 10};
    ChipPtr chip = make_chip();
    for (uint32_t track = 0; track < 14; ++track) {
        for (uint32_t bit = 0; bit < 16; ++bit) {
            chip_set_mute_mask(chip.get(), 1u << bit);
            EXPECT_EQ(track_muted(chip.get(), track), bit == bit_of_track[track]) << track << " " << bit;
        }
    }
}

// The carrier reads the modulator's output with its lowest bit cleared, as a
// 32-bit wrap for negative outputs.
TEST(SharedRules, CarrierModulation) {
    const struct {
        int16_t modulator;
        uint32_t index;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {7, 6}, {-1, 0xFFFFFFFEu}, {-2, 0xFFFFFFFEu}, {-3, 0xFFFFFFFCu}, {4094, 4094}};
    for (const auto& c : cases) EXPECT_EQ(carrier_modulation(c.modulator), c.index) << c.modulator;
}
