#include "internal.h"
#include "tables.h"

FmSlot* slot_partner(Ym2413Chip* chip, uint32_t slot) {
    switch (chip->slots[slot].slot_kind) {
        case SLOT_MODULATOR:
            return &chip->slots[slot + 1];
        case SLOT_CARRIER:
            return &chip->slots[slot - 1];
        default:
            return nullptr;
    }
}

// A carrier and a rhythm slot on its own both sound directly: the channel's
// volume is theirs, a key-up releases them and the end of their damp
// restarts phases.
bool slot_is_carrier(const FmSlot* slot) { return slot->slot_kind & 1; }

uint32_t slot_state_rate(const FmSlot* slot) {
    const FmPatch* p = slot->patch;
    if (!slot_is_carrier(slot) && !slot->keyed) return 0;
    switch (slot->env_state) {
        case ENV_ATTACK:
            return p->attack;
        case ENV_DECAY:
            return p->decay;
        case ENV_SUSTAIN:
            return p->sustained ? 0 : p->release;
        case ENV_RELEASE:
            if (slot->sustain_on) return 5;
            return p->sustained ? p->release : 7;
        case ENV_DAMP:
            return 12;
        default:
            return 0;
    }
}

void slot_apply_dirty(FmSlot* slot) {
    const FmPatch* p = slot->patch;
    const uint32_t dirty = slot->dirty;
    if (dirty & DIRTY_WAVE) slot->wave = wave_log_tables[p->half_wave];
    if (dirty & DIRTY_LEVEL) {
        const uint32_t k = slot->block_fnum >> 5;
        const uint32_t t = slot_is_carrier(slot) ? static_cast<uint32_t>(slot->volume_tl) : p->total_level;
        const int32_t* flat = &level_offset_table[0][0][0][0];
        slot->level_offset = static_cast<uint16_t>(flat[k * 256 + t * 4 + p->key_scale_level]);
    }
    if (dirty & DIRTY_KEYRATE) {
        slot->key_rate = static_cast<uint8_t>(key_rate_table[slot->block_fnum >> 8][p->key_scale_rate]);
    }
    if (dirty & (DIRTY_KEYRATE | DIRTY_ENV)) {
        const uint32_t r = slot_state_rate(slot);
        if (r == 0) {
            // Keeps its bits: refreshed again every step until the rate is not 0.
            slot->env_shift = 0;
            slot->rate_hi = 0;
            slot->rate_lo = 0;
            return;
        }
        const uint32_t hi = r + (slot->key_rate >> 2u);
        slot->rate_hi = static_cast<uint8_t>(hi > 15 ? 15 : hi);
        slot->rate_lo = slot->key_rate & 3;
        if (slot->env_state == ENV_ATTACK) {
            slot->env_shift = (slot->rate_hi >= 1 && slot->rate_hi <= 11) ? 13u - slot->rate_hi : 0u;
        } else {
            slot->env_shift = slot->rate_hi <= 12 ? 13u - slot->rate_hi : 0u;
        }
    }
    slot->dirty = 0;
}

uint32_t attack_shift_for(const FmSlot* slot, uint16_t counter) {
    const uint8_t* pattern = env_step_pattern[slot->rate_lo];
    const uint32_t j = (counter & 12u) >> 1;
    switch (slot->rate_hi) {
        case 0:
            return 0;
        case 12:
            return 4u - pattern[j];
        case 13:
            return 3u - pattern[j];
        case 14:
            return 2u - pattern[j];
        case 15:
            return 0;
        default:
            return pattern[(counter >> slot->env_shift) & 7] ? 4u : 0u;
    }
}

uint32_t decay_increment_for(const FmSlot* slot, uint16_t counter) {
    const uint8_t* pattern = env_step_pattern[slot->rate_lo];
    const uint32_t j = (counter & 12u) >> 1;
    switch (slot->rate_hi) {
        case 0:
            return 0;
        case 13:
            return pattern[j | (counter & 1u)];
        case 14:
            return pattern[j] + 1u;
        case 15:
            return 2;
        default:
            return pattern[(counter >> slot->env_shift) & 7];
    }
}

