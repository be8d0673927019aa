// The chip's state: the records the emulator's functions work on. Inside the
// library only (and its tests, benchmarks and fuzz target): callers see an
// incomplete Ym2413Chip and read it through the accessors of ym2413.h, so
// that these records can change without changing the interface.
#ifndef YM2413_MODEL_H
#define YM2413_MODEL_H

#include <cstdint>

#include "ym2413.h"

struct RateConverter;

// Refresh bits of FmSlot::dirty (unsigned, as the field is).
#define DIRTY_WAVE 1u
#define DIRTY_LEVEL 2u
#define DIRTY_KEYRATE 4u
#define DIRTY_ENV 8u
#define DIRTY_ALL 255u

// slot_kind. Bit 0 set: the slot sounds directly (its level is the
// channel's volume, a key-up releases it, the end of its damp restarts
// phases); a slot with a partner is 2n (modulator) or 2n+1 (carrier).
enum {
    SLOT_MODULATOR = 0,
    SLOT_CARRIER = 1,
    SLOT_RHYTHM_ALONE = 3  // HH, SD, TOM and CYM (slots 14-17) in rhythm mode
};

// Envelope states.
enum {
    ENV_ATTACK = 0,
    ENV_DECAY = 1,
    ENV_SUSTAIN = 2,
    ENV_RELEASE = 3,
    ENV_DAMP = 4
};

// One operator slot. Slot 2n is channel n's modulator, 2n+1 its carrier.
struct FmSlot {
    uint8_t index;
    uint8_t slot_kind;  // SLOT_MODULATOR, SLOT_CARRIER or SLOT_RHYTHM_ALONE
    const FmPatch* patch;
    int32_t fb_history[2];  // newest output first
    const uint16_t* wave;
    uint32_t phase_acc;  // 19 bits
    uint32_t phase_out;  // 10 bits
    uint8_t hold_phase;
    uint16_t block_fnum;
    uint16_t fnum;
    uint8_t block;
    uint8_t env_state;
    int32_t volume_tl;
    uint8_t keyed;
    uint8_t sustain_on;
    uint16_t level_offset;
    uint8_t key_rate;
    uint8_t rate_hi;
    uint8_t rate_lo;
    uint32_t env_shift;
    uint32_t env_level;  // 0 loudest, 127 silent
    uint32_t dirty;
};

// Bookkeeping of the fast render path, derived from the chip's state: which
// slots can change in a step and which outputs must be computed. Not for
// callers to read; see the top of this file for the calls that mark it stale.
struct ChipSchedule {
    uint32_t work_slots;      // slots whose refresh, envelope or phase can change
    uint32_t stable_refresh;  // slots whose pending refresh would change nothing
    uint32_t live_tracks;     // tracks whose value can change
    uint32_t settling_tracks; // live tracks that may have fallen silent
    uint32_t track_bit[18];   // the computed track each slot sounds on, or 0
    uint8_t look_level[18];   // the envelope can act only on counters with this many trailing
                              // zeros; plus 32: zeros above bit 1 (an attack)
    uint32_t look_due[2][17]; // slots whose envelope can act, by trailing zeros of the counter
                              // (16 for 0), without and with bits 0-1 ignored
    uint8_t many_working;     // more than half the slots in work_slots
    uint32_t phase_inc[18];   // phase increments at the current vibrato position
    uint16_t wave_offset[18]; // 16 x attenuation with tremolo, at most 127; 0xFFFF when silent
    const uint16_t* wave[18]; // the slot's wave, signed at bit 13
    uint8_t tremolo_mask[18]; // 0xFF where the slot's output reads the tremolo level
    uint8_t feedback_shift[18];
    uint32_t vib_position;
    uint16_t track_sum;       // 16-bit sum of track_out
    uint8_t lfo_due;          // compute the LFO in full: after a call, or with test bits 1 or 3
    uint8_t short_noise_due;  // slots 14 or 17 moved in the last step
    uint8_t stale;
};

struct Ym2413Chip {
    uint32_t master_clock;
    uint32_t sample_rate;
    uint8_t variant;
    uint32_t io_address;
    double out_increment;
    double chip_rate;
    double time_acc;
    uint8_t regs[64];
    uint8_t test_bits;
    uint32_t key_bits;
    uint8_t rhythm_on;
    uint32_t env_tick;
    uint32_t vib_phase;
    uint32_t trem_phase;
    uint8_t trem_level;
    uint32_t noise_lfsr;
    uint8_t short_noise_bit;
    int32_t channel_voice[9];
    FmSlot slots[18];
    FmPatch patches[38];
    uint8_t pan_bits[16];
    float pan_gain[16][2];
    uint32_t mute_mask;
    int16_t track_out[14];
    int16_t mix_out[2];
    RateConverter* resampler;
    ChipSchedule schedule;
};

#endif
