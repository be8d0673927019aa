// One melody channel alone: the render of a chip on which a single channel
// can sound, as a search for a voice renders its candidates on fresh chips.
// Every other slot is silent and at rest, so its steps would change nothing
// and its track holds what it holds; the channel's two slots step as the
// model steps them, slot by slot in the model's order, with the fast path's
// caches kept in locals.
#include <algorithm>
#include <cstdint>

#include "internal.h"
#include "tables.h"

namespace {

constexpr uint16_t SILENT = 0xFFFF;

// A slot whose steps change nothing and whose output and feedback are 0.
// Its level at 127 in sustain or release keeps its envelope at rest whatever
// a pending refresh would make of its rate.
bool slot_resting(const Ym2413Chip* chip, const FmSlot* slot) {
    if (slot->env_level != 127 || !slot_envelope_at_rest(slot)) return false;
    if ((slot->fb_history[0] | slot->fb_history[1]) != 0) return false;
    return slot_phase_at_rest(slot, slot_phase_increment(slot, slot_vibrato_offset(slot, chip->vib_phase)));
}

// The one melody channel that can sound, or -1: none, several, or a chip in a
// mode this path leaves to the general one.
int solo_channel(const Ym2413Chip* chip) {
    if (chip->resampler != nullptr || chip->rhythm_on || chip->test_bits != 0 || chip->mute_mask != 0) return -1;
    int live = -1;
    for (uint32_t n = 0; n < 9; ++n) {
        const FmSlot* m = &chip->slots[2 * n];
        if (chip->track_out[n] == 0 && slot_resting(chip, m) && slot_resting(chip, m + 1)) continue;
        if (live >= 0) return -1;
        live = static_cast<int>(n);
    }
    return live;
}

// One of the channel's slots and what its steps read, cached.
struct Lane {
    FmSlot* slot;
    FmSlot* partner;
    uint32_t increment;
    uint32_t gate;
    bool look_always;  // after a state change (and at the start) the envelope may act on any counter
    bool resting;      // no later step of the envelope can change anything
    bool stable_refresh;  // the pending refresh keeps its bits and would change nothing
    uint8_t tremolo_mask;
    uint16_t offset;  // 16 x attenuation, or SILENT
    const uint16_t* wave;
};

Lane lane_for(FmSlot* slot, FmSlot* partner) {
    Lane l{};
    l.slot = slot;
    l.partner = partner;
    l.look_always = true;
    l.tremolo_mask = slot->patch->tremolo ? 0xFF : 0;
    l.wave = signed_wave_tables[slot->wave == half_wave_log_table];
    return l;
}

void cache_offset(Lane* l, uint8_t trem_level) {
    const FmSlot* slot = l->slot;
    l->offset = slot_is_silent(slot) ? SILENT
                                     : static_cast<uint16_t>(16 * slot_attenuation(slot, trem_level & l->tremolo_mask));
}

// The slot's refresh and envelope step, as the model takes it. After a step
// that changes no state the envelope can act only on counters through its
// gate, and not at all when stopped or at rest: only a state change moves its
// rate, and none comes without a call.
void look(Lane* l, uint16_t counter, uint8_t trem_level) {
    FmSlot* slot = l->slot;
    if (slot->dirty != 0 && !l->stable_refresh) {
        slot_apply_dirty(slot);
        l->stable_refresh = slot->dirty != 0;
        l->wave = signed_wave_tables[slot->wave == half_wave_log_table];
    }
    const uint8_t state = slot->env_state;
    slot_envelope_advance(slot, l->partner, counter, false);
    l->look_always = slot->env_state != state;
    if (l->look_always) l->stable_refresh = false;
    l->gate = envelope_gate_mask(slot);
    l->resting = envelope_stopped(slot) || slot_envelope_at_rest(slot);
    cache_offset(l, trem_level);
}

bool look_due(const Lane* l, uint16_t counter) {
    return l->look_always || (!l->resting && (counter & l->gate) == 0);
}

// Steps from env_tick to the next tick whose counter opens the lane's gate.
uint32_t steps_to_look(const Lane* l, uint32_t tick) {
    if (l->look_always) return 1;
    if (l->resting) return UINT32_MAX;
    const uint32_t next = tick + 1;
    if ((next & l->gate) == 0) return 1;
    // An attack's gate leaves bits 0-1 out: the next window starts where
    // the gate's whole run of low bits wraps.
    const uint32_t run = l->gate | ((l->gate & (0u - l->gate)) - 1);
    return ((next | run) + 1) - tick;
}

int16_t lane_amplitude(const Lane* l, uint32_t index) {
    if (l->offset == SILENT) return 0;
    return amplitude_table[l->wave[index & 1023] + l->offset];
}

// The channel's steps. Most steps only move the two phases and compute the
// outputs: the others (events) are the ones where the tremolo level may move,
// the vibrato position moves, a lane's envelope is due, or the short noise
// reads a moving slot; each of those is the full step.
class SoloRun {
public:
    SoloRun(Ym2413Chip* chip, uint32_t n)
        : chip_(chip), n_(n), m_(&chip->slots[2 * n]), c_(m_ + 1), lanes_{lane_for(m_, c_), lane_for(c_, m_)},
          shift_(feedback_shift(m_->patch)), noise_slots_move_(n >= 7) {
        for (uint32_t t = 0; t < 14; ++t) {
            if (t != n) others_ = static_cast<uint16_t>(others_ + static_cast<uint16_t>(chip->track_out[t]));
        }
        load();
    }

