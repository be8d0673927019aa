#include "internal.h"
#include "tables.h"

void lfo_advance(Ym2413Chip* chip) {
    if (chip->test_bits & 2) {
        chip->vib_phase = 0;
        chip->trem_phase = 0;
    } else {
        const bool fast = chip->test_bits & 8;
        chip->vib_phase += fast ? 1024 : 1;
        chip->trem_phase += fast ? 64 : 1;
    }
    chip->trem_level = tremolo_level(chip->trem_phase);
}

uint8_t tremolo_level(uint32_t trem_phase) {
    // The counter is read as signed: past 2^31 the index jumps, but stays in range.
    const auto index = static_cast<uint32_t>(static_cast<int32_t>(trem_phase) >> 6) % 210;
    return tremolo_wave_table[index];
}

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
    if (!slot->patch->vibrato) return 0;
    return vibrato_offset_table[(slot->fnum >> 6) & 7][(vib_phase >> 10) & 7];
}

void slot_phase_advance(FmSlot* slot, uint32_t vib_phase, bool hold) {
    const int32_t pm = slot_vibrato_offset(slot, vib_phase);
    if (hold) slot->phase_acc = 0;
    slot->phase_acc = (slot->phase_acc + slot_phase_increment(slot, pm)) & 0x7FFFF;
    slot->phase_out = slot->phase_acc >> 9;
}

void noise_clock(Ym2413Chip* chip, int count) {
    uint32_t lfsr = chip->noise_lfsr;
    for (int i = 0; i < count; ++i) {
        if (lfsr & 1) lfsr ^= 0x800200;
        lfsr >>= 1;
    }
    chip->noise_lfsr = lfsr;
}
