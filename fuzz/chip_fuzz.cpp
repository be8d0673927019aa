// libFuzzer target: drives the emulator's whole public interface from
// arbitrary bytes, renders through the fast path and through the model side
// by side, and checks that they agree and the record's invariants hold after
// every operation.
//
// Input layout: a clock and an output rate for the first chip, then a
// sequence of operations, each an opcode byte followed by its arguments.
// Missing bytes read as 0. Numbers the interface leaves to its callers
// (patch entries, patch fields) are reduced to their ranges; master clock and
// output rate stay in ranges where the work per input is bounded by
// kStepBudget internal steps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "internal.h"
#include "ym2413.h"

namespace {

// Internal steps one input may run; keeps every input well under a second.
constexpr double kStepBudget = 100000.0;

// Reads the fuzz input front to back; once the bytes run out every read gives 0, so a short input
// still decodes as a full sequence of operations, and pos_ stops advancing so empty() stays true.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    // Big-endian: the first byte read is the most significant, so bytes 01 02 03 04 give
    // 0x01020304, and if only AB CD remain the result is 0xABCD0000.
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A common clock, or any clock from 72 Hz (one step per second) to 8 MHz.
uint32_t pick_clock(Input& in) {
    static const uint32_t clocks[] = {3579545, 3579552, 3546893, 4000000, 7159090, 1000000, 72};
    const uint8_t sel = in.byte();
    // With the top bit of the selector set, the clock is 72 plus the next four bytes modulo
    // 8000000; otherwise the selector modulo the table's seven entries picks one, so 0x09 picks
    // index 2, 3546893.
    if (sel & 0x80) return 72 + in.u32() % 8000000;
    return clocks[sel % (sizeof clocks / sizeof clocks[0])];
}

// 0 (the chip's own rate), the common rates and the extremes, or any rate.
uint32_t pick_rate(Input& in) {
    static const uint32_t rates[] = {0,     1,     8000,  11025,  22050,  44100,   48000,
                                     49715, 49716, 49717, 96000, 192000, 1000000, 0xFFFFFFFFu};
    const uint8_t sel = in.byte();
    // With the top bit set the rate is any 32-bit value; otherwise the selector modulo fourteen
    // picks a table entry, so 0x10 gives index 2, 8000.
    if (sel & 0x80) return in.u32();
    return rates[sel % (sizeof rates / sizeof rates[0])];
}

// NaN, the infinities, or any float at all.
float pick_gain(Input& in) {
    switch (in.byte() % 4) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return -std::numeric_limits<float>::infinity();
        default: {
            const uint32_t bits = in.u32();
            float gain;
            // Copying the raw bits reaches every float, including subnormals and NaNs with any
            // payload.
            std::memcpy(&gain, &bits, sizeof gain);
            return gain;
        }
    }
}

FmPatch pick_patch(Input& in) {
    FmPatch p;
    // Each mask cuts a byte to the field's width: 6 bits of total level, 3 of feedback, 4 for the
    // rate-like fields, 1 for the flags, 2 for key scale level.
    p.total_level = in.byte() & 63;
    p.feedback = in.byte() & 7;
    p.sustained = in.byte() & 1;
    p.multiple = in.byte() & 15;
    p.attack = in.byte() & 15;
    p.decay = in.byte() & 15;
    p.sustain_level = in.byte() & 15;
    p.release = in.byte() & 15;
    p.key_scale_rate = in.byte() & 1;
    p.key_scale_level = in.byte() & 3;
    p.tremolo = in.byte() & 1;
    p.vibrato = in.byte() & 1;
    p.half_wave = in.byte() & 1;
    return p;
}

void require(bool condition) {
    if (!condition) std::abort();
}

// Only the fast chip is checked here; the model chip is held to it by the comparisons after each
// operation.
void check_invariants(const Ym2413Chip* chip) {
    for (const FmSlot& s : chip->slots) {
        require(s.env_level <= 127);
        require(s.env_state <= ENV_DAMP);
        require(s.phase_acc <= 0x7FFFF);
        require(s.rate_hi <= 15 && s.rate_lo <= 3 && s.env_shift <= 12 && s.key_rate <= 15);
    }
    require(chip->noise_lfsr != 0 && chip->noise_lfsr < (1u << 23));
    require(chip->trem_level <= 13 && chip->short_noise_bit <= 1);
    require(chip->rhythm_on <= 1);
    require(chip->time_acc >= 0.0);
    // With a positive increment, time_acc must never run past one increment.
    if (chip->out_increment > 0.0) require(chip->time_acc <= chip->out_increment);
}

