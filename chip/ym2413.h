// YM2413 (OPLL) emulator: the whole public interface.
//
// A chip is driven by free functions, chip pointer first. Chips are
// single-threaded objects; the shared lookup tables are built once, on the
// first chip_create, and that build is safe against concurrent first
// creations.
//
// The header compiles as C99 and as C++17; the library is C++ inside, with C
// linkage for every function here. Linking it statically from C also needs
// the C++ runtime and the maths library (-lstdc++ -lm), which its CMake
// package and ym2413.pc name. The version is in the file VERSION beside it.
// Every function does nothing, and returns 0, for a null chip or array.
//
// A chip is opaque: the functions below change it, and the accessors below
// read what a caller may see of it. Its record belongs to the library and may
// change in any release without changing this interface.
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
typedef struct Ym2413Chip Ym2413Chip;

// Chip variants (chip_set_variant, chip_variant). CHIP_VARIANT_NO_RHYTHM makes a
// write to register 0x0E store the value only: the rhythm mode stays as it
// is and no key changes, until a write to 0x20-0x28 looks at the keys again
// (bit 5 of 0x0E then keys BD as well). Every other value is the YM2413.
enum { CHIP_VARIANT_YM2413 = 0, CHIP_VARIANT_NO_RHYTHM = 1 };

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
// The same samples and chip state as chip_render_mono_block, faster when a
// single melody channel can sound, as a search over voices renders them:
// the other channels' work is skipped. Any other chip renders as the block.
void chip_render_solo_block(Ym2413Chip* chip, int16_t* out, size_t count);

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
// The frequency multiple of ML 0-15, times two (ML 0 gives 1: half the
// note; ML 14 gives 30); 0 for an ML above 15.
uint32_t patch_multiple_x2(uint32_t multiple);

// Reading a chip. The accessors change nothing; they return 0, or write
// nothing, for a null chip or array or an entry out of range.
// The register as last written (mirrors folded as chip_write_register folds
// them; 0x0F holds the test bits).
uint8_t chip_read_register(const Ym2413Chip* chip, uint32_t address);
// The slots keyed on: bits 2n and 2n+1 for channel n, in rhythm mode bits
// 12-13 BD, 14 HH, 15 SD, 16 TOM, 17 CYM.
uint32_t chip_key_bits(const Ym2413Chip* chip);
uint8_t chip_rhythm_on(const Ym2413Chip* chip);  // 1 in rhythm mode, else 0
uint8_t chip_variant(const Ym2413Chip* chip);
uint32_t chip_output_rate(const Ym2413Chip* chip);  // as set: 0 is the chip's own
uint32_t chip_mute_mask(const Ym2413Chip* chip);
uint8_t chip_channel_pan(const Ym2413Chip* chip, uint32_t track);  // track & 15
void chip_channel_gains(const Ym2413Chip* chip, uint32_t track, float gains[2]);  // track & 15
uint32_t chip_channel_voice(const Ym2413Chip* chip, uint32_t channel);  // channel 0-8: voice 0-15
void chip_get_patch(const Ym2413Chip* chip, uint32_t index, FmPatch* patch);  // entry 0-37
// The value track 0-13 took in the last internal step (melody 0-8, BD 9,
// HH 10, SD 11, TOM 12, CYM 13); a muted track, or one the mode does not
// use, holds its last value.
int16_t chip_track_output(const Ym2413Chip* chip, uint32_t track);
// The envelope level of slot 0-17 (2n channel n's modulator, 2n+1 its
// carrier): 0 loudest, 127 silent.
uint32_t chip_slot_envelope(const Ym2413Chip* chip, uint32_t slot);

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
