// YM2413 (OPLL) emulator: the whole public interface.
//
// A chip is one plain record driven by free functions, chip pointer first.
// Chips are single-threaded objects; the shared lookup tables are built once,
// on the first chip_create, and that build is safe against concurrent first
// creations.
//
// The header compiles as C99 and as C++17; the library is C++ inside, with C
// linkage for every function here. Linking it statically from C also needs
// the C++ runtime and the maths library (-lstdc++ -lm), which its CMake
// package and ym2413.pc name. The version is in the file VERSION beside it.
// Every function does nothing, and returns 0, for a null chip or array.
//
// The record is open so that a caller can read it: the register file
// (regs), key_bits, rhythm_on, test_bits, variant, the output rates,
// mute_mask, pan_bits and pan_gain, the voices (channel_voice, patches),
// track_out and mix_out, and every FmSlot field. A caller changes a chip
// only through the functions below, never by writing a field: the render
// functions keep a schedule derived from the state (ChipSchedule), and only
// the functions know when it must be planned anew.
//
// Which calls mark the schedule stale, and why the others need not:
// - chip_write_register and a data write through chip_write_io (every
//   address below 0x40: a write can change a slot, a voice, the rhythm mode
//   or the test bits),
//   chip_reset, chip_refresh_all, chip_set_patch, chip_load_tone_set,
//   chip_load_patch_dump, chip_set_mute_mask and chip_flip_mute_mask: each
//   changes what a slot or a track does from the next step on.
// - chip_set_output_rate, chip_set_variant, chip_set_channel_pan,
//   chip_set_channel_gains and an address latch through chip_write_io do
//   not: the schedule holds nothing of the output timing, the stereo mixer
//   or the latched address, and the variant acts only inside a later
//   register write, which marks it.
// - The render functions plan a stale schedule before their first step and
//   keep it up to date themselves; patch_unpack, patch_pack and
//   patch_unpack_builtin touch no chip.
#ifndef YM2413_H
#define YM2413_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)  /* a shared library exports this interface and nothing else */
#endif

typedef struct FmPatch FmPatch;
typedef struct FmSlot FmSlot;
typedef struct RateConverter RateConverter;
typedef struct ChipSchedule ChipSchedule;
typedef struct Ym2413Chip Ym2413Chip;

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

// Ym2413Chip::variant (chip_set_variant). CHIP_VARIANT_NO_RHYTHM makes a
// write to register 0x0E store the value only: the rhythm mode stays as it
// is and no key changes, until a write to 0x20-0x28 looks at the keys again
// (bit 5 of 0x0E then keys BD as well). Every other value is the YM2413.
enum { CHIP_VARIANT_YM2413 = 0, CHIP_VARIANT_NO_RHYTHM = 1 };

// Envelope states.
enum {
    ENV_ATTACK = 0,
    ENV_DECAY = 1,
    ENV_SUSTAIN = 2,
    ENV_RELEASE = 3,
    ENV_DAMP = 4
};

// Decoded parameters of one operator.
struct FmPatch {
    uint32_t total_level;      // TL 0-63 (0 for a carrier)
    uint32_t feedback;         // FB 0-7 (0 for a carrier)
    uint32_t sustained;        // EG type
    uint32_t multiple;         // ML 0-15
    uint32_t attack;           // AR
    uint32_t decay;            // DR
    uint32_t sustain_level;    // SL
    uint32_t release;          // RR
    uint32_t key_scale_rate;   // KSR
    uint32_t key_scale_level;  // KSL 0-3
    uint32_t tremolo;          // AM
    uint32_t vibrato;          // PM
    uint32_t half_wave;        // WS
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

// Lifecycle. An output rate of 0 means the chip's own rate (master clock / 72):
// one internal step per sample and no converter.
Ym2413Chip* chip_create(uint32_t master_clock, uint32_t sample_rate);
void chip_destroy(Ym2413Chip* chip);
void chip_reset(Ym2413Chip* chip);  // null: nothing happens
void chip_set_output_rate(Ym2413Chip* chip, uint32_t sample_rate);
void chip_set_variant(Ym2413Chip* chip, uint8_t variant);  // CHIP_VARIANT_*
void chip_refresh_all(Ym2413Chip* chip);  // null: nothing happens

// Registers: addresses 0x00-0x3F (mirrors folded, 0x40 and above ignored);
// io port bit 0 clear latches the address, set writes the data.
void chip_write_register(Ym2413Chip* chip, uint32_t address, uint8_t data);
void chip_write_io(Ym2413Chip* chip, uint32_t port, uint8_t data);

// Rendering: one call per output sample.
int16_t chip_render_mono(Ym2413Chip* chip);
void chip_render_stereo(Ym2413Chip* chip, int32_t out[2]);
// count samples at once: the same samples as count calls of chip_render_mono.
void chip_render_mono_block(Ym2413Chip* chip, int16_t* out, size_t count);

// Mixer. Track numbers are reduced with & 15. A gain that is not a finite
// number is taken as 0; a product beyond 32 bits keeps its low 16 bits too. The mute setters on a null chip return 0.
void chip_set_channel_pan(Ym2413Chip* chip, uint32_t track, uint8_t bits);
void chip_set_channel_gains(Ym2413Chip* chip, uint32_t track, const float gains[2]);
uint32_t chip_set_mute_mask(Ym2413Chip* chip, uint32_t mask);
uint32_t chip_flip_mute_mask(Ym2413Chip* chip, uint32_t bits);

// Voices. Patch entry 2v is voice v's modulator, 2v+1 its carrier (0-37).
// Loaders mark no slot: chip_refresh_all makes playing slots pick them up.
void chip_load_tone_set(Ym2413Chip* chip, uint8_t tone_set);  // modulo 3
void chip_load_patch_dump(Ym2413Chip* chip, const uint8_t dump[19 * 8]);
// chip_set_patch does nothing for a null chip or patch or an index above 37;
// the patch_* functions do nothing when a pointer is null, and
// patch_unpack_builtin nothing for a voice above 18 (its tone set is taken
// modulo 3).
void chip_set_patch(Ym2413Chip* chip, uint32_t index, const FmPatch* patch);
void patch_unpack(const uint8_t voice[8], FmPatch out[2]);
void patch_pack(const FmPatch patches[2], uint8_t voice[8]);
void patch_unpack_builtin(uint8_t tone_set, uint8_t voice, FmPatch out[2]);

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