// Internal steps one output sample may run, plus the sample itself.
double cost_per_sample(const Ym2413Chip* chip) {
    // A chip with no positive increment costs one step and the sample itself; otherwise the steps
    // per sample round up, so a ratio of 2.3 costs 3 + 1 = 4.
    if (chip->out_increment <= 0.0) return 2.0;
    return std::ceil(chip->chip_rate / chip->out_increment) + 1.0;
}

// Unpacking eight arbitrary bytes must leave the carrier's total level and feedback at 0, and
// packing back must give each byte unchanged except bit 0x20 of byte 3, which comes back cleared.
void check_patch_round_trip(Input& in) {
    uint8_t voice[8];
    for (uint8_t& b : voice) b = in.byte();
    FmPatch pair[2];
    patch_unpack(voice, pair);
    require(pair[1].total_level == 0 && pair[1].feedback == 0);
    uint8_t back[8];
    patch_pack(pair, back);
    for (int i = 0; i < 8; ++i) require(back[i] == (i == 3 ? (voice[i] & ~0x20) : voice[i]));
}

// Two chips get every call: one renders through the public (fast) functions,
// the other through the direct reading of the model. They must agree.
struct Pair {
    Ym2413Chip* fast = nullptr;
    Ym2413Chip* model = nullptr;