    int16_t step() {
        if (--until_event_ == 0) {
            full_step();
        } else {
            ++quiet_steps_;
            for (int i = 0; i < 2; ++i) {
                acc_[i] = (acc_[i] + lanes_[i].increment) & 0x7FFFF;
                out_[i] = acc_[i] >> 9;
            }
        }
        return output();
    }

    // What the quiet steps keep in locals, back into the chip.
    void store() {
        Ym2413Chip* chip = chip_;
        // A restart clears the accumulator alone: a phase's output is its
        // accumulator's only after a quiet step.
        if (quiet_steps_ != 0) {
            chip->vib_phase += quiet_steps_;
            chip->trem_phase += quiet_steps_;
            chip->env_tick += quiet_steps_;
            quiet_steps_ = 0;
            slot_set_phase(m_, acc_[0]);
            slot_set_phase(c_, acc_[1]);
        }
        m_->fb_history[0] = fb_m_[0];
        m_->fb_history[1] = fb_m_[1];
        c_->fb_history[0] = fb_c_[0];
        c_->fb_history[1] = fb_c_[1];
        chip->noise_lfsr = lfsr_;
        chip->track_out[n_] = track_;
    }

private:
    // The quiet steps keep the phases, the feedback, the noise and the
    // channel's track in locals, and count themselves for the counters.
    void load() {
        acc_[0] = m_->phase_acc;
        acc_[1] = c_->phase_acc;
        out_[0] = m_->phase_out;
        out_[1] = c_->phase_out;
        fb_m_[0] = m_->fb_history[0];
        fb_m_[1] = m_->fb_history[1];
        fb_c_[0] = c_->fb_history[0];
        fb_c_[1] = c_->fb_history[1];
        lfsr_ = chip_->noise_lfsr;
        track_ = chip_->track_out[n_];
    }

    void full_step() {
        Ym2413Chip* chip = chip_;
        store();
        lfo_step_by_one(chip);
        if (first_ || tremolo_level_may_move(chip->trem_phase)) {
            const uint8_t level = tremolo_level(chip->trem_phase);
            if (first_ || level != chip->trem_level) {
                chip->trem_level = level;
                for (Lane& l : lanes_) cache_offset(&l, level);
            }
        }
        if (first_ || noise_slots_move_) derive_short_noise(chip);
        if (first_) {
            // The resting slots' pending refreshes: the model's every step
            // gives the same fields, since nothing they read moves.
            for (uint32_t i = 0; i < 18; ++i) {
                if (i / 2 != n_ && chip->slots[i].dirty != 0) slot_apply_dirty(&chip->slots[i]);
            }
            first_ = false;
        }
        const auto counter = static_cast<uint16_t>(++chip->env_tick);
        const uint32_t p = vibrato_position(chip->vib_phase);
        if (p != position_) {
            position_ = p;
            for (Lane& l : lanes_) {
                l.increment = slot_phase_increment(l.slot, slot_vibrato_offset(l.slot, chip->vib_phase));
            }
        }
        for (Lane& l : lanes_) {
            if (look_due(&l, counter)) look(&l, counter, chip->trem_level);
            slot_set_phase(l.slot, l.slot->phase_acc + l.increment);
        }
        load();
        // The vibrato position moves only where the tremolo counter reaches a
        // multiple of 64: the two counters step together from 0 (and by 1024
        // and 64 under the test bits), so their low 6 bits stay equal.
        uint32_t until = noise_slots_move_ ? 1 : 64 - (chip->trem_phase & 63);
        for (const Lane& l : lanes_) until = std::min(until, steps_to_look(&l, chip->env_tick));
        until_event_ = until;
    }

    int16_t output() {
        const int32_t f = shift_ ? (fb_m_[0] + fb_m_[1]) >> shift_ : 0;
        fb_m_[1] = fb_m_[0];
        fb_m_[0] = lane_amplitude(&lanes_[0], out_[0] + static_cast<uint32_t>(f));
        fb_c_[1] = fb_c_[0];
        fb_c_[0] = lane_amplitude(&lanes_[1], out_[1] + carrier_modulation(static_cast<int16_t>(fb_m_[0])));
        track_ = melody_track_value(static_cast<int16_t>(fb_c_[0]));
        lfsr_ = noise_after(lfsr_, NOISE_18_CLOCKS);
        return static_cast<int16_t>(others_ + static_cast<uint16_t>(track_));
    }

    Ym2413Chip* chip_;
    uint32_t n_;
    FmSlot* m_;
    FmSlot* c_;
    Lane lanes_[2];
    uint32_t shift_;
    bool noise_slots_move_;
    uint16_t others_ = 0;  // the tracks that hold, summed in 16 bits
    uint32_t position_ = 8;  // no vibrato position: the increments come at the first step
    bool first_ = true;
    uint32_t until_event_ = 1;
    uint32_t quiet_steps_ = 0;
    uint32_t acc_[2] = {};
    uint32_t out_[2] = {};
    int32_t fb_m_[2] = {};
    int32_t fb_c_[2] = {};
    uint32_t lfsr_ = 0;
    int16_t track_ = 0;
};

}  // namespace

void chip_render_solo_block(Ym2413Chip* chip, int16_t* out, size_t count) {
    if (chip == nullptr || out == nullptr) return;
    const int live = solo_channel(chip);
    if (live < 0) {
        chip_render_mono_block(chip, out, count);
        return;
    }
    SoloRun run(chip, static_cast<uint32_t>(live));
    render_unconverted_block(chip, out, count, [&run] { return run.step(); });
    run.store();
    // The fast path's caches no longer hold: its next render plans anew.
    chip_schedule_mark_stale(chip);
}
