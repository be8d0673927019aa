// The rules that chip_step and chip_step_fast share: what the fast path may
// skip, and the model's steps it takes where it cannot skip. Each is written
// once, in the model's files, and called by both paths; each has its own test
// against the behaviour it encodes, since the differential tests cannot see a
// fault that both paths share.
//
// This file is the one list of them: scripts/lib/mutate.py reads every name
// declared or defined here and mutates its definition. One declaration a
// line; a rule added to the fast path goes here.
#ifndef YM2413_RULES_H
#define YM2413_RULES_H

#include <cstdint>

#include "model.h"

// The tremolo level reads the tremolo counter from this bit up.
constexpr uint32_t TREMOLO_PHASE_SHIFT = 6;

// Envelope (envelope.cpp).
FmSlot* slot_partner(Ym2413Chip* chip, uint32_t slot);
bool slot_is_carrier(const FmSlot* slot);
void slot_apply_dirty(FmSlot* slot);
bool envelope_stopped(const FmSlot* slot);
uint32_t envelope_gate_mask(const FmSlot* slot);
void slot_envelope_advance(FmSlot* slot, FmSlot* partner, uint16_t counter, bool force_full_level);
void envelope_leave_damp(FmSlot* slot);
bool damp_end_restarts_phases(const FmSlot* slot);
bool slot_restarts_phase(const FmSlot* slot);
bool slot_envelope_at_rest(const FmSlot* slot);
bool slot_at_rest(const FmSlot* slot, uint32_t phase_increment);

// Phase and LFO (phase.cpp).
void lfo_advance(Ym2413Chip* chip);
bool lfo_steps_by_one(const Ym2413Chip* chip);
uint8_t tremolo_level(uint32_t trem_phase);
bool tremolo_level_may_move(uint32_t trem_phase);
uint32_t vibrato_position(uint32_t vib_phase);
bool slot_vibrato_moves(const FmSlot* slot);
int32_t slot_vibrato_offset(const FmSlot* slot, uint32_t vib_phase);
bool slot_phase_at_rest(const FmSlot* slot, uint32_t phase_increment);

// Operator output and mixing (output.cpp).
bool track_muted(const Ym2413Chip* chip, uint32_t track);
bool slot_is_silent(const FmSlot* slot);
uint32_t slot_attenuation(const FmSlot* slot, uint32_t tremolo);
uint32_t feedback_shift(const FmPatch* patch);
uint32_t carrier_modulation(int16_t modulator);
int16_t slot_amplitude(uint16_t entry, const FmSlot* slot, uint8_t tremolo);

#endif
