// The one-channel render against the direct reading of the model: random
// voices and notes, as a search for a voice draws them, rendered by
// chip_render_solo_block in blocks of any size must give the model's samples
// and leave the model's chip state, also where the chip is not one this path
// takes (it then renders through the general path).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chip_test_support.h"
#include "contrived_voices.h"

namespace {

using chiptest::ChipPtr;
using chiptest::expect_same_state;
using chiptest::kClock;
using chiptest::make_chip;

struct SoloCase {
    const char* name;
    uint32_t rate;
    uint32_t channel;   // the channel the note plays on
    int other_channel;  // a second channel keyed as well, or -1
    uint8_t test_bits;
    uint32_t seed;
};

// Both chips get the same writes; one renders alone in blocks of random
// sizes (0 included), the other through the model, sample by sample.
class SoloPair {
public:
    explicit SoloPair(uint32_t rate) : solo_(make_chip(kClock, rate)), model_(make_chip(kClock, rate)) {}
    void write(uint32_t address, uint8_t data) {
        chip_write_register(solo_.get(), address, data);
        chip_write_register(model_.get(), address, data);
    }
    void render(uint32_t samples, std::mt19937& rng, const std::string& where) {
        std::vector<int16_t> block;
        for (uint32_t done = 0; done < samples;) {
            const uint32_t count = std::min(samples - done, std::uniform_int_distribution<uint32_t>(0, 3000)(rng));
            block.assign(count, 0);
            chip_render_solo_block(solo_.get(), block.data(), count);
            for (uint32_t i = 0; i < count; ++i) {
                ASSERT_EQ(block[i], chip_render_mono_model(model_.get())) << where << ", sample " << done + i;
            }
            done += count;
        }
        expect_same_state(solo_.get(), model_.get(), where);
    }
    Ym2413Chip* solo() { return solo_.get(); }
    Ym2413Chip* model() { return model_.get(); }

private:
    ChipPtr solo_;
    ChipPtr model_;
};

void play(SoloPair* pair, const SoloCase& c, const ContrivedNote& n, std::mt19937& rng, int note) {
    const std::string where = std::string(c.name) + ", note " + std::to_string(note);
    for (uint32_t a = 0; a < 8; ++a) pair->write(a, n.voice[a]);
    pair->write(0x0F, c.test_bits);
    pair->write(0x30 + c.channel, 0x00);
    pair->write(0x10 + c.channel, n.fnum_low);
    pair->write(0x20 + c.channel, static_cast<uint8_t>(n.block_high | 0x10));
    if (c.other_channel >= 0) {
        pair->write(0x30 + c.other_channel, 0x35);
        pair->write(0x10 + c.other_channel, 0x80);
        pair->write(0x20 + c.other_channel, 0x15);
    }
    pair->render(CONTRIVED_KEYED / 4, rng, where + " keyed");
    pair->write(0x20 + c.channel, n.block_high);
    if (c.other_channel >= 0) pair->write(0x20 + c.other_channel, 0x05);
    pair->render(CONTRIVED_RELEASED / 2, rng, where + " released");
}

TEST(SoloRender, MatchesTheModelOnRandomVoices) {
    const SoloCase cases[] = {
        {"fresh chips, channel 0", CONTRIVED_RATE, 0, -1, 0, 1},
        {"channel 4", CONTRIVED_RATE, 4, -1, 0, 2},
        {"channel 7, whose slot 14 gives the short noise", CONTRIVED_RATE, 7, -1, 0, 3},
        {"channel 8, whose slot 17 gives the short noise", CONTRIVED_RATE, 8, -1, 0, 4},
        {"the chip's own rate", 0, 0, -1, 0, 5},
        {"a converted rate: the general path", 44100, 0, -1, 0, 6},
        {"two channels: the general path", CONTRIVED_RATE, 0, 5, 0, 7},
        {"test bits: the general path", CONTRIVED_RATE, 2, -1, 4, 8},
    };
    for (const SoloCase& c : cases) {
        std::mt19937 rng(c.seed);
        for (int note = 0; note < 6; ++note) {
            // A fresh chip for every note, as the search renders, and one
            // chip for notes in a row, whose releases may still sound.
            SoloPair fresh(c.rate);
            play(&fresh, c, contrived_draw(rng), rng, note);
        }
        SoloPair in_a_row(c.rate);
        for (int note = 0; note < 6; ++note) play(&in_a_row, c, contrived_draw(rng), rng, note);
    }
}

// A rate of 0 keeps its refresh pending, and a state change within the
// render must still refresh: the carrier's attack at 15 goes straight to a
// decay at rate 0 (DR 0), which at level 0 meets sustain level 0 at once; the
// sustain of a percussive voice then releases at RR 8.
TEST(SoloRender, StateChangeAfterRateZeroRefreshes) {
    const ContrivedNote n{{0x21, 0x01, 0x18, 0x00, 0xF4, 0xF0, 0x26, 0x08}, 0x59, 0x05};
    std::mt19937 rng(12);
    SoloPair pair(CONTRIVED_RATE);
    play(&pair, SoloCase{"decay at rate 0", CONTRIVED_RATE, 0, -1, 0, 0}, n, rng, 0);
}

// After a render alone, the fast path takes over from the state it left.
TEST(SoloRender, FastPathContinuesFromItsState) {
    std::mt19937 rng(11);
    for (int note = 0; note < 8; ++note) {
        SoloPair pair(CONTRIVED_RATE);
        SoloCase c{"switch", CONTRIVED_RATE, 0, -1, 0, 0};
        play(&pair, c, contrived_draw(rng), rng, note);
        for (int s = 0; s < 3000; ++s) {
            ASSERT_EQ(chip_render_mono(pair.solo()), chip_render_mono_model(pair.model())) << "note " << note << " " << s;
        }
        expect_same_state(pair.solo(), pair.model(), "after the fast path");
    }
}

TEST(SoloRender, NullChipOrArrayDoesNothing) {
    ChipPtr chip = make_chip();
    int16_t out[4] = {1, 2, 3, 4};
    chip_render_solo_block(nullptr, out, 4);
    chip_render_solo_block(chip.get(), nullptr, 4);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(chip->env_tick, 0u);
}

}  // namespace
