// The fast internal step: the same state changes as chip_step, with the work
// that a slot's or a track's state makes unnecessary left out. The chip's
// schedule says which slots can change and which tracks must be computed.
// The rules it shares with the model (when a slot is silent or at rest, when
// an envelope can act, what the end of a damp restarts, ...) are the model's
// functions; what is written here is the schedule, its caches and the order
// of the work.
#include <cassert>

#include "internal.h"
#include "tables.h"

static constexpr uint32_t MELODY_TRACKS = 0x01FF;  // channels 0-8
static constexpr uint32_t RHYTHM_TRACKS = 0x3E3F;  // channels 0-5, BD, HH, SD, TOM, CYM
static constexpr uint32_t SHORT_NOISE_SLOTS = 1u << 14 | 1u << 17;

// The track that slot i sounds on in the current mode.
static uint32_t slot_track(const Ym2413Chip* chip, uint32_t i) {
    if (chip->rhythm_on && i >= 12) return i <= 13 ? 9 : i - 4;
    return i >> 1;
}

static bool track_quiet(const Ym2413Chip* chip, uint32_t track) {
    if (track <= 9) {
        const uint32_t channel = track == 9 ? 6 : track;
        return slot_is_silent(&chip->slots[2 * channel]) && slot_is_silent(&chip->slots[2 * channel + 1]);
    }
    return slot_is_silent(&chip->slots[track + 4]);
}

// A settled track computes to the value it holds and changes nothing else:
// its slots are silent and their feedback history has run out.
static bool track_settled(const Ym2413Chip* chip, uint32_t track) {
    if (chip->track_out[track] != 0 || !track_quiet(chip, track)) return false;
    if (track > 9) return true;
    const uint32_t channel = track == 9 ? 6 : track;
    const FmSlot* m = &chip->slots[2 * channel];
    const FmSlot* c = &chip->slots[2 * channel + 1];
    return (m->fb_history[0] | m->fb_history[1] | c->fb_history[0] | c->fb_history[1]) == 0;
}

// The envelope step can change something only on counters that pass its gate
// (envelope_gate_mask): a run of low bits that must be 0, from bit 0, or from
// bit 2 in an attack (ATTACK_LOOK). A look level is the run's length and kind;
// level 0 looks at every step, as after a state change. A look on a counter
// the gate shuts changes nothing, since the model's step applies the gate
// itself: looking more often than needed costs only time.
static constexpr uint8_t ATTACK_LOOK = 32;

static uint8_t envelope_look_level(const Ym2413Chip* chip, const FmSlot* slot) {
    if (chip->test_bits & TEST_FULL_LEVEL) return 0;
    // A stopped level never moves, so a state it can leave it leaves at the
    // first look (which follows every state change and every call).
    if (envelope_stopped(slot)) return 16;
    const uint32_t gate = envelope_gate_mask(slot);
    if (gate == 0) return 0;
    const auto length = static_cast<uint8_t>(32 - __builtin_clz(gate));
    return (gate & 1) ? length : static_cast<uint8_t>(ATTACK_LOOK | length);
}

static void set_look_level(ChipSchedule* s, uint32_t i, uint8_t level) {
    if (s->look_level[i] == level) return;
    s->look_level[i] = level;
    const uint32_t bit = 1u << i;
    const uint32_t kind = level >> 5;
    const uint32_t from = level & 31u;
    for (uint32_t t = 0; t <= 16; ++t) {
        s->look_due[kind][t] = t >= from ? s->look_due[kind][t] | bit : s->look_due[kind][t] & ~bit;
        s->look_due[kind ^ 1][t] &= ~bit;
    }
}

// The slots whose envelope can act at this counter.
static uint32_t looks_due(const ChipSchedule* s, uint16_t counter) {
    const auto zeros = static_cast<uint32_t>(__builtin_ctz(counter | 0x10000u));
    const auto attack_zeros = static_cast<uint32_t>(__builtin_ctz((counter & ~3u) | 0x10000u));
    return s->look_due[0][zeros] | s->look_due[1][attack_zeros];
}

// An idle slot's refresh, envelope and phase steps would change nothing: it
// is at rest, and its pending refresh (if any) is known to change nothing.
static bool slot_idle(const Ym2413Chip* chip, uint32_t i) {
    const ChipSchedule* s = &chip->schedule;
    const FmSlot* slot = &chip->slots[i];
    if (slot->dirty != 0 && !(s->stable_refresh & (1u << i))) return false;
    return slot_at_rest(slot, s->phase_inc[i]);
}

static constexpr uint16_t SILENT = 0xFFFF;

