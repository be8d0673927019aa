// Internal operations of the emulator, shared between its source files and
// visible to its tests. Not part of the public interface.
#ifndef YM2413_INTERNAL_H
#define YM2413_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "rules.h"

// Bits of the test register (0x0F).
constexpr uint8_t TEST_FULL_LEVEL = 1;  // every envelope level forced to 0
constexpr uint8_t TEST_LFO_RESET = 2;   // the vibrato and tremolo counters held at 0
constexpr uint8_t TEST_PHASE_HOLD = 4;  // every phase accumulator cleared before its increment
constexpr uint8_t TEST_LFO_FAST = 8;    // the vibrato and tremolo counters stepped 1024 and 64 at a time

// Lifecycle.
void slot_power_on(FmSlot* slot, uint8_t index);
void chip_apply_rates(Ym2413Chip* chip);

// Voices.
void voice_byte_unpack(uint32_t index, uint8_t byte, FmPatch pair[2]);
void chip_assign_voice(Ym2413Chip* chip, uint32_t channel, uint32_t voice);

// Registers.
uint32_t register_fold(uint32_t address);  // 0x00-0x3F: the register a write reaches
void chip_update_key_mask(Ym2413Chip* chip);
void slot_key_down(Ym2413Chip* chip, uint32_t slot);
void slot_key_up(Ym2413Chip* chip, uint32_t slot);
void channel_store_fnum(Ym2413Chip* chip, uint32_t channel, uint32_t fnum);
void channel_store_block(Ym2413Chip* chip, uint32_t channel, uint32_t block);
void channel_store_sustain(Ym2413Chip* chip, uint32_t channel, uint32_t flag);
void channel_store_volume(Ym2413Chip* chip, uint32_t channel, int32_t attenuation);
void slot_store_volume(FmSlot* slot, int32_t attenuation);
void chip_switch_rhythm(Ym2413Chip* chip);

// Slot refresh and envelope.
void advance_all_slots(Ym2413Chip* chip);
uint32_t slot_state_rate(const FmSlot* slot);
uint32_t attack_shift_for(const FmSlot* slot, uint16_t counter);
uint32_t decay_increment_for(const FmSlot* slot, uint16_t counter);

// Phase, LFO and noise.
void lfo_step_by_one(Ym2413Chip* chip);
void slot_set_phase(FmSlot* slot, uint32_t phase_acc);
void derive_short_noise(Ym2413Chip* chip);
uint32_t slot_phase_increment(const FmSlot* slot, int32_t vibrato_offset);
void slot_phase_advance(FmSlot* slot, uint32_t vib_phase, bool hold);
void noise_clock(Ym2413Chip* chip, int count);
enum NoiseJump { NOISE_14_CLOCKS, NOISE_4_CLOCKS, NOISE_18_CLOCKS };  // rows of noise_jump_table
uint32_t noise_after(uint32_t lfsr, NoiseJump jump);
void noise_jump(Ym2413Chip* chip, NoiseJump jump);

// Operator output and mixing.
void chip_step(Ym2413Chip* chip);
int16_t modulator_output(Ym2413Chip* chip, uint32_t channel);
int16_t carrier_output(Ym2413Chip* chip, uint32_t channel, int16_t modulator);
// Melody tracks carry minus half the carrier output.
int16_t melody_track_value(int16_t carrier);
int16_t log_to_amplitude(uint16_t value);
uint32_t hihat_wave_index(const Ym2413Chip* chip);
uint32_t snare_wave_index(const Ym2413Chip* chip);
uint32_t cymbal_wave_index(const Ym2413Chip* chip);
int16_t hihat_output(Ym2413Chip* chip);
int16_t snare_output(Ym2413Chip* chip);
int16_t tom_output(Ym2413Chip* chip);
int16_t cymbal_output(Ym2413Chip* chip);
void mix_mono(Ym2413Chip* chip);
void mix_stereo(Ym2413Chip* chip);

// The fast step: the same state changes as chip_step, guided by the schedule.
// The render functions plan a stale schedule before their first step and keep
// it up to date themselves. Every call that changes what a slot or a track
// does from the next step on marks it stale: chip_write_register and a data
// write through chip_write_io (every address below 0x40: a write can change a
// slot, a voice, the rhythm mode or the test bits), chip_reset,
// chip_refresh_all, chip_set_patch, chip_load_tone_set, chip_load_patch_dump,
// chip_set_mute_mask and chip_flip_mute_mask. The others need not: the
// schedule holds nothing of the output timing, the stereo mixer or the
// latched address, and the variant acts only inside a later register write,
// which marks it.
void chip_schedule_mark_stale(Ym2413Chip* chip);
void chip_schedule_plan(Ym2413Chip* chip);
void chip_step_fast(Ym2413Chip* chip);
void mix_mono_fast(Ym2413Chip* chip);

// count samples of a chip without a converter, each the mix after the steps
// due before it; step() takes one step and returns the mix. Nothing between
// two samples of a block can change the timing, so the loop keeps it in locals.
template <typename Step>
void render_unconverted_block(Ym2413Chip* chip, int16_t* out, size_t count, Step step) {
    const double chip_rate = chip->chip_rate;
    const double increment = chip->out_increment;
    double time_acc = chip->time_acc;
    int16_t mix = chip->mix_out[0];
    for (size_t k = 0; k < count; ++k) {
        while (chip_rate > time_acc) {
            time_acc += increment;
            mix = step();
        }
        time_acc -= chip_rate;
        out[k] = mix;
    }
    chip->time_acc = time_acc;
    chip->mix_out[0] = mix;
}

// The direct reading of the model, which the fast path must match bit for bit.
int16_t chip_render_mono_model(Ym2413Chip* chip);
void chip_render_stereo_model(Ym2413Chip* chip, int32_t out[2]);

// Rate converter.
struct RateConverter {
    int32_t channel_count;
    double position;
    double ratio;
    int16_t* kernel;     // 2048 entries
    int16_t** history;   // channel_count x 16, index 15 the newest
};

RateConverter* rate_converter_create(double input_rate, double output_rate, int32_t channel_count);
void rate_converter_reset(RateConverter* converter);
void rate_converter_push(RateConverter* converter, int32_t channel, int16_t sample);
void rate_converter_advance(RateConverter* converter);
int32_t rate_converter_pull(const RateConverter* converter, int32_t channel);
void rate_converter_destroy(RateConverter* converter);
int16_t kernel_value(const int16_t* kernel, double distance);
double windowed_sinc(double x);
double normalized_sinc(double x);
double blackman_window(double t);

#endif
