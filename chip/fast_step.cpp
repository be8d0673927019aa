// The fast internal step: the same state changes as chip_step, with the work
// that a slot's or an output's state makes unnecessary left out. The chip's
// schedule says which slots can change and which tracks must be computed.
#include "internal.h"
#include "tables.h"

// Mute bit of each track (the rhythm voices count in key-bit order).
static constexpr uint32_t track_mute_bit[14] = {1u << 0, 1u << 1, 1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,
                                                1u << 7, 1u << 8, 1u << 13, 1u << 9, 1u << 12, 1u << 11, 1u << 10};

static constexpr uint32_t MELODY_TRACKS = 0x01FF;  // channels 0-8
static constexpr uint32_t RHYTHM_TRACKS = 0x3E3F;  // channels 0-5, BD, HH, SD, TOM, CYM

// The track that slot i sounds on in the current mode.
static uint32_t slot_track(const Ym2413Chip* chip, uint32_t i) {
    if (chip->rhythm_on && i >= 12) return i <= 13 ? 9 : i - 4;
    return i >> 1;
}

static bool slot_silent(const FmSlot* slot) { return slot->env_level > 123; }

static bool pair_settled(const Ym2413Chip* chip, uint32_t channel) {
    const FmSlot* m = &chip->slots[2 * channel];
    const FmSlot* c = &chip->slots[2 * channel + 1];
    return slot_silent(m) && slot_silent(c) && (m->fb_history[0] | m->fb_history[1] | c->fb_history[0] |
                                                c->fb_history[1]) == 0;
}

// A settled track computes to the value it holds and changes nothing else.
static bool track_settled(const Ym2413Chip* chip, uint32_t track) {
    if (chip->track_out[track] != 0) return false;
    if (track <= 8) return pair_settled(chip, track);
    if (track == 9) return pair_settled(chip, 6);
    return slot_silent(&chip->slots[track + 4]);
}

// An idle slot's refresh, envelope and phase steps would change nothing.
static bool slot_idle(const Ym2413Chip* chip, uint32_t i) {
    const ChipSchedule* s = &chip->schedule;
    const FmSlot* slot = &chip->slots[i];
    if (s->phase_inc[i] != 0 || slot->phase_out != slot->phase_acc >> 9) return false;
    if (slot->patch->vibrato && ((slot->fnum >> 6) & 7) != 0) return false;
    if (slot->dirty != 0 && !(s->stable_refresh & (1u << i))) return false;
    if (slot->env_state != ENV_SUSTAIN && slot->env_state != ENV_RELEASE) return false;
    return slot->rate_hi == 0 || slot->env_level == 127;
}

void chip_schedule_plan(Ym2413Chip* chip) {
    ChipSchedule* s = &chip->schedule;
    s->stable_refresh = 0;
    uint32_t audible = chip->rhythm_on ? RHYTHM_TRACKS : MELODY_TRACKS;
    uint16_t sum = 0;
    for (uint32_t t = 0; t < 14; ++t) {
        if (chip->mute_mask & track_mute_bit[t]) audible &= ~(1u << t);
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(chip->track_out[t]));
    }
    s->audible_tracks = audible;
    s->track_sum = sum;
    // Test bits 0 (levels forced to 0) and 2 (phases held) touch every slot.
    const bool every_slot = chip->test_bits & 5;
    s->work_slots = 0;
    for (uint32_t i = 0; i < 18; ++i) {
        s->phase_inc[i] = slot_phase_increment(&chip->slots[i], 0);
        if (every_slot || !slot_idle(chip, i)) s->work_slots |= 1u << i;
    }
    s->live_tracks = 0;
    for (uint32_t t = 0; t < 14; ++t) {
        if ((audible & (1u << t)) && !track_settled(chip, t)) s->live_tracks |= 1u << t;
    }
    s->stale = 0;
}

static void track_store(Ym2413Chip* chip, uint32_t track, int16_t value) {
    ChipSchedule* s = &chip->schedule;
    s->track_sum = static_cast<uint16_t>(s->track_sum + static_cast<uint16_t>(value) -
                                         static_cast<uint16_t>(chip->track_out[track]));
    chip->track_out[track] = value;
}

