#include <initializer_list>

#include "internal.h"

static constexpr uint32_t DIRTY_FREQUENCY = DIRTY_LEVEL | DIRTY_KEYRATE | DIRTY_ENV;

// Marks the modulator (0) or carrier (1) of every channel playing the user voice.
static void mark_user_voice(Ym2413Chip* chip, uint32_t carrier, uint32_t bits) {
    for (uint32_t n = 0; n < 9; ++n) {
        if (chip->channel_voice[n] == 0) chip->slots[2 * n + carrier].dirty |= bits;
    }
}

static void store_user_flags(FmPatch* patch, uint8_t d) {
    patch->tremolo = (d >> 7) & 1;
    patch->vibrato = (d >> 6) & 1;
    patch->sustained = (d >> 5) & 1;
    patch->key_scale_rate = (d >> 4) & 1;
    patch->multiple = d & 15;
}

void slot_key_down(Ym2413Chip* chip, uint32_t slot) {
    FmSlot* s = &chip->slots[slot];
    s->keyed = 1;
    s->env_state = ENV_DAMP;
    s->dirty |= DIRTY_ENV;
}

void slot_key_up(Ym2413Chip* chip, uint32_t slot) {
    FmSlot* s = &chip->slots[slot];
    s->keyed = 0;
    // A modulator keeps its envelope going at the rate it had.
    if (s->slot_kind & 1) {
        s->env_state = ENV_RELEASE;
        s->dirty |= DIRTY_ENV;
    }
}

void chip_update_key_mask(Ym2413Chip* chip) {
    uint32_t mask = 0;
    for (uint32_t n = 0; n < 9; ++n) {
        if (chip->regs[0x20 + n] & 0x10) mask |= 3u << (2 * n);
    }
    const uint8_t rhythm = chip->regs[0x0E];
    if (rhythm & 0x20) {
        if (rhythm & 0x10) mask |= 3u << 12;
        if (rhythm & 0x01) mask |= 1u << 14;
        if (rhythm & 0x08) mask |= 1u << 15;
        if (rhythm & 0x04) mask |= 1u << 16;
        if (rhythm & 0x02) mask |= 1u << 17;
    }
    const uint32_t changed = chip->key_bits ^ mask;
    for (uint32_t i = 0; i < 18; ++i) {
        if (!(changed & (1u << i))) continue;
        if (mask & (1u << i)) {
            slot_key_down(chip, i);
        } else {
            slot_key_up(chip, i);
        }
    }
    chip->key_bits = mask;
}

void channel_store_fnum(Ym2413Chip* chip, uint32_t channel, uint32_t fnum) {
    for (uint32_t i : {2 * channel + 1, 2 * channel}) {
        FmSlot* s = &chip->slots[i];
        s->fnum = static_cast<uint16_t>(fnum);
        s->block_fnum = static_cast<uint16_t>((s->block_fnum & 0xE00) | (fnum & 0x1FF));
        s->dirty |= DIRTY_FREQUENCY;
    }
}

void channel_store_block(Ym2413Chip* chip, uint32_t channel, uint32_t block) {
    for (uint32_t i : {2 * channel + 1, 2 * channel}) {
        FmSlot* s = &chip->slots[i];
        s->block = static_cast<uint8_t>(block);
        s->block_fnum = static_cast<uint16_t>(((block & 7) << 9) | (s->block_fnum & 0x1FF));
        s->dirty |= DIRTY_FREQUENCY;
    }
}

void channel_store_sustain(Ym2413Chip* chip, uint32_t channel, uint32_t flag) {
    FmSlot* carrier = &chip->slots[2 * channel + 1];
    carrier->sustain_on = static_cast<uint8_t>(flag);
    carrier->dirty |= DIRTY_ENV;
    FmSlot* first = &chip->slots[2 * channel];
    if (first->slot_kind & 1) {
        first->sustain_on = static_cast<uint8_t>(flag);
        first->dirty |= DIRTY_ENV;
    }
}

void slot_store_volume(FmSlot* slot, int32_t attenuation) {
    slot->volume_tl = attenuation;
    slot->dirty |= DIRTY_LEVEL;
}

void channel_store_volume(Ym2413Chip* chip, uint32_t channel, int32_t attenuation) {
    slot_store_volume(&chip->slots[2 * channel + 1], attenuation);
}