// Levels forced to 0 and phases held touch every slot in every step.
static constexpr uint8_t EVERY_SLOT_TEST_BITS = TEST_FULL_LEVEL | TEST_PHASE_HOLD;

static void set_work_slots(ChipSchedule* s, uint32_t work) {
    s->work_slots = work;
    s->many_working = __builtin_popcount(work) > 9;
}

static void advance_phase(Ym2413Chip* chip, uint32_t i, uint32_t kept) {
    FmSlot* slot = &chip->slots[i];
    slot_set_phase(slot, (slot->phase_acc & kept) + chip->schedule.phase_inc[i]);
}

static void cache_wave_offset(Ym2413Chip* chip, uint32_t i) {
    ChipSchedule* s = &chip->schedule;
    const FmSlot* slot = &chip->slots[i];
    if (slot_is_silent(slot)) {
        s->wave_offset[i] = SILENT;
        return;
    }
    s->wave_offset[i] = static_cast<uint16_t>(16 * slot_attenuation(slot, chip->trem_level & s->tremolo_mask[i]));
}

static void cache_wave(Ym2413Chip* chip, uint32_t i) {
    chip->schedule.wave[i] = signed_wave_tables[chip->slots[i].wave == half_wave_log_table];
}

// What the operator outputs read of a slot. Its patch and mode change only
// through calls, which plan anew; its wave only in a refresh. The rhythm
// voices on their own slots read no tremolo.
static void cache_operator(Ym2413Chip* chip, uint32_t i) {
    ChipSchedule* s = &chip->schedule;
    const FmSlot* slot = &chip->slots[i];
    const bool alone = chip->rhythm_on && i >= 14;
    s->tremolo_mask[i] = slot->patch->tremolo && !alone ? 0xFF : 0;
    s->feedback_shift[i] = static_cast<uint8_t>(feedback_shift(slot->patch));
    cache_wave(chip, i);
    cache_wave_offset(chip, i);
}

static void cache_tremolo_offsets(Ym2413Chip* chip) {
    for (uint32_t i = 0; i < 18; ++i) {
        if (chip->schedule.tremolo_mask[i]) cache_wave_offset(chip, i);
    }
}

static void update_phase_increments(Ym2413Chip* chip) {
    for (uint32_t i = 0; i < 18; ++i) {
        const FmSlot* slot = &chip->slots[i];
        chip->schedule.phase_inc[i] = slot_phase_increment(slot, slot_vibrato_offset(slot, chip->vib_phase));
    }
}

void chip_schedule_mark_stale(Ym2413Chip* chip) { chip->schedule.stale = 1; }

void chip_schedule_plan(Ym2413Chip* chip) {
    ChipSchedule* s = &chip->schedule;
    s->stable_refresh = 0;
    uint32_t audible = chip->rhythm_on ? RHYTHM_TRACKS : MELODY_TRACKS;
    uint16_t sum = 0;
    for (uint32_t t = 0; t < 14; ++t) {
        if (track_muted(chip, t)) audible &= ~(1u << t);
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(chip->track_out[t]));
    }
    s->track_sum = sum;
    s->vib_position = vibrato_position(chip->vib_phase);
    update_phase_increments(chip);
    const bool every_slot = chip->test_bits & EVERY_SLOT_TEST_BITS;
    uint32_t work = 0;
    for (uint32_t i = 0; i < 18; ++i) {
        cache_operator(chip, i);
        s->track_bit[i] = (1u << slot_track(chip, i)) & audible;
        s->look_level[i] = 0;
        if (every_slot || !slot_idle(chip, i)) work |= 1u << i;
    }
    for (uint32_t t = 0; t <= 16; ++t) {
        s->look_due[0][t] = 0x3FFFF;
        s->look_due[1][t] = 0;
    }
    set_work_slots(s, work);
    s->live_tracks = 0;
    for (uint32_t t = 0; t < 14; ++t) {
        if ((audible & (1u << t)) && !track_settled(chip, t)) s->live_tracks |= 1u << t;
    }
    s->settling_tracks = s->live_tracks;
    s->lfo_due = 1;
    s->short_noise_due = 1;
    s->stale = 0;
}

static void track_store(Ym2413Chip* chip, uint32_t track, int16_t value) {
    ChipSchedule* s = &chip->schedule;
    s->track_sum = static_cast<uint16_t>(s->track_sum + static_cast<uint16_t>(value) -
                                         static_cast<uint16_t>(chip->track_out[track]));
    chip->track_out[track] = value;
}

