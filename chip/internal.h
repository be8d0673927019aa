// Internal operations of the emulator, shared between its source files and
// visible to its tests. Not part of the public interface.
#ifndef YM2413_INTERNAL_H
#define YM2413_INTERNAL_H

#include <cstdint>

#include "ym2413.h"

// Bits of the test register (0x0F).
constexpr uint8_t TEST_FULL_LEVEL = 1;  // every envelope level forced to 0
constexpr uint8_t TEST_LFO_RESET = 2;   // the vibrato and tremolo counters held at 0
constexpr uint8_t TEST_PHASE_HOLD = 4;  // every phase accumulator cleared before its increment
constexpr uint8_t TEST_LFO_FAST = 8;    // the vibrato and tremolo counters stepped 1024 and 64 at a time

// The rules below are written once and called by both chip_step and
// chip_step_fast; each has its own test against the behaviour it encodes,
// since the differential tests cannot see a fault that both paths share.

// The tremolo level reads the tremolo counter from this bit up.
constexpr uint32_t TREMOLO_PHASE_SHIFT = 6;

// Lifecycle.
void slot_power_on(FmSlot* slot, uint8_t index);
void chip_apply_rates(Ym2413Chip* chip);

// Voices.
void voice_byte_unpack(uint32_t index, uint8_t byte, FmPatch pair[2]);
void chip_assign_voice(Ym2413Chip* chip, uint32_t channel, uint32_t voice);

// Registers.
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
void slot_apply_dirty(FmSlot* slot);
uint32_t slot_state_rate(const FmSlot* slot);
void slot_envelope_advance(FmSlot* slot, FmSlot* partner, uint16_t counter, bool force_full_level);
uint32_t attack_shift_for(const FmSlot* slot, uint16_t counter);
uint32_t decay_increment_for(const FmSlot* slot, uint16_t counter);
void envelope_leave_damp(FmSlot* slot);
FmSlot* slot_partner(Ym2413Chip* chip, uint32_t slot);
bool slot_is_carrier(const FmSlot* slot);
bool envelope_stopped(const FmSlot* slot);
uint32_t envelope_gate_mask(const FmSlot* slot);
bool slot_envelope_at_rest(const FmSlot* slot);
bool damp_end_restarts_phases(const FmSlot* slot);
bool slot_restarts_phase(const FmSlot* slot);
bool slot_at_rest(const FmSlot* slot, uint32_t phase_increment);

// Phase, LFO and noise.
void lfo_advance(Ym2413Chip* chip);
bool lfo_steps_by_one(const Ym2413Chip* chip);
void lfo_step_by_one(Ym2413Chip* chip);
uint8_t tremolo_level(uint32_t trem_phase);
bool tremolo_level_may_move(uint32_t trem_phase);
uint32_t vibrato_position(uint32_t vib_phase);
bool slot_vibrato_moves(const FmSlot* slot);
void slot_set_phase(FmSlot* slot, uint32_t phase_acc);
bool slot_phase_at_rest(const FmSlot* slot, uint32_t phase_increment);
void derive_short_noise(Ym2413Chip* chip);
int32_t slot_vibrato_offset(const FmSlot* slot, uint32_t vib_phase);
uint32_t slot_phase_increment(const FmSlot* slot, int32_t vibrato_offset);
void slot_phase_advance(FmSlot* slot, uint32_t vib_phase, bool hold);
void noise_clock(Ym2413Chip* chip, int count);

// Operator output and mixing.
void chip_step(Ym2413Chip* chip);
int16_t modulator_output(Ym2413Chip* chip, uint32_t channel);
int16_t carrier_output(Ym2413Chip* chip, uint32_t channel, int16_t modulator);
// Melody tracks carry minus half the carrier output.
int16_t melody_track_value(int16_t carrier);
int16_t slot_amplitude(uint16_t entry, const FmSlot* slot, uint8_t tremolo);
bool slot_is_silent(const FmSlot* slot);
uint32_t slot_attenuation(const FmSlot* slot, uint32_t tremolo);
uint32_t feedback_shift(const FmPatch* patch);
uint32_t carrier_modulation(int16_t modulator);
bool track_muted(const Ym2413Chip* chip, uint32_t track);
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
void chip_schedule_plan(Ym2413Chip* chip);
void chip_step_fast(Ym2413Chip* chip);
void mix_mono_fast(Ym2413Chip* chip);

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