void chip_switch_rhythm(Ym2413Chip* chip) {
    const uint8_t on = (chip->regs[0x0E] >> 5) & 1;
    if (on != chip->rhythm_on) {
        FmSlot* s = chip->slots;
        if (on) {
            s[14].slot_kind = 3;
            s[14].hold_phase = 1;
            s[15].slot_kind = 3;
            s[16].slot_kind = 3;
            s[17].slot_kind = 3;
            s[17].hold_phase = 1;
            chip_assign_voice(chip, 6, 16);
            chip_assign_voice(chip, 7, 17);
            chip_assign_voice(chip, 8, 18);
            slot_store_volume(&s[14], 4 * (chip->regs[0x37] >> 4));
            slot_store_volume(&s[16], 4 * (chip->regs[0x38] >> 4));
        } else {
            s[14].slot_kind = 0;
            s[14].hold_phase = 0;
            s[15].slot_kind = 1;
            s[16].slot_kind = 0;
            s[17].slot_kind = 1;
            s[17].hold_phase = 0;
            for (uint32_t n = 6; n < 9; ++n) chip_assign_voice(chip, n, chip->regs[0x30 + n] >> 4);
        }
    }
    chip->rhythm_on = on;
}

void chip_write_register(Ym2413Chip* chip, uint32_t address, uint8_t d) {
    if (chip == nullptr || address >= 0x40) return;
    chip->schedule.stale = 1;
    const uint32_t low = address & 15;
    if (address >= 0x10 && low >= 9) address -= 9;
    chip->regs[address] = d;
    FmPatch* mod = &chip->patches[0];
    FmPatch* car = &chip->patches[1];
    switch (address) {
        case 0x00:
            store_user_flags(mod, d);
            mark_user_voice(chip, 0, DIRTY_KEYRATE | DIRTY_ENV);
            return;
        case 0x01:
            store_user_flags(car, d);
            mark_user_voice(chip, 1, DIRTY_KEYRATE | DIRTY_ENV);
            return;
        case 0x02:
            mod->key_scale_level = d >> 6;
            mod->total_level = d & 63;
            mark_user_voice(chip, 0, DIRTY_LEVEL);
            return;
        case 0x03:
            car->key_scale_level = d >> 6;
            car->half_wave = (d >> 4) & 1;
            mod->half_wave = (d >> 3) & 1;
            mod->feedback = d & 7;
            mark_user_voice(chip, 0, DIRTY_WAVE);
            mark_user_voice(chip, 1, DIRTY_WAVE | DIRTY_LEVEL);
            return;
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07: {
            FmPatch* p = (address & 1) ? car : mod;
            if (address < 0x06) {
                p->attack = d >> 4;
                p->decay = d & 15;
            } else {
                p->sustain_level = d >> 4;
                p->release = d & 15;
            }
            mark_user_voice(chip, address & 1, DIRTY_ENV);
            return;
        }
        case 0x0E:
            if (chip->variant == 1) return;
            chip_switch_rhythm(chip);
            chip_update_key_mask(chip);
            return;
        case 0x0F:
            chip->test_bits = d;
            return;
        default:
            break;
    }
    if (address < 0x10) return;
    const uint32_t n = address & 15;
    switch (address >> 4) {
        case 1:
            channel_store_fnum(chip, n, d + 256u * (chip->regs[0x20 + n] & 1));
            break;
        case 2:
            channel_store_fnum(chip, n, chip->regs[0x10 + n] + 256u * (d & 1));
            channel_store_block(chip, n, (d >> 1) & 7);
            channel_store_sustain(chip, n, (d >> 5) & 1);
            chip_update_key_mask(chip);
            break;
        default:
            if ((chip->regs[0x0E] & 0x20) && address >= 0x36) {
                if (address == 0x37) slot_store_volume(&chip->slots[14], 4 * (d >> 4));
                if (address == 0x38) slot_store_volume(&chip->slots[16], 4 * (d >> 4));
            } else {
                chip_assign_voice(chip, n, d >> 4);
            }
            channel_store_volume(chip, n, 4 * (d & 15));
            break;
    }
}

void chip_write_io(Ym2413Chip* chip, uint32_t port, uint8_t data) {
    if (chip == nullptr) return;
    if (port & 1) {
        chip_write_register(chip, chip->io_address, data);
    } else {
        chip->io_address = data;
    }
}
