// libFuzzer target: drives the emulator's whole public interface from
// arbitrary bytes and checks the record's invariants after every operation.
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

#include "ym2413.h"

namespace {

// Internal steps one input may run; keeps every input well under a second.
constexpr double kStepBudget = 100000.0;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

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
    if (sel & 0x80) return 72 + in.u32() % 8000000;
    return clocks[sel % (sizeof clocks / sizeof clocks[0])];
}

// 0 (the chip's own rate), the common rates and the extremes, or any rate.
uint32_t pick_rate(Input& in) {
    static const uint32_t rates[] = {0,     1,     8000,  11025,  22050,  44100,   48000,
                                     49715, 49716, 49717, 96000, 192000, 1000000, 0xFFFFFFFFu};
    const uint8_t sel = in.byte();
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
            std::memcpy(&gain, &bits, sizeof gain);
            return gain;
        }
    }
}

FmPatch pick_patch(Input& in) {
    FmPatch p;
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
    if (chip->out_increment > 0.0) require(chip->time_acc <= chip->out_increment);
}

// Internal steps one output sample may run, plus the sample itself.
double cost_per_sample(const Ym2413Chip* chip) {
    if (chip->out_increment <= 0.0) return 2.0;
    return std::ceil(chip->chip_rate / chip->out_increment) + 1.0;
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    chip_reset(nullptr);
    chip_refresh_all(nullptr);
    require(chip_set_mute_mask(nullptr, 1) == 0 && chip_flip_mute_mask(nullptr, 1) == 0);

    const uint32_t clock = pick_clock(in);
    Ym2413Chip* chip = chip_create(clock, pick_rate(in));
    if (chip == nullptr) return 0;
    double budget = kStepBudget;

    while (!in.empty()) {
        switch (in.byte() % 18) {
            case 0: {
                const uint8_t address = in.byte();
                chip_write_register(chip, address, in.byte());
                break;
            }
            case 1: {
                const uint32_t address = in.u32();
                chip_write_register(chip, address, in.byte());
                break;
            }
            case 2: {
                const uint8_t port = in.byte();
                chip_write_io(chip, port, in.byte());
                break;
            }
            case 3: {
                const int samples = in.byte() + 1;
                for (int n = 0; n < samples && budget > 0.0; ++n) {
                    budget -= cost_per_sample(chip);
                    chip_render_mono(chip);
                }
                break;
            }
            case 4: {
                const int frames = in.byte() + 1;
                for (int n = 0; n < frames && budget > 0.0; ++n) {
                    budget -= cost_per_sample(chip);
                    int32_t frame[2];
                    chip_render_stereo(chip, frame);
                    require(frame[0] >= INT16_MIN && frame[0] <= INT16_MAX);
                    require(frame[1] >= INT16_MIN && frame[1] <= INT16_MAX);
                }
                break;
            }
            case 5:
                chip_set_output_rate(chip, pick_rate(in));
                break;
            case 6:
                chip_load_tone_set(chip, in.byte());
                break;
            case 7: {
                uint8_t dump[19 * 8];
                for (uint8_t& b : dump) b = in.byte();
                chip_load_patch_dump(chip, dump);
                break;
            }
            case 8: {
                const uint32_t index = in.byte() % 38;
                const FmPatch patch = pick_patch(in);
                chip_set_patch(chip, index, &patch);
                break;
            }
            case 9: {
                const uint32_t track = in.u32();
                chip_set_channel_pan(chip, track, in.byte());
                break;
            }
            case 10: {
                const uint32_t track = in.u32();
                const float gains[2] = {pick_gain(in), pick_gain(in)};
                chip_set_channel_gains(chip, track, gains);
                break;
            }
            case 11: {
                const uint32_t before = chip->mute_mask;
                require(chip_set_mute_mask(chip, in.u32()) == before);
                break;
            }
            case 12: {
                const uint32_t before = chip->mute_mask;
                const uint32_t bits = in.u32();
                require(chip_flip_mute_mask(chip, bits) == before);
                require(chip->mute_mask == (before ^ bits));
                break;
            }
            case 13:
                chip_reset(chip);
                break;
            case 14:
                chip_set_variant(chip, in.byte());
                break;
            case 15:
                chip_refresh_all(chip);
                break;
            case 16: {
                chip_destroy(chip);
                const uint32_t new_clock = pick_clock(in);
                chip = chip_create(new_clock, pick_rate(in));
                if (chip == nullptr) return 0;
                break;
            }
            case 17:
                check_patch_round_trip(in);
                break;
        }
        check_invariants(chip);
    }
    chip_destroy(chip);
    return 0;
}
