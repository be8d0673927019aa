// Lookup tables shared by every chip: constant data, plus the tables that
// build_tables computes once per process.
#ifndef YM2413_TABLES_H
#define YM2413_TABLES_H

#include <cstdint>

#include "ym2413.h"

// 2^(i/256) x 1024 rounded, minus 1024.
extern const uint16_t antilog_table[256];
// Log-sine attenuation over one period, bit 15 the negative half-wave; the
// first quarter is constant data, the rest is completed by build_tables.
extern uint16_t full_wave_log_table[1024];
// Positive half of the sine, then 4095 (silence) for the second half.
extern uint16_t half_wave_log_table[1024];
extern const uint16_t* const wave_log_tables[2];
extern const int8_t vibrato_offset_table[8][8];
extern const uint8_t tremolo_wave_table[210];
extern const uint8_t env_step_pattern[4][8];
extern const int32_t multiple_x2_table[16];
extern const double key_scale_db_table[16];
extern const FmPatch blank_patch;

// Computed tables: [block][fnum_hi][tl][ksl] in 0.375 dB units.
extern int32_t level_offset_table[8][16][64][4];
extern int32_t key_rate_table[16][2];
extern FmPatch tone_set_patches[3][38];
// The noise register after 14, 4 and 18 clocks, by byte of its 24 low bits:
// clocking is linear, so the bytes' images are XORed.
extern uint32_t noise_jump_table[3][3][256];
// The two wave tables with the sign moved from bit 15 to bit 13, below which
// an entry plus 16 x an attenuation of at most 127 always stays.
extern uint16_t signed_wave_tables[2][1024];
// log_to_amplitude of every value an operator can produce from those
// entries, the sign at bit 13.
extern int16_t amplitude_table[16384];
extern uint8_t tables_built;

// Fills the computed tables once per process; safe to call from several
// threads at the same time.
void build_tables();

#endif
