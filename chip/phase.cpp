#include "internal.h"
#include "tables.h"

// Without test bits 1 and 3 the vibrato and tremolo counters step by one.
bool lfo_steps_by_one(const Ym2413Chip* chip) { return !(chip->test_bits & (TEST_LFO_RESET | TEST_LFO_FAST)); }

void lfo_step_by_one(Ym2413Chip* chip) {
    ++chip->vib_phase;
    ++chip->trem_phase;
}

void lfo_advance(Ym2413Chip* chip) {
    if (lfo_steps_by_one(chip)) {
        lfo_step_by_one(chip);
    } else if (chip->test_bits & TEST_LFO_RESET) {
        chip->vib_phase = 0;
        chip->trem_phase = 0;
    } else {
        chip->vib_phase += 1024;
        chip->trem_phase += 64;
    }
    chip->trem_level = tremolo_level(chip->trem_phase);
}

uint8_t tremolo_level(uint32_t trem_phase) {
    // The counter is read as signed: past 2^31 the index jumps, but stays in range.
    const auto index = static_cast<uint32_t>(static_cast<int32_t>(trem_phase) >> TREMOLO_PHASE_SHIFT) % 210;
    return tremolo_wave_table[index];
}

// Stepping by one, the counter reaches a new tremolo level only at a multiple of 64.
bool tremolo_level_may_move(uint32_t trem_phase) { return (trem_phase & ((1u << TREMOLO_PHASE_SHIFT) - 1)) == 0; }

uint32_t vibrato_position(uint32_t vib_phase) { return (vib_phase >> 10) & 7; }

// Row 0 of the vibrato table (F-number bits 6-8 clear) is all zeros.
bool slot_vibrato_moves(const FmSlot* slot) { return slot->patch->vibrato && ((slot->fnum >> 6) & 7) != 0; }

void derive_short_noise(Ym2413Chip* chip) {
    const uint32_t a = chip->slots[14].phase_out;
    const uint32_t b = chip->slots[17].phase_out;
    const uint32_t bit = ((a >> 2) ^ (a >> 7)) | ((a >> 3) ^ (b >> 5)) | ((b >> 3) ^ (b >> 5));
    chip->short_noise_bit = static_cast<uint8_t>(bit & 1);
}

uint32_t slot_phase_increment(const FmSlot* slot, int32_t pm) {
    const uint32_t base = 2u * (slot->fnum & 511u) + static_cast<uint32_t>(pm);
    const auto multiple = static_cast<uint32_t>(multiple_x2_table[slot->patch->multiple]);
    // The left shift comes first: at blocks 0 and 1 the low bits are dropped.
    return ((base * multiple) << slot->block) >> 2;
}

int32_t slot_vibrato_offset(const FmSlot* slot, uint32_t vib_phase) {
    if (!slot_vibrato_moves(slot)) return 0;
    return vibrato_offset_table[(slot->fnum >> 6) & 7][vibrato_position(vib_phase)];
}

// The accumulator keeps 19 bits; the output is its top 10.
void slot_set_phase(FmSlot* slot, uint32_t phase_acc) {
    slot->phase_acc = phase_acc & 0x7FFFF;
    slot->phase_out = slot->phase_acc >> 9;
}

// A phase step changes nothing when the increment is 0 and the output already
// shows the accumulator (a restart clears only the accumulator). An increment
// of 0 stays 0 through the vibrato: the vibrato moves only F-numbers of 64
// and up, whose increment is never 0.
bool slot_phase_at_rest(const FmSlot* slot, uint32_t phase_increment) {
    return phase_increment == 0 && slot->phase_out == slot->phase_acc >> 9;
}

void slot_phase_advance(FmSlot* slot, uint32_t vib_phase, bool hold) {
    const int32_t pm = slot_vibrato_offset(slot, vib_phase);
    if (hold) slot->phase_acc = 0;
    slot_set_phase(slot, slot->phase_acc + slot_phase_increment(slot, pm));
}

void noise_clock(Ym2413Chip* chip, int count) {
    uint32_t lfsr = chip->noise_lfsr;
    for (int i = 0; i < count; ++i) {
        if (lfsr & 1) lfsr ^= 0x800200;
        lfsr >>= 1;
    }
    chip->noise_lfsr = lfsr;
}
