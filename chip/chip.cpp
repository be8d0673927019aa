/*
 * Creates, resets and frees the emulated chip, and ties its output rate to its internal step rate.
 * chip_create zeroes a new chip, stores the clock and output rate, then calls chip_reset, which
 * powers on the 18 slots, clears every register through normal writes and marks the fast-step
 * schedule stale. chip_apply_rates, reached from reset and from chip_set_output_rate, restarts
 * output timing and builds a rate converter only when the two rates differ.
 */
#include <cmath>
#include <cstdlib>

#include "internal.h"
#include "tables.h"

void slot_power_on(FmSlot* slot, uint8_t index) {
    slot->index = index;
    // Even slots are modulators and odd slots carriers, so slots 2n and 2n+1 form channel n; slot
    // 5, for example, is channel 2's carrier.
    slot->slot_kind = index % 2 ? SLOT_CARRIER : SLOT_MODULATOR;
    slot->patch = &blank_patch;
    slot->fb_history[0] = 0;
    slot->fb_history[1] = 0;
    slot->wave = full_wave_log_table;
    slot->phase_acc = 0;
    slot->phase_out = 0;
    slot->hold_phase = 0;
    slot->block_fnum = 0;
    slot->fnum = 0;
    slot->block = 0;
    slot->env_state = ENV_RELEASE;
    slot->volume_tl = 0;
    slot->keyed = 0;
    slot->sustain_on = 0;
    slot->level_offset = 0;
    slot->key_rate = 0;
    slot->env_shift = 0;
    // Release at level 127 is a resting envelope, so a fresh slot starts silent.
    slot->env_level = 127;
}

void chip_apply_rates(Ym2413Chip* chip) {
    chip->time_acc = 0.0;
    // The chip takes one internal step per 72 master clocks; a 3579545 Hz clock gives about
    // 49715.9 steps per second.
    chip->chip_rate = static_cast<double>(chip->master_clock) / 72;
    // A rate of 0 would never let the render loop end: it stands for the
    // chip's own rate, one internal step per sample.
    chip->out_increment = chip->sample_rate == 0 ? chip->chip_rate : static_cast<double>(chip->sample_rate);
    if (chip->resampler != nullptr) {
        rate_converter_destroy(chip->resampler);
        chip->resampler = nullptr;
    }
    // If the output rate equals the chip rate truncated or rounded (49715 or 49716 in that
    // example), steps feed samples directly and no converter is built.
    if (chip->sample_rate != 0 && chip->out_increment != std::floor(chip->chip_rate) &&
        chip->out_increment != std::floor(chip->chip_rate + 0.5)) {
        chip->resampler = rate_converter_create(chip->chip_rate, chip->out_increment, 2);
    }
    if (chip->resampler != nullptr) rate_converter_reset(chip->resampler);
}

Ym2413Chip* chip_create(uint32_t master_clock, uint32_t sample_rate) {
    build_tables();
    // calloc zeroes every field that the following lines do not set.
    auto* chip = static_cast<Ym2413Chip*>(std::calloc(1, sizeof(Ym2413Chip)));
    if (chip == nullptr) return nullptr;
    for (FmPatch& patch : chip->patches) patch = blank_patch;
    chip->master_clock = master_clock;
    chip->sample_rate = sample_rate;
    chip->mute_mask = 0;
    chip->resampler = nullptr;
    chip->mix_out[0] = 0;
    chip->mix_out[1] = 0;
    chip_reset(chip);
    chip_set_variant(chip, CHIP_VARIANT_YM2413);
    chip_load_tone_set(chip, 0);
    return chip;
}

void chip_destroy(Ym2413Chip* chip) {
    if (chip == nullptr) return;
    if (chip->resampler != nullptr) {
        rate_converter_destroy(chip->resampler);
        chip->resampler = nullptr;
    }
    std::free(chip);
}

void chip_reset(Ym2413Chip* chip) {
    if (chip == nullptr) return;
    chip->io_address = 0;
    chip->vib_phase = 0;
    chip->trem_phase = 0;
    chip->noise_lfsr = 1;
    chip->mute_mask = 0;
    chip->rhythm_on = 0;
    chip->key_bits = 0;
    chip->env_tick = 0;
    chip_apply_rates(chip);
    for (uint8_t i = 0; i < 18; ++i) slot_power_on(&chip->slots[i], i);
    for (uint32_t n = 0; n < 9; ++n) chip_assign_voice(chip, n, 0);
    // Writing each register goes through the normal write path, so every register starts from the
    // state a zero write leaves.
    for (uint32_t address = 0; address < 64; ++address) chip_write_register(chip, address, 0);
    for (int i = 0; i < 15; ++i) {
        chip->pan_bits[i] = 3;
        chip->pan_gain[i][0] = 1.0f;
        chip->pan_gain[i][1] = 1.0f;
    }
    for (int16_t& track : chip->track_out) track = 0;
    chip_schedule_mark_stale(chip);
}

void chip_set_output_rate(Ym2413Chip* chip, uint32_t sample_rate) {
    if (chip == nullptr) return;
    chip->sample_rate = sample_rate;
    chip_apply_rates(chip);
}

void chip_set_variant(Ym2413Chip* chip, uint8_t variant) {
    if (chip != nullptr) chip->variant = variant;
}

void chip_refresh_all(Ym2413Chip* chip) {
    if (chip == nullptr) return;
    for (uint32_t n = 0; n < 9; ++n) chip_assign_voice(chip, n, static_cast<uint32_t>(chip->channel_voice[n]));
    // DIRTY_ALL makes each slot recompute its wave, level, key rate and envelope rate at its next
    // step.
    for (FmSlot& slot : chip->slots) slot.dirty |= DIRTY_ALL;
    chip_schedule_mark_stale(chip);
}
