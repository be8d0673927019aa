// The fast render path against the direct reading of the model: two chips
// get the same calls from generated programs, one renders through the public
// functions, the other through the model; every sample and, now and then,
// the whole chip state must agree.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "chip_test_support.h"

namespace {

using chiptest::ChipPtr;
using chiptest::kClock;
using chiptest::expect_same_state;
using chiptest::make_chip;

// Two chips given the same calls: the first renders through the fast path
// (or, when asked, through the model too), the second through the model.
struct ChipPair {
    ChipPtr mixed;
    ChipPtr model;
    explicit ChipPair(uint32_t rate = chiptest::kSweepRate) : mixed(make_chip(kClock, rate)), model(make_chip(kClock, rate)) {}
    void write(uint32_t address, uint8_t data) {
        chip_write_register(mixed.get(), address, data);
        chip_write_register(model.get(), address, data);
    }
    void render(uint32_t samples, bool through_model = false) {
        for (uint32_t s = 0; s < samples; ++s) {
            const int16_t expected = chip_render_mono_model(model.get());
            const int16_t got = through_model ? chip_render_mono_model(mixed.get()) : chip_render_mono(mixed.get());
            ASSERT_EQ(got, expected) << (through_model ? "model" : "fast") << " sample " << s;
        }
    }
};

// A deterministic stream of the calls a player makes, with knobs for what a
// program stresses.
struct Scenario {
    const char* name;
    uint32_t rate;
    uint32_t samples;
    uint32_t silence;       // samples of nothing before the music starts
    bool rhythm;            // switch rhythm mode in and out
    bool vibrato_hold;      // long notes on the vibrato and tremolo voices
    bool mutes;             // mute mask changes
    bool test_bits;         // short bursts of test-register values
    bool voice_changes;     // instruments, tone sets, dumps and patches while notes sound
    bool stereo;            // render in stereo, pans and gains changing
    bool block;             // render mono in blocks
    uint32_t seed;
};

class Player {
public:
    explicit Player(uint32_t seed) : seed_(seed) {}
    uint32_t next(uint32_t range) {
        seed_ = seed_ * 1664525u + 1013904223u;
        return (seed_ >> 8) % range;
    }

private:
    uint32_t seed_;
};

void run_scenario(const Scenario& sc) {
    SCOPED_TRACE(sc.name);
    ChipPtr fast = make_chip(kClock, sc.rate);
    ChipPtr model = make_chip(kClock, sc.rate);
    Player player(sc.seed);
    auto both = [&](auto&& call) {
        call(fast.get());
        call(model.get());
    };
    auto write = [&](uint32_t address, uint8_t data) {
        both([&](Ym2413Chip* c) { chip_write_register(c, address, data); });
    };
    uint32_t test_until = 0;
    uint32_t next_check = 50000;
    uint32_t sounding = 0;  // samples that were not 0, so the program did play
    std::vector<int16_t> block(64);
    uint32_t s = 0;
    // A note on channel n: key off, then on again with a new voice and pitch.
    auto start_note = [&](uint32_t n) {
        const uint32_t voice = sc.vibrato_hold ? (player.next(2) ? 12 : 10) : player.next(16);
        write(0x20 + n, 0);
        write(0x30 + n, static_cast<uint8_t>(voice << 4 | player.next(8)));
        write(0x10 + n, static_cast<uint8_t>(player.next(256)));
        write(0x20 + n, static_cast<uint8_t>(0x10 | player.next(64)));
    };
    bool started = false;
    while (s < sc.samples) {
        if (!started && s >= sc.silence) {
            for (uint32_t n = 0; n < 9; ++n) start_note(n);
            started = true;
        }
        if (s >= sc.silence && player.next(sc.vibrato_hold ? 20000 : 600) == 0) {
            const uint32_t n = player.next(9);
            if (player.next(4) == 0) {
                write(0x20 + n, static_cast<uint8_t>(player.next(64)));  // key off or on, sustain
            } else {
                start_note(n);
            }
        }
        if (s >= sc.silence && player.next(3000) == 0) {
            for (uint8_t r = 0; r < 8; ++r) write(r, static_cast<uint8_t>(player.next(256)));
        }
        if (sc.rhythm && s >= sc.silence && player.next(2000) == 0) {
            write(0x0E, static_cast<uint8_t>(player.next(8) ? 0x20 | player.next(32) : player.next(32)));
            write(0x36 + player.next(3), static_cast<uint8_t>(player.next(256)));
        }
        if (sc.mutes && player.next(5000) == 0) {
            const uint32_t bits = 1u << player.next(16);
            both([&](Ym2413Chip* c) { chip_flip_mute_mask(c, bits); });
        }
        if (sc.test_bits && s >= test_until && player.next(20000) == 0) {
            write(0x0F, static_cast<uint8_t>(1u << player.next(4) | player.next(16)));
            test_until = s + 200 + player.next(3000);
        }
        if (sc.test_bits && s == test_until) write(0x0F, 0);
        if (sc.voice_changes && player.next(7000) == 0) {
            switch (player.next(5)) {
                case 0: {
                    const auto set = static_cast<uint8_t>(player.next(256));
                    both([&](Ym2413Chip* c) { chip_load_tone_set(c, set); });
                    break;
                }
                case 1: {
                    uint8_t dump[19 * 8];
                    for (uint8_t& b : dump) b = static_cast<uint8_t>(player.next(256));
                    both([&](Ym2413Chip* c) { chip_load_patch_dump(c, dump); });
                    break;
                }
                case 2: {
                    uint8_t voice[8];
                    for (uint8_t& b : voice) b = static_cast<uint8_t>(player.next(256));
                    FmPatch pair[2];
                    patch_unpack(voice, pair);
                    const uint32_t index = player.next(38);
                    both([&](Ym2413Chip* c) { chip_set_patch(c, index, &pair[index & 1]); });
                    break;
                }
                case 3:
                    both([](Ym2413Chip* c) { chip_refresh_all(c); });
                    break;
                default:
                    both([](Ym2413Chip* c) { chip_reset(c); });
                    break;
            }
        }
        if (sc.stereo && player.next(4000) == 0) {
            const uint32_t track = player.next(32);
            const auto bits = static_cast<uint8_t>(player.next(4));
            const float gains[2] = {static_cast<float>(player.next(300)) / 100.0f - 1.0f,
                                    player.next(10) ? 0.5f : std::numeric_limits<float>::quiet_NaN()};
            both([&](Ym2413Chip* c) {
                chip_set_channel_pan(c, track, bits);
                chip_set_channel_gains(c, track, gains);
            });
        }
        if (sc.stereo) {
            int32_t a[2];
            int32_t b[2];
            chip_render_stereo(fast.get(), a);
            chip_render_stereo_model(model.get(), b);
            ASSERT_EQ(a[0], b[0]) << "left, sample " << s;
            ASSERT_EQ(a[1], b[1]) << "right, sample " << s;
            sounding += a[0] != 0;
            ++s;
        } else if (sc.block) {
            const size_t count = 1 + player.next(64);
            chip_render_mono_block(fast.get(), block.data(), count);
            for (size_t k = 0; k < count; ++k) {
                ASSERT_EQ(block[k], chip_render_mono_model(model.get())) << "sample " << s + k;
                sounding += block[k] != 0;
            }
            s += static_cast<uint32_t>(count);
        } else {
            const int16_t sample = chip_render_mono(fast.get());
            ASSERT_EQ(sample, chip_render_mono_model(model.get())) << "sample " << s;
            sounding += sample != 0;
            ++s;
        }
        if (s >= next_check) {
            expect_same_state(fast.get(), model.get(), "sample " + std::to_string(s));
            if (::testing::Test::HasFailure()) return;
            next_check += 50000;
        }
    }
    expect_same_state(fast.get(), model.get(), "end");
    EXPECT_GT(sounding, (sc.samples - sc.silence) / 8);
}

class FastPath : public ::testing::TestWithParam<Scenario> {};

TEST_P(FastPath, RendersWhatTheModelRenders) { run_scenario(GetParam()); }

// name, rate, samples, silence, rhythm, vibrato, mutes, test bits, voices, stereo, block, seed
const Scenario kScenarios[] = {
    {"silence_then_rhythm", 49716, 400000, 250000, true, false, false, false, false, false, false, 1},
    {"vibrato_held_long", 49716, 600000, 0, false, true, false, false, false, false, true, 2},
    {"mutes", 49716, 300000, 0, true, false, true, false, false, false, false, 3},
    {"test_bits", 49716, 300000, 0, true, false, false, true, false, false, false, 4},
    {"voice_changes", 49716, 300000, 0, true, false, false, false, true, false, true, 5},
    {"everything_stereo", 49716, 300000, 1000, true, true, true, true, true, true, false, 6},
    {"rate_49715", 49715, 100000, 0, true, false, true, false, true, false, false, 7},
    {"rate_49717", 49717, 100000, 0, true, false, true, false, true, true, false, 8},
    {"rate_44100", 44100, 100000, 0, true, false, false, true, true, false, true, 9},
    {"rate_22050_stereo", 22050, 100000, 0, true, true, true, false, false, true, false, 10},
    {"rate_96000", 96000, 150000, 0, true, false, true, false, true, false, false, 11},
    {"rate_8000_stereo", 8000, 50000, 0, true, false, false, true, false, true, false, 12},
    {"own_rate_0", 0, 100000, 0, true, true, true, false, true, false, true, 13},
};

INSTANTIATE_TEST_SUITE_P(Programs, FastPath, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Fixed register programs, each the smallest known to show a fault the
// generated programs can miss: every sample and the final state must agree.
struct TimedProgram {
    const char* name;
    uint32_t samples;
    std::vector<std::array<uint32_t, 3>> writes;  // {sample, address, data}, in sample order
    std::vector<std::pair<uint32_t, std::array<uint8_t, 8>>> voices{};  // loaded over tone set 0 first
};

void PrintTo(const TimedProgram& program, std::ostream* os) { *os << program.name; }

class FastPathProgram : public ::testing::TestWithParam<TimedProgram> {};

TEST_P(FastPathProgram, RendersWhatTheModelRenders) {
    const TimedProgram& program = GetParam();
    ChipPtr fast = make_chip();
    ChipPtr model = make_chip();
    if (!program.voices.empty()) {
        uint8_t dump[19][8];
        std::memcpy(dump, chiptest::kToneSets[0], sizeof dump);
        for (const auto& [voice, bytes] : program.voices) std::memcpy(dump[voice], bytes.data(), 8);
        for (Ym2413Chip* c : {fast.get(), model.get()}) chip_load_patch_dump(c, &dump[0][0]);
    }
    size_t next = 0;
    for (uint32_t s = 0; s < program.samples; ++s) {
        for (; next < program.writes.size() && program.writes[next][0] == s; ++next) {
            for (Ym2413Chip* c : {fast.get(), model.get()}) {
                chip_write_register(c, program.writes[next][1], static_cast<uint8_t>(program.writes[next][2]));
            }
        }
        ASSERT_EQ(chip_render_mono(fast.get()), chip_render_mono_model(model.get())) << "sample " << s;
        if (s % 1000 == 999) {
            expect_same_state(fast.get(), model.get(), "sample " + std::to_string(s));
            if (::testing::Test::HasFailure()) return;
        }
    }
    expect_same_state(fast.get(), model.get(), "end");
}

const TimedProgram kPrograms[] = {
    // A carrier's damp ends while its modulator rests at F-number 0 in a held
    // sustain: the restart of the modulator's phase must wake it, or its
    // output stays where it was (the paths part from about sample 646). It
    // takes a note sounding before the re-key.
    {"damp_end_wakes_resting_partner",
     2000,
     {{0, 0x00, 0x74}, {0, 0x01, 0xA8}, {0, 0x02, 0xE7}, {0, 0x03, 0x74}, {0, 0x04, 0xF8}, {0, 0x05, 0x84},
      {0, 0x06, 0x24}, {0, 0x07, 0x05}, {0, 0x10, 478 & 255}, {0, 0x20, 0x10 | 5 << 1 | 478 >> 8},
      {347, 0x20, 0x0A}, {347, 0x10, 0x00}, {347, 0x20, 0x1A}}},
    // The short noise reads the phases of HH (slot 14) and CYM (17): each
    // moves here while the other and its channel partner rest (multiple 0,
    // F-number 1), and the noise must follow either. HH stops at phase 32,
    // where the noise bit depends on CYM's phase alone.
    {"short_noise_follows_either_slot",
     40000,
     {{0, 0x0E, 0x20}, {0, 0x17, 0x01}, {16500, 0x17, 0x00}, {16500, 0x18, 0x01}},
     {{17, {0x01, 0x00, 0x00, 0x00, 0xC8, 0xD8, 0xA7, 0x68}}, {18, {0x00, 0x01, 0x00, 0x00, 0xF8, 0xAA, 0x59, 0x55}}}},
    // The BD modulator sounds on its own (the carrier stays silent in an
    // attack at rate 0), held at level 0 with its phase creeping (F-number
    // 1): its output of 0 while its phase is low must not settle the track,
    // neither at a look at the carrier nor when a write plans anew.
    {"bass_drum_modulator_alone",
     20000,
     {{0, 0x16, 0x01}, {0, 0x0E, 0x30}, {100, 0x10, 0x00}},
     {{16, {0x21, 0x01, 0x3F, 0x00, 0xF0, 0x00, 0x0F, 0x00}}}},
    // The BD modulator decays to silence on its own while channel 5 is
    // quiet: the track settles only once BD's own feedback history has run out.
    {"bass_drum_settles_on_its_own_history",
     40000,
     {{0, 0x16, 0x80}, {0, 0x26, 0x04}, {0, 0x0E, 0x30}},
     {{16, {0x01, 0x01, 0x00, 0x00, 0xF0, 0x00, 0x07, 0x00}}}},
    // Test bit 0 set for two steps in a slow attack: the level is forced to
    // 0 at the first, the state changes to decay at the second (on an even
    // or an odd counter), and a fast decay moves the level from the third.
    {"test_bit_0_for_two_steps_even",
     1000,
     {{0, 0x04, 0x4F}, {0, 0x05, 0x4F}, {0, 0x06, 0xF0}, {0, 0x07, 0xF0}, {0, 0x10, 0x80}, {0, 0x20, 0x18},
      {300, 0x0F, 0x01}, {302, 0x0F, 0x00}}},
    {"test_bit_0_for_two_steps_odd",
     1000,
     {{0, 0x04, 0x4F}, {0, 0x05, 0x4F}, {0, 0x06, 0xF0}, {0, 0x07, 0xF0}, {0, 0x10, 0x80}, {0, 0x20, 0x18},
      {301, 0x0F, 0x01}, {303, 0x0F, 0x00}}},
    // The modulator rests at level 127 with its refresh done (F-number 0,
    // sustain at release rate 15): a write that only changes its wave must
    // still reach it.
    {"wave_change_reaches_a_slot_at_rest",
     2000,
     {{0, 0x00, 0x01}, {0, 0x04, 0xF0}, {0, 0x06, 0x0F}, {0, 0x20, 0x10}, {1000, 0x03, 0x08}}},
    // Channel 0's carrier enters its sustain (release rate 8) from a decay
    // at rate 0, its refresh pending, while slot 2 beside it (channel 1's
    // modulator, never keyed) rests with a refresh that never ends: the
    // carrier's refresh must still be done.
    {"refresh_pending_beside_a_resting_slot",
     3000,
     {{0, 0x01, 0x01}, {0, 0x05, 0xF0}, {0, 0x07, 0x08}, {0, 0x20, 0x10}}},
    // Both slots of channel 0 rest at level 0 and F-number 0, but the
    // modulator's feedback keeps its output moving: a plan (here after a
    // write that changes nothing) must keep the track computed.
    // Test bit 3 steps the tremolo level at every step, while a tremolo
    // carrier holds its level (sustained, rate 0) and is not looked at.
    {"test_bit_3_moves_the_tremolo_of_a_held_note",
     1500,
     {{0, 0x01, 0xA1}, {0, 0x05, 0xF0}, {0, 0x10, 0x00}, {0, 0x20, 0x19}, {500, 0x0F, 0x08}}},
    {"feedback_moves_a_track_at_rest",
     2000,
     {{0, 0x00, 0x21}, {0, 0x01, 0x21}, {0, 0x03, 0x07}, {0, 0x04, 0xF0}, {0, 0x05, 0xF0}, {0, 0x20, 0x10},
      {500, 0x10, 0x00}}},
};

INSTANTIATE_TEST_SUITE_P(Programs, FastPathProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<TimedProgram>& info) { return info.param.name; });

// A track muted right at its slot's first sound, whose slots fall silent
// while it is muted, holds that sound in its feedback history when it comes
// back: it must be computed again, not taken as settled. Channel 0's
// modulator sounds alone (its carrier stays silent in an attack at rate 0)
// and its track is unmuted; channel 6's carrier sounds alone and comes back
// as the BD track, when the rhythm mode starts (a melody track holding a
// carrier's sound is never 0). Each slot creeps out of the silent start of
// its wave (F-number 1) and decays to silence.
TEST(FastPathMutes, TrackBackWithSoundInItsHistoryIsComputed) {
    ChipPtr fast = make_chip();
    ChipPtr model = make_chip();
    uint8_t dump[19][8];
    std::memcpy(dump, chiptest::kToneSets[0], sizeof dump);
    const uint8_t modulator_alone[8] = {0x01, 0x01, 0x28, 0x00, 0xF0, 0x00, 0x05, 0x00};
    const uint8_t carrier_alone[8] = {0x01, 0x01, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x05};
    std::memcpy(dump[1], modulator_alone, 8);
    std::memcpy(dump[2], carrier_alone, 8);
    std::memcpy(dump[16], carrier_alone, 8);  // BD keeps the shape: nothing wakes the track
    for (Ym2413Chip* c : {fast.get(), model.get()}) {
        chip_load_patch_dump(c, &dump[0][0]);
        chip_write_register(c, 0x30, 0x10);
        chip_write_register(c, 0x36, 0x2F);
        for (uint32_t n : {0, 6}) {
            chip_write_register(c, 0x10 + n, 0x01);
            chip_write_register(c, 0x20 + n, 0x10);
        }
    }
    const uint32_t channel[2] = {0, 6};
    const uint32_t watched[2] = {0, 13};  // the sounding slot of each
    int stage[2] = {0, 0};                // waiting for the first sound, muted, back
    for (uint32_t s = 0; s < 150000; ++s) {
        ASSERT_EQ(chip_render_mono(fast.get()), chip_render_mono_model(model.get())) << "sample " << s;
        for (uint32_t n = 0; n < 2; ++n) {
            const FmSlot& slot = fast->slots[watched[n]];
            const FmSlot& other = fast->slots[watched[n] ^ 1];
            const bool first_sound = slot.fb_history[0] != 0 && slot.fb_history[1] == 0 &&
                                     other.fb_history[0] == 0 && other.fb_history[1] == 0;
            if ((stage[n] == 0 && first_sound) || (stage[n] == 1 && slot.env_level > 123)) {
                for (Ym2413Chip* c : {fast.get(), model.get()}) {
                    if (stage[n] == 1 && n == 1) {
                        chip_write_register(c, 0x0E, 0x20);
                    } else {
                        chip_flip_mute_mask(c, 1u << channel[n]);
                    }
                }
                ++stage[n];
            }
        }
    }
    EXPECT_EQ(stage[0], 2);
    EXPECT_EQ(stage[1], 2);
    expect_same_state(fast.get(), model.get(), "end");
}

// A chip may render through the model and then through the fast path: the
// plan rebuilds the schedule from what the model's steps left (waves,
// levels, the vibrato position), whatever it held before.
TEST(FastPathMixed, PlansAnewAfterModelSteps) {
    ChipPair chips;
    // Vibrato, tremolo and slow envelopes on the user voice, on every channel.
    const uint8_t voice[8] = {0xC1, 0xC2, 0x10, 0x07, 0x53, 0x43, 0x35, 0x34};
    for (uint32_t i = 0; i < 8; ++i) chips.write(i, voice[i]);
    for (uint32_t n = 0; n < 9; ++n) {
        chips.write(0x10 + n, static_cast<uint8_t>(0x40 + 37 * n));
        chips.write(0x20 + n, static_cast<uint8_t>(0x10 | (n % 8) << 1 | 1));
    }
    for (uint32_t segment = 0; segment < 60; ++segment) {
        // The half-wave bits change inside model segments as well.
        if (segment % 4 == 1) chips.write(0x03, static_cast<uint8_t>(segment % 8 == 1 ? 0x1F : 0x07));
        SCOPED_TRACE("segment " + std::to_string(segment));
        chips.render(997, segment % 2 == 1);
        expect_same_state(chips.mixed.get(), chips.model.get(), "segment end");
        if (::testing::Test::HasFailure()) return;
    }
}

// The same, timed: channel 0's carrier falls silent and rests during the
// model's steps (a note at F-number 0 released; its modulator, unkeyed,
// holds its sound and keeps the track going), and the model's steps end
// one step before the vibrato position the fast path last saw comes round
// again (channel 1 plays with vibrato): the plan must cache the silence and
// the vibrato position anew.
TEST(FastPathMixed, CachesTheModelsRestAndVibratoPosition) {
    ChipPair chips(0);
    Ym2413Chip* mixed = chips.mixed.get();
    const uint8_t voice[8] = {0x21, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
    for (uint32_t i = 0; i < 8; ++i) chips.write(i, voice[i]);
    chips.write(0x20, 0x10);
    chips.write(0x31, 0xA0);  // voice 10: vibrato on the modulator
    chips.write(0x11, 0xC0);
    chips.write(0x21, 0x19);
    chips.render(500);
    chips.write(0x20, 0x00);
    const uint32_t vib = mixed->vib_phase;
    chips.render(((vib >> 10) << 10) + 8192 - 1 - vib, true);
    ASSERT_EQ(vibrato_position(mixed->vib_phase + 1), vibrato_position(vib));
    ASSERT_GT(mixed->slots[1].env_level, 123u);
    chips.render(3000);
    expect_same_state(mixed, chips.model.get(), "after the vibrato");
    // Slot 14's phase moves only during the model's steps: the fast path must
    // derive the short noise from where they left it.
    chips.write(0x17, 0x80);
    chips.write(0x27, 0x08);
    chips.render(101, true);  // ends where the noise bit differs
    chips.write(0x17, 0x00);
    chips.write(0x27, 0x00);
    chips.render(1);
    expect_same_state(mixed, chips.model.get(), "first step through the fast path");
    chips.render(1000);
    expect_same_state(mixed, chips.model.get(), "end");
}

// With CHIP_VARIANT_NO_RHYTHM the stored rhythm keys act on single melody
// slots when a write to channel 0 looks at the keys: HH keys channel 7's
// modulator, which comes to rest (level 127 at rate 15, F-number 0), then SD
// its carrier alone. Nothing marks the modulator, which is outside the work
// set since the plan, but the carrier's damp end restarts its phase.
TEST(FastPathVariant, RhythmKeyOnAMelodyCarrierRestartsItsRestingModulator) {
    ChipPair chips;
    Ym2413Chip* fast = chips.mixed.get();
    chip_set_variant(fast, CHIP_VARIANT_NO_RHYTHM);
    chip_set_variant(chips.model.get(), CHIP_VARIANT_NO_RHYTHM);
    chips.write(0x00, 0x01);
    chips.write(0x04, 0xF0);
    chips.write(0x06, 0x0F);
    chips.write(0x17, 0x80);
    chips.write(0x27, 0x08);
    chips.write(0x0E, 0x21);
    chips.write(0x20, 0x00);
    ASSERT_EQ(fast->key_bits, 1u << 14);
    chips.render(300);
    chips.write(0x17, 0x00);
    chips.render(50);
    ASSERT_NE(fast->slots[14].phase_out, 0u);
    ASSERT_EQ(fast->slots[14].env_level, 127u);
    chips.write(0x0E, 0x29);
    chips.write(0x20, 0x00);
    ASSERT_EQ(fast->key_bits, 3u << 14);
    chips.render(1000);
    expect_same_state(fast, chips.model.get(), "end");
}

// Rate changes restart the timing of both paths alike.
TEST(FastPathRates, OutputRateChangesMidway) {
    ChipPtr fast = make_chip();
    ChipPtr model = make_chip();
    const uint32_t rates[] = {49716, 44100, 0, 96000, 49715, 11025, 49716};
    for (uint32_t rate : rates) {
        chip_set_output_rate(fast.get(), rate);
        chip_set_output_rate(model.get(), rate);
        for (uint32_t n = 0; n < 9; ++n) {
            for (Ym2413Chip* c : {fast.get(), model.get()}) {
                chip_write_register(c, 0x30 + n, static_cast<uint8_t>((n + 1) << 4));
                chip_write_register(c, 0x10 + n, static_cast<uint8_t>(40 + 20 * n));
                chip_write_register(c, 0x20 + n, static_cast<uint8_t>(0x10 | (n % 8) << 1));
            }
        }
        for (int s = 0; s < 20000; ++s) {
            ASSERT_EQ(chip_render_mono(fast.get()), chip_render_mono_model(model.get())) << rate << " " << s;
        }
        expect_same_state(fast.get(), model.get(), "rate " + std::to_string(rate));
    }
}

}  // namespace