uint32_t noise_after(uint32_t lfsr, NoiseJump jump) {
    const uint32_t(*table)[256] = noise_jump_table[jump];
    return table[0][lfsr & 255] ^ table[1][(lfsr >> 8) & 255] ^ table[2][(lfsr >> 16) & 255];
}

void noise_jump(Ym2413Chip* chip, NoiseJump jump) { chip->noise_lfsr = noise_after(chip->noise_lfsr, jump); }

// A pending refresh (one not known to change nothing) is looked at in the
// next step: its slot is working and looked at on every counter. Refresh bits
// come only from the calls that mark the schedule stale, whose plan looks at
// every slot, and from a slot's own envelope state changes, after which its
// look (look_at_envelope) keeps it so.
[[maybe_unused]] static bool pending_refreshes_looked_at(const Ym2413Chip* chip) {
    const ChipSchedule* s = &chip->schedule;
    for (uint32_t i = 0; i < 18; ++i) {
        const uint32_t bit = 1u << i;
        if (chip->slots[i].dirty == 0 || (s->stable_refresh & bit)) continue;
        if (!(s->work_slots & bit) || s->look_level[i] != 0) return false;
    }
    return true;
}

// One slot's refresh and envelope step, and what they change in the schedule.
// Returns the work set as it changes: with the partner, or without the slot.
static uint32_t look_at_envelope(Ym2413Chip* chip, uint32_t i, uint16_t counter, uint32_t work) {
    ChipSchedule* s = &chip->schedule;
    const uint32_t bit = 1u << i;
    FmSlot* slot = &chip->slots[i];
    if (slot->dirty != 0 && !(s->stable_refresh & bit)) {
        slot_apply_dirty(slot);
        cache_wave(chip, i);
        if (slot->dirty != 0) s->stable_refresh |= bit;
    }
    FmSlot* partner = slot_partner(chip, i);
    const uint8_t state = slot->env_state;
    slot_envelope_advance(slot, partner, counter, chip->test_bits & TEST_FULL_LEVEL);
    cache_wave_offset(chip, i);
    if (slot->env_state != state) {
        s->stable_refresh &= ~bit;
        set_look_level(s, i, 0);
        // The model restarts phases at the end of a damp before it steps
        // them; here both have stepped already. The partner's accumulator,
        // cleared above, shows in its output only once it steps again, so it
        // must be in the work set even at rest; the slot's own step is done
        // again from 0, which gives what the model's order gives.
        if (state == ENV_DAMP && damp_end_restarts_phases(slot)) {
            if (partner != nullptr) work |= 1u << partner->index;
            if (slot_restarts_phase(slot)) slot_set_phase(slot, s->phase_inc[i]);
        }
    } else {
        set_look_level(s, i, envelope_look_level(chip, slot));
    }
    if (slot_is_silent(slot)) {
        s->settling_tracks |= s->track_bit[i];
    } else {
        s->live_tracks |= s->track_bit[i];
    }
    if (!(chip->test_bits & EVERY_SLOT_TEST_BITS) && slot_idle(chip, i)) work &= ~bit;
    return work;
}

// Phases first, then the envelopes that can act: no envelope step reads a
// phase, and a slot out of the work set keeps its phase however it is stepped.
static void advance_work_slots(Ym2413Chip* chip) {
    ChipSchedule* s = &chip->schedule;
    ++chip->env_tick;
    const auto counter = static_cast<uint16_t>(chip->env_tick);
    const uint32_t position = vibrato_position(chip->vib_phase);
    if (position != s->vib_position) {
        s->vib_position = position;
        update_phase_increments(chip);
    }
    // Test bit 2 clears every accumulator before its increment.
    const uint32_t kept = (chip->test_bits & TEST_PHASE_HOLD) ? 0 : 0x7FFFF;
    uint32_t work = s->work_slots;
    if (s->many_working) {
#pragma GCC unroll 18
        for (uint32_t i = 0; i < 18; ++i) advance_phase(chip, i, kept);
    } else {
        for (uint32_t pending = work; pending != 0; pending &= pending - 1) {
            advance_phase(chip, static_cast<uint32_t>(__builtin_ctz(pending)), kept);
        }
    }
    for (uint32_t due = work & looks_due(s, counter); due != 0; due &= due - 1) {
        work = look_at_envelope(chip, static_cast<uint32_t>(__builtin_ctz(due)), counter, work);
    }
    if (work != s->work_slots) set_work_slots(s, work);
}