    // Both chips get the same clock and rate; on false one of them may still exist, so the caller
    // calls destroy() either way.
    bool create(uint32_t clock, uint32_t rate) {
        fast = chip_create(clock, rate);
        model = chip_create(clock, rate);
        return fast != nullptr && model != nullptr;
    }
    void destroy() {
        if (fast != nullptr) chip_destroy(fast);
        if (model != nullptr) chip_destroy(model);
        fast = model = nullptr;
    }
    // Applies the same call to the fast chip and then to the model, keeping their state in step.
    template <typename Call>
    void both(Call call) {
        call(fast);
        call(model);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // Calls with a null chip are exercised once per input; the mute mask functions must answer 0
    // for one.
    chip_reset(nullptr);
    chip_refresh_all(nullptr);
    require(chip_set_mute_mask(nullptr, 1) == 0 && chip_flip_mute_mask(nullptr, 1) == 0);

    Pair chips;
    const uint32_t clock = pick_clock(in);
    if (!chips.create(clock, pick_rate(in))) {
        chips.destroy();
        return 0;
    }
    // One budget for the whole input; re-creating the chips in case 16 does not refill it, so the
    // total work stays bounded.
    double budget = kStepBudget;
    int16_t block[256];

    while (!in.empty()) {
        // Cost and mute mask are read from the fast chip; it is fetched again each pass because
        // case 16 replaces it.
        Ym2413Chip* chip = chips.fast;
        switch (in.byte() % 19) {
            case 0: {
                const uint8_t address = in.byte();
                const uint8_t value = in.byte();
                chips.both([&](Ym2413Chip* c) { chip_write_register(c, address, value); });
                break;
            }
            case 1: {
                const uint32_t address = in.u32();
                const uint8_t value = in.byte();
                chips.both([&](Ym2413Chip* c) { chip_write_register(c, address, value); });
                // A full 32-bit address, far past the chip's 8-bit register range.
                break;
            }
            case 2: {
                const uint8_t port = in.byte();
                const uint8_t value = in.byte();
                chips.both([&](Ym2413Chip* c) { chip_write_io(c, port, value); });
                break;
            }
            case 3: {
                const int samples = in.byte() + 1;
                for (int n = 0; n < samples && budget > 0.0; ++n) {
                    // Each sample is charged twice, once per chip; the loop stops once the budget
                    // reaches 0, so it can overspend by at most one sample.
                    budget -= 2 * cost_per_sample(chip);
                    require(chip_render_mono(chips.fast) == chip_render_mono_model(chips.model));
                }
                break;
            }
            case 4: {
                const int frames = in.byte() + 1;
                for (int n = 0; n < frames && budget > 0.0; ++n) {
                    budget -= 2 * cost_per_sample(chip);
                    int32_t frame[2];
                    int32_t expected[2];
                    chip_render_stereo(chips.fast, frame);
                    chip_render_stereo_model(chips.model, expected);
                    // Stereo frames come back as int32 but must stay within 16-bit range.
                    require(frame[0] >= INT16_MIN && frame[0] <= INT16_MAX);
                    require(frame[1] >= INT16_MIN && frame[1] <= INT16_MAX);
                    require(frame[0] == expected[0] && frame[1] == expected[1]);
                }
                break;
            }
            case 5: {
                const uint32_t rate = pick_rate(in);
                chips.both([&](Ym2413Chip* c) { chip_set_output_rate(c, rate); });
                break;
            }
            case 6: {
                const uint8_t set = in.byte();
                chips.both([&](Ym2413Chip* c) { chip_load_tone_set(c, set); });
                break;
            }
            case 7: {
                uint8_t dump[19 * 8];
                for (uint8_t& b : dump) b = in.byte();
                chips.both([&](Ym2413Chip* c) { chip_load_patch_dump(c, dump); });
                break;
            }
            case 8: {
                // Indices 0 to 37; both chips take the same patch.
                const uint32_t index = in.byte() % 38;
                const FmPatch patch = pick_patch(in);
                chips.both([&](Ym2413Chip* c) { chip_set_patch(c, index, &patch); });
                break;
            }
            case 9: {
                const uint32_t track = in.u32();
                const uint8_t bits = in.byte();
                chips.both([&](Ym2413Chip* c) { chip_set_channel_pan(c, track, bits); });
                break;
            }
            case 10: {
                const uint32_t track = in.u32();
                const float gains[2] = {pick_gain(in), pick_gain(in)};
                chips.both([&](Ym2413Chip* c) { chip_set_channel_gains(c, track, gains); });
                break;
            }
            case 11: {
                const uint32_t before = chip->mute_mask;
                const uint32_t mask = in.u32();
                // Setting the mask must return the previous mask; the model takes the same mask
                // unchecked.
                require(chip_set_mute_mask(chips.fast, mask) == before);
                chip_set_mute_mask(chips.model, mask);
                break;
            }
            case 12: {
                const uint32_t before = chip->mute_mask;
                const uint32_t bits = in.u32();
                require(chip_flip_mute_mask(chips.fast, bits) == before);
                // Flipping must return the old mask and leave it XORed with the bits, e.g. 0x5
                // flipped by 0x3 gives 0x6.
                require(chip->mute_mask == (before ^ bits));
                chip_flip_mute_mask(chips.model, bits);
                break;
            }
            case 13:
                chips.both([](Ym2413Chip* c) { chip_reset(c); });
                break;
            case 14: {
                const uint8_t variant = in.byte();
                chips.both([&](Ym2413Chip* c) { chip_set_variant(c, variant); });
                break;
            }
            case 15:
                chips.both([](Ym2413Chip* c) { chip_refresh_all(c); });
                break;
            case 16: {
                // Both chips are replaced; if creation fails the input ends there.
                chips.destroy();
                const uint32_t new_clock = pick_clock(in);
                if (!chips.create(new_clock, pick_rate(in))) {
                    chips.destroy();
                    return 0;
                }
                break;
            }
            case 17:
                check_patch_round_trip(in);
                break;
            case 18: {
                const size_t count = in.byte() + 1u;
                // Unlike cases 3 and 4, a block that would overdraw the budget is skipped whole;
                // 256 samples at a cost of 4 need 2048 left.
                if (budget < 2 * count * cost_per_sample(chip)) break;
                budget -= 2 * count * cost_per_sample(chip);
                chip_render_mono_block(chips.fast, block, count);
                // Each sample of the fast block must equal the model's rendered one at a time, in
                // order.
                for (size_t k = 0; k < count; ++k) require(block[k] == chip_render_mono_model(chips.model));
                break;
            }
        }
        // After every operation the per-track outputs, noise register and envelope tick of the two
        // chips must match exactly.
        check_invariants(chips.fast);
        require(std::memcmp(chips.fast->track_out, chips.model->track_out, sizeof chips.fast->track_out) == 0);
        require(chips.fast->noise_lfsr == chips.model->noise_lfsr && chips.fast->env_tick == chips.model->env_tick);
    }
    chips.destroy();
    return 0;
}
