// The register map, as chip_write_register decodes it. "Marks" are the
// refresh bits (DIRTY_*) a write sets; for 0x00-0x07 they go to the
// modulator (mod) or carrier (car) of every channel playing the user voice
// (voice 0). Every write below 0x40 also marks the fast path's schedule stale.
//
//  address    bits  field                                         marks
//  0x00       7     AM   modulator tremolo                        mod KEYRATE ENV
//             6     PM   modulator vibrato
//             5     EG   modulator envelope sustained
//             4     KSR  modulator key-scale rate
//             3-0   ML   modulator frequency multiple
//  0x01       7-0   the same for the carrier                      car KEYRATE ENV
//  0x02       7-6   KSL  modulator key-scale level                mod LEVEL
//             5-0   TL   modulator total level
//  0x03       7-6   KSL  carrier key-scale level                  mod WAVE, car WAVE LEVEL
//             5     -    (unused)
//             4     DC   carrier half-wave
//             3     DM   modulator half-wave
//             2-0   FB   modulator feedback
//  0x04       7-4   AR   modulator attack rate                    mod ENV
//             3-0   DR   modulator decay rate
//  0x05       7-0   the same for the carrier                      car ENV
//  0x06       7-4   SL   modulator sustain level                  mod ENV
//             3-0   RR   modulator release rate
//  0x07       7-0   the same for the carrier                      car ENV
//  0x08-0x0D        (stored only)
//  0x0E       5     rhythm mode on (stored only                   slots 12-17: ALL (new voices,
//                   with CHIP_VARIANT_NO_RHYTHM)                  kinds); 14, 16: LEVEL
//             4     BD key (slots 12, 13)                         ENV of a slot keyed on; of a
//             3     SD key (slot 15)                              carrier or rhythm slot keyed off
//             2     TOM key (slot 16)
//             1     CYM key (slot 17)
//             0     HH key (slot 14)
//  0x0F       3-0   test bits (TEST_* in internal.h)              -
//  0x10-0x18  7-0   F-number bits 7-0 of channel 0-8              both slots LEVEL KEYRATE ENV
//  0x20-0x28  5     SUS  sustain                                  carrier ENV (and slot 2n if
//                                                                 it sounds on its own)
//             4     KEY  key on                                   as 0x0E bit 4
//             3-1   BLOCK                                         both slots LEVEL KEYRATE ENV
//             0     F-number bit 8
//  0x30-0x38  7-4   INST voice of channel 0-8; in rhythm mode     both slots ALL;
//                   0x37: HH volume, 0x38: TOM volume, 0x36: -    slot 14 / 16 LEVEL
//             3-0   VOL  carrier volume (in rhythm mode 0x36-0x38 carrier LEVEL
//                   BD, SD and CYM)
//  0x19-0x1F, 0x29-0x2F and 0x39-0x3F mirror the nine addresses below them;
//  0x40 and above are ignored.
#include <initializer_list>

#include "internal.h"

static constexpr uint32_t DIRTY_FREQUENCY = DIRTY_LEVEL | DIRTY_KEYRATE | DIRTY_ENV;

// What a write to user-voice byte 0-7 marks: {modulator, carrier}.
static constexpr uint32_t user_voice_marks[8][2] = {
    {DIRTY_KEYRATE | DIRTY_ENV, 0}, {0, DIRTY_KEYRATE | DIRTY_ENV}, {DIRTY_LEVEL, 0}, {DIRTY_WAVE, DIRTY_WAVE | DIRTY_LEVEL},
    {DIRTY_ENV, 0},                 {0, DIRTY_ENV},                 {DIRTY_ENV, 0},   {0, DIRTY_ENV},
};

// Marks the modulator (0) or carrier (1) of every channel playing the user voice.
static void mark_user_voice(Ym2413Chip* chip, uint32_t carrier, uint32_t bits) {
    for (uint32_t n = 0; n < 9; ++n) {
        if (chip->channel_voice[n] == 0) chip->slots[2 * n + carrier].dirty |= bits;
    }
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
    if (slot_is_carrier(s)) {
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
    if (slot_is_carrier(first)) {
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
            s[14].slot_kind = SLOT_RHYTHM_ALONE;
            s[14].hold_phase = 1;
            s[15].slot_kind = SLOT_RHYTHM_ALONE;
            s[16].slot_kind = SLOT_RHYTHM_ALONE;
            s[17].slot_kind = SLOT_RHYTHM_ALONE;
            s[17].hold_phase = 1;
            chip_assign_voice(chip, 6, 16);
            chip_assign_voice(chip, 7, 17);
            chip_assign_voice(chip, 8, 18);
            slot_store_volume(&s[14], 4 * (chip->regs[0x37] >> 4));
            slot_store_volume(&s[16], 4 * (chip->regs[0x38] >> 4));
        } else {
            s[14].slot_kind = SLOT_MODULATOR;
            s[14].hold_phase = 0;
            s[15].slot_kind = SLOT_CARRIER;
            s[16].slot_kind = SLOT_MODULATOR;
            s[17].slot_kind = SLOT_CARRIER;
            s[17].hold_phase = 0;
            for (uint32_t n = 6; n < 9; ++n) chip_assign_voice(chip, n, chip->regs[0x30 + n] >> 4);
        }
    }
    chip->rhythm_on = on;
}

// Channel registers 9-15 of each row mirror channels 0-6.
uint32_t register_fold(uint32_t address) {
    if (address >= 0x10 && (address & 15) >= 9) return address - 9;
    return address;
}

void chip_write_register(Ym2413Chip* chip, uint32_t address, uint8_t d) {
    if (chip == nullptr || address >= 0x40) return;
    chip_schedule_mark_stale(chip);
    address = register_fold(address);
    chip->regs[address] = d;
    if (address < 8) {
        voice_byte_unpack(address, d, &chip->patches[0]);
        mark_user_voice(chip, 0, user_voice_marks[address][0]);
        mark_user_voice(chip, 1, user_voice_marks[address][1]);
        return;
    }
    switch (address) {
        case 0x0E:
            if (chip->variant == CHIP_VARIANT_NO_RHYTHM) return;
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