static void noise_jump(Ym2413Chip* chip, int jump) {
    const uint32_t x = chip->noise_lfsr;
    const uint32_t(*table)[256] = noise_jump_table[jump];
    chip->noise_lfsr = table[0][x & 255] ^ table[1][(x >> 8) & 255] ^ table[2][(x >> 16) & 255];
}

static void advance_work_slots(Ym2413Chip* chip) {
    ChipSchedule* s = &chip->schedule;
    ++chip->env_tick;
    const auto counter = static_cast<uint16_t>(chip->env_tick);
    const bool force = chip->test_bits & 1;
    const bool hold = chip->test_bits & 4;
    uint32_t work = s->work_slots;
    for (uint32_t pending = work; pending != 0; pending &= pending - 1) {
        const auto i = static_cast<uint32_t>(__builtin_ctz(pending));
        const uint32_t bit = 1u << i;
        FmSlot* slot = &chip->slots[i];
        FmSlot* partner = slot_partner(chip, i);
        if (slot->dirty != 0 && !(s->stable_refresh & bit)) {
            slot_apply_dirty(slot);
            if (slot->dirty != 0) s->stable_refresh |= bit;
        }
        const uint8_t state = slot->env_state;
        slot_envelope_advance(slot, partner, counter, force);
        if (slot->env_state != state) {
            s->stable_refresh &= ~bit;
            // The end of a carrier's damp restarts its partner's phase.
            if (partner != nullptr) work |= 1u << partner->index;
        }
        if (slot->patch->vibrato || hold) {
            slot_phase_advance(slot, chip->vib_phase, hold);
        } else {
            slot->phase_acc = (slot->phase_acc + s->phase_inc[i]) & 0x7FFFF;
            slot->phase_out = slot->phase_acc >> 9;
        }
        if (!slot_silent(slot)) s->live_tracks |= (1u << slot_track(chip, i)) & s->audible_tracks;
    }
    if (!(chip->test_bits & 5)) {
        for (uint32_t pending = work; pending != 0; pending &= pending - 1) {
            const auto i = static_cast<uint32_t>(__builtin_ctz(pending));
            if (slot_idle(chip, i)) work &= ~(1u << i);
        }
    }
    s->work_slots = work;
}

void chip_step_fast(Ym2413Chip* chip) {
    lfo_advance(chip);
    derive_short_noise(chip);
    advance_work_slots(chip);
    ChipSchedule* s = &chip->schedule;
    const uint32_t live = s->live_tracks;
    for (uint32_t n = 0; n < 6; ++n) {
        if (live & (1u << n)) track_store(chip, n, melody_track_value(channel_output(chip, n)));
    }
    if (!chip->rhythm_on) {
        for (uint32_t n = 6; n < 9; ++n) {
            if (live & (1u << n)) track_store(chip, n, melody_track_value(channel_output(chip, n)));
        }
        noise_jump(chip, 2);
    } else {
        if (live & (1u << 9)) track_store(chip, 9, channel_output(chip, 6));
        if (live & (3u << 10)) {
            noise_jump(chip, 0);
            if (live & (1u << 10)) track_store(chip, 10, hihat_output(chip));
            if (live & (1u << 11)) track_store(chip, 11, snare_output(chip));
            noise_jump(chip, 1);
        } else {
            noise_jump(chip, 2);
        }
        if (live & (1u << 12)) track_store(chip, 12, tom_output(chip));
        if (live & (1u << 13)) track_store(chip, 13, cymbal_output(chip));
    }
    for (uint32_t pending = live; pending != 0; pending &= pending - 1) {
        const auto t = static_cast<uint32_t>(__builtin_ctz(pending));
        if (track_settled(chip, t)) s->live_tracks &= ~(1u << t);
    }
}

void mix_mono_fast(Ym2413Chip* chip) {
    const auto sum = static_cast<int16_t>(chip->schedule.track_sum);
    if (chip->resampler != nullptr) {
        rate_converter_push(chip->resampler, 0, sum);
    } else {
        chip->mix_out[0] = sum;
    }
}