// At rate 0 an envelope step does not move the level.
bool envelope_stopped(const FmSlot* slot) { return slot->rate_hi == 0; }

// The counter bits that must be 0 for an envelope step to act: the low
// env_shift bits, bits 0 and 1 excepted in an attack.
uint32_t envelope_gate_mask(const FmSlot* slot) {
    const uint32_t mask = (1u << slot->env_shift) - 1;
    return slot->env_state == ENV_ATTACK ? mask & ~3u : mask;
}

// Sustain and release have no state to go to, and their level only rises,
// up to 127: at rate 0 or at 127 an envelope step changes nothing.
bool slot_envelope_at_rest(const FmSlot* slot) {
    if (slot->env_state != ENV_SUSTAIN && slot->env_state != ENV_RELEASE) return false;
    return envelope_stopped(slot) || slot->env_level == 127;
}

// Leaving its damp, a slot that sounds directly restarts its own phase and
// its partner's.
bool damp_end_restarts_phases(const FmSlot* slot) { return slot_is_carrier(slot); }

// The rhythm mode's HH and CYM keep their phases through a restart.
bool slot_restarts_phase(const FmSlot* slot) { return !slot->hold_phase; }

// A step changes nothing in a slot at rest (with its refresh done).
bool slot_at_rest(const FmSlot* slot, uint32_t phase_increment) {
    return slot_phase_at_rest(slot, phase_increment) && slot_envelope_at_rest(slot);
}

void envelope_leave_damp(FmSlot* slot) {
    uint32_t a = (slot->key_rate >> 2u) + slot->patch->attack;
    if (a > 15) a = 15;
    if (a == 15) {
        slot->env_state = ENV_DECAY;
        slot->env_level = 0;
    } else {
        slot->env_state = ENV_ATTACK;
    }
    slot->dirty |= DIRTY_ENV;
}

void slot_envelope_advance(FmSlot* slot, FmSlot* partner, uint16_t counter, bool force_full_level) {
    const bool open = (counter & envelope_gate_mask(slot)) == 0;
    if (slot->env_state == ENV_ATTACK) {
        if (slot->env_level > 0 && !envelope_stopped(slot) && open) {
            const uint32_t s = attack_shift_for(slot, counter);
            if (s > 0) slot->env_level = slot->env_level - (slot->env_level >> s) - 1;
        }
    } else if (!envelope_stopped(slot) && open) {
        const uint32_t level = slot->env_level + decay_increment_for(slot, counter);
        slot->env_level = level > 127 ? 127 : level;
    }
    switch (slot->env_state) {
        case ENV_ATTACK:
            if (slot->env_level == 0) {
                slot->env_state = ENV_DECAY;
                slot->dirty |= DIRTY_ENV;
            }
            break;
        case ENV_DECAY:
            if ((slot->env_level >> 3) == slot->patch->sustain_level) {
                slot->env_state = ENV_SUSTAIN;
                slot->dirty |= DIRTY_ENV;
            }
            break;
        case ENV_DAMP:
            if (slot->env_level >= 123 && open) {
                envelope_leave_damp(slot);
                if (damp_end_restarts_phases(slot)) {
                    if (slot_restarts_phase(slot)) slot->phase_acc = 0;
                    if (partner != nullptr && slot_restarts_phase(partner)) partner->phase_acc = 0;
                }
            }
            break;
        default:
            break;
    }
    if (force_full_level) slot->env_level = 0;
}

void advance_all_slots(Ym2413Chip* chip) {
    ++chip->env_tick;
    const uint16_t counter = static_cast<uint16_t>(chip->env_tick);
    const bool force = chip->test_bits & TEST_FULL_LEVEL;
    const bool hold = chip->test_bits & TEST_PHASE_HOLD;
    for (uint32_t i = 0; i < 18; ++i) {
        FmSlot* slot = &chip->slots[i];
        FmSlot* partner = slot_partner(chip, i);
        if (slot->dirty != 0) slot_apply_dirty(slot);
        slot_envelope_advance(slot, partner, counter, force);
        slot_phase_advance(slot, chip->vib_phase, hold);
    }
}
