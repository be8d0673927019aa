// What a caller may read of a chip, through the interface's accessors.
#include "internal.h"

uint8_t chip_read_register(const Ym2413Chip* chip, uint32_t address) {
    // A null chip or an address at 0x40 or above reads as 0. Other addresses pass through
    // register_fold before regs is indexed.
    if (chip == nullptr || address >= 0x40) return 0;
    return chip->regs[register_fold(address)];
}

uint32_t chip_key_bits(const Ym2413Chip* chip) { return chip == nullptr ? 0 : chip->key_bits; }

uint8_t chip_rhythm_on(const Ym2413Chip* chip) { return chip == nullptr ? 0 : chip->rhythm_on; }

uint8_t chip_variant(const Ym2413Chip* chip) { return chip == nullptr ? 0 : chip->variant; }

uint32_t chip_output_rate(const Ym2413Chip* chip) { return chip == nullptr ? 0 : chip->sample_rate; }

uint32_t chip_mute_mask(const Ym2413Chip* chip) { return chip == nullptr ? 0 : chip->mute_mask; }

uint8_t chip_channel_pan(const Ym2413Chip* chip, uint32_t track) {
    // track & 15 keeps the index within 0-15, so track 16 reads the same entry as track 0.
    return chip == nullptr ? 0 : chip->pan_bits[track & 15];
}

void chip_channel_gains(const Ym2413Chip* chip, uint32_t track, float gains[2]) {
    // With a null chip or null gains, the caller's array is left unchanged.
    if (chip == nullptr || gains == nullptr) return;
    gains[0] = chip->pan_gain[track & 15][0];
    gains[1] = chip->pan_gain[track & 15][1];
}

uint32_t chip_channel_voice(const Ym2413Chip* chip, uint32_t channel) {
    // A channel out of range reads as 0, which cannot be told apart from a stored 0.
    if (chip == nullptr || channel >= 9) return 0;
    return static_cast<uint32_t>(chip->channel_voice[channel]);
}

void chip_get_patch(const Ym2413Chip* chip, uint32_t index, FmPatch* patch) {
    // Indices 0-37 are accepted. Otherwise *patch keeps its previous contents.
    if (chip == nullptr || patch == nullptr || index >= 38) return;
    *patch = chip->patches[index];
}

int16_t chip_track_output(const Ym2413Chip* chip, uint32_t track) {
    // Tracks 0-13 are accepted. Any other track reads as silence, 0.
    if (chip == nullptr || track >= 14) return 0;
    return chip->track_out[track];
}

uint32_t chip_slot_envelope(const Ym2413Chip* chip, uint32_t slot) {
    if (chip == nullptr || slot >= 18) return 0;
    // Slots 0-17 are accepted. Any other slot reports an envelope level of 0.
    return chip->slots[slot].env_level;
}