// slot_amplitude at a wave index in one lookup, from a slot's caches.
static int16_t cached_amplitude(const ChipSchedule* s, uint32_t slot, uint32_t index) {
    const uint16_t offset = s->wave_offset[slot];
    if (offset == SILENT) return 0;
    return amplitude_table[s->wave[slot][index & 1023] + offset];
}

// channel_output with what the slots' caches hold.
static int16_t pair_output(Ym2413Chip* chip, uint32_t channel) {
    const ChipSchedule* s = &chip->schedule;
    const uint32_t i = 2 * channel;
    FmSlot* m = &chip->slots[i];
    FmSlot* c = m + 1;
    const int32_t f = s->feedback_shift[i] ? (m->fb_history[0] + m->fb_history[1]) >> s->feedback_shift[i] : 0;
    m->fb_history[1] = m->fb_history[0];
    const int16_t y = cached_amplitude(s, i, m->phase_out + static_cast<uint32_t>(f));
    m->fb_history[0] = y;
    c->fb_history[1] = c->fb_history[0];
    const int16_t out = cached_amplitude(s, i + 1, c->phase_out + carrier_modulation(y));
    c->fb_history[0] = out;
    return out;
}

static void store_melody(Ym2413Chip* chip, uint32_t channel) {
    track_store(chip, channel, melody_track_value(pair_output(chip, channel)));
}

// The model's LFO step in full after a call or under the test bits; else the
// counters step by one and the tremolo level is read only where it may move.
static void lfo_advance_fast(Ym2413Chip* chip) {
    ChipSchedule* s = &chip->schedule;
    if (s->lfo_due) {
        lfo_advance(chip);
        cache_tremolo_offsets(chip);
        s->lfo_due = !lfo_steps_by_one(chip);
        return;
    }
    lfo_step_by_one(chip);
    if (!tremolo_level_may_move(chip->trem_phase)) return;
    const uint8_t level = tremolo_level(chip->trem_phase);
    if (level != chip->trem_level) {
        chip->trem_level = level;
        cache_tremolo_offsets(chip);
    }
}

void chip_step_fast(Ym2413Chip* chip) {
    ChipSchedule* s = &chip->schedule;
    assert(pending_refreshes_looked_at(chip));
    lfo_advance_fast(chip);
    // The short noise reads the phases of slots 14 and 17 as the last step left them.
    if (s->short_noise_due) derive_short_noise(chip);
    // The slots that step their phases now; a look may take one out of the
    // work set after it moved (a restarted phase that comes to rest).
    const uint32_t stepped = s->work_slots;
    advance_work_slots(chip);
    s->short_noise_due = (stepped & SHORT_NOISE_SLOTS) != 0;
    const uint32_t live = s->live_tracks;
    if (!chip->rhythm_on) {
        for (uint32_t pending = live; pending != 0; pending &= pending - 1) {
            store_melody(chip, static_cast<uint32_t>(__builtin_ctz(pending)));
        }
        // No melody track reads the noise: its 18 clocks of the step at once.
        noise_jump(chip, NOISE_18_CLOCKS);
    } else {
        for (uint32_t pending = live & 0x3F; pending != 0; pending &= pending - 1) {
            store_melody(chip, static_cast<uint32_t>(__builtin_ctz(pending)));
        }
        if (live & (1u << 9)) track_store(chip, 9, pair_output(chip, 6));
        // Only HH and SD read the noise, after its first 14 clocks.
        if (live & (3u << 10)) {
            noise_jump(chip, NOISE_14_CLOCKS);
            if (live & (1u << 10)) {
                track_store(chip, 10, cached_amplitude(s, 14, hihat_wave_index(chip)));
            }
            if (live & (1u << 11)) {
                track_store(chip, 11, cached_amplitude(s, 15, snare_wave_index(chip)));
            }
            noise_jump(chip, NOISE_4_CLOCKS);
        } else {
            noise_jump(chip, NOISE_18_CLOCKS);
        }
        if (live & (1u << 12)) {
            track_store(chip, 12, cached_amplitude(s, 16, chip->slots[16].phase_out));
        }
        if (live & (1u << 13)) {
            track_store(chip, 13, cached_amplitude(s, 17, cymbal_wave_index(chip)));
        }
    }
    // Tracks whose slots fell silent settle within two steps.
    for (uint32_t pending = live & s->settling_tracks; pending != 0; pending &= pending - 1) {
        const auto t = static_cast<uint32_t>(__builtin_ctz(pending));
        if (!track_quiet(chip, t)) {
            s->settling_tracks &= ~(1u << t);
        } else if (track_settled(chip, t)) {
            s->settling_tracks &= ~(1u << t);
            s->live_tracks &= ~(1u << t);
        }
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
