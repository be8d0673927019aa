/*
 * Holds the constant lookup data that every chip shares and fills the computed tables once per
 * process. build_tables runs six builders in a fixed order inside std::call_once and sets
 * tables_built only after the last one. The order matters: build_wave_log_tables completes
 * full_wave_log_table and half_wave_log_table before build_signed_amplitudes reads them through
 * wave_log_tables. The noise builder clocks a throwaway chip with noise_clock, and the tone-set
 * builder unpacks each built-in voice with patch_unpack_builtin.
 */
#include "tables.h"

#include <mutex>

#include "internal.h"

// Entries rise from 0 at index 0 to 1018 at index 255, so each one stays below 1024.
const uint16_t antilog_table[256] = {
    0, 3, 6, 8, 11, 14, 17, 20, 22, 25, 28, 31, 34, 37, 40, 42,
    45, 48, 51, 54, 57, 60, 63, 66, 69, 72, 75, 78, 81, 84, 87, 90,
    93, 96, 99, 102, 105, 108, 111, 114, 117, 120, 123, 126, 130, 133, 136, 139,
    142, 145, 148, 152, 155, 158, 161, 164, 168, 171, 174, 177, 181, 184, 187, 190,
    194, 197, 200, 204, 207, 210, 214, 217, 220, 224, 227, 231, 234, 237, 241, 244,
    248, 251, 255, 258, 262, 265, 268, 272, 276, 279, 283, 286, 290, 293, 297, 300,
    304, 308, 311, 315, 318, 322, 326, 329, 333, 337, 340, 344, 348, 352, 355, 359,
    363, 367, 370, 374, 378, 382, 385, 389, 393, 397, 401, 405, 409, 412, 416, 420,
    424, 428, 432, 436, 440, 444, 448, 452, 456, 460, 464, 468, 472, 476, 480, 484,
    488, 492, 496, 501, 505, 509, 513, 517, 521, 526, 530, 534, 538, 542, 547, 551,
    555, 560, 564, 568, 572, 577, 581, 585, 590, 594, 599, 603, 607, 612, 616, 621,
    625, 630, 634, 639, 643, 648, 652, 657, 661, 666, 670, 675, 680, 684, 689, 693,
    698, 703, 708, 712, 717, 722, 726, 731, 736, 741, 745, 750, 755, 760, 765, 770,
    774, 779, 784, 789, 794, 799, 804, 809, 814, 819, 824, 829, 834, 839, 844, 849,
    854, 859, 864, 869, 874, 880, 885, 890, 895, 900, 906, 911, 916, 921, 927, 932,
    937, 942, 948, 953, 959, 964, 969, 975, 980, 986, 991, 996, 1002, 1007, 1013, 1018};

// The first quarter wave is given; build_wave_log_tables completes the rest.
uint16_t full_wave_log_table[1024] = {
    2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050, 1013, 979, 949, 920, 894, 869,
    846, 825, 804, 785, 767, 749, 732, 717, 701, 687, 672, 659, 646, 633, 621, 609,
    598, 587, 576, 566, 556, 546, 536, 527, 518, 509, 501, 492, 484, 476, 468, 461,
    453, 446, 439, 432, 425, 418, 411, 405, 399, 392, 386, 380, 375, 369, 363, 358,
    352, 347, 341, 336, 331, 326, 321, 316, 311, 307, 302, 297, 293, 289, 284, 280,
    276, 271, 267, 263, 259, 255, 251, 248, 244, 240, 236, 233, 229, 226, 222, 219,
    215, 212, 209, 205, 202, 199, 196, 193, 190, 187, 184, 181, 178, 175, 172, 169,
    167, 164, 161, 159, 156, 153, 151, 148, 146, 143, 141, 138, 136, 134, 131, 129,
    127, 125, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96,
    94, 92, 91, 89, 87, 85, 83, 82, 80, 78, 77, 75, 74, 72, 70, 69,
    67, 66, 64, 63, 62, 60, 59, 57, 56, 55, 53, 52, 51, 49, 48, 47,
    46, 45, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
    29, 28, 27, 26, 25, 24, 23, 23, 22, 21, 20, 20, 19, 18, 17, 17,
    16, 15, 15, 14, 13, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7,
    7, 7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// This table is zero until build_wave_log_tables copies the first half of full_wave_log_table into
// it and fills the rest.
uint16_t half_wave_log_table[1024];

// Index 0 reaches the full sine and index 1 the half sine; build_signed_amplitudes walks both in
// that order.
const uint16_t* const wave_log_tables[2] = {full_wave_log_table, half_wave_log_table};

// Row r holds eight steps: 0, r >> 1, r, r >> 1, 0, and then the same values negated. So row 5
// swings between +5 and -5, and row 0 adds nothing.
const int8_t vibrato_offset_table[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},    {0, 0, 1, 0, 0, 0, -1, 0},   {0, 1, 2, 1, 0, -1, -2, -1},
    {0, 1, 3, 1, 0, -1, -3, -1}, {0, 2, 4, 2, 0, -2, -4, -2}, {0, 2, 5, 2, 0, -2, -5, -2},
    {0, 3, 6, 3, 0, -3, -6, -3}, {0, 3, 7, 3, 0, -3, -7, -3},
};

// The table rises from 0 to 12, holding each value for eight entries, and holds 13 for three
// entries. It then falls from 12 to 1 at eight entries each and ends with seven zeros: 104 + 3 +
// 96 + 7 = 210.
const uint8_t tremolo_wave_table[210] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8,
    9, 9, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11,
    12, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 12, 12, 12, 12, 12, 12, 12, 12, 11, 11, 11, 11, 11,
    11, 11, 11, 10, 10, 10, 10, 10, 10, 10, 10, 9, 9, 9, 9, 9, 9, 9, 9, 8, 8, 8, 8, 8,
    8, 8, 8, 7, 7, 7, 7, 7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5,
    5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2,
    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

// Row n marks 4 + n of its eight positions with 1: row 0 marks every other position, and row 3
// marks all but the first.
const uint8_t env_step_pattern[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};

// ML 11, 13 and 15 repeat the value below them (20, 24 and 30) rather than doubling their own ML.
const int32_t multiple_x2_table[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Values are in dB, indexed by fnum_hi, and rise from 0 to 42. build_level_offset_table subtracts
// 6 dB for each block below 7.
const double key_scale_db_table[16] = {0.0,  18.0,  24.0, 27.75, 30.0,  32.25, 33.75, 35.25,
                                       36.0, 37.5, 38.25, 39.0,  39.75, 40.5,  41.25, 42.0};

// Value-initialised, so every field is zero.
const FmPatch blank_patch = {};

int32_t level_offset_table[8][16][64][4];
// Row r is 2 x block + n: column 1 holds r itself, and column 0 holds block >> 1.
int32_t key_rate_table[16][2];
// There is one row per tone set, and decode_tone_sets fills each row with 19 modulator and carrier
// pairs.
FmPatch tone_set_patches[3][38];
uint32_t noise_jump_table[3][3][256];
uint16_t signed_wave_tables[2][1024];
int16_t amplitude_table[16384];
// Set to 1 inside the call_once lambda, after every builder has finished.
uint8_t tables_built;

// For ksl 1-3 the key-scale term b is shifted right by 3 - ksl before the division, so ksl 3 takes
// all of b, ksl 2 half and ksl 1 a quarter. With fnum_hi 15 and block 7, b = 42: ksl 3 adds 42 /
// 0.375 = 112, and ksl 1 adds 10 / 0.375 = 26 after truncation. Block 0 gives 42 - 42 = 0 and adds
// nothing.
static void build_level_offset_table() {
    for (int fnum_hi = 0; fnum_hi < 16; ++fnum_hi) {
        for (int block = 0; block < 8; ++block) {
            for (int tl = 0; tl < 64; ++tl) {
                for (int ksl = 0; ksl < 4; ++ksl) {
                    int32_t value = 2 * tl;
                    // ksl 0 keeps the plain 2 x tl, so tl 63 gives 126.
                    if (ksl != 0) {
                        // Both truncations count: 27.75 dB gives 27, and 27 >> 0 / 0.375 gives 72.
                        const int b = static_cast<int>(key_scale_db_table[fnum_hi] - 6.0 * (7 - block));
                        // A b of zero or below (a low fnum_hi or a low block) adds nothing rather
                        // than lowering the level.
                        if (b > 0) value += static_cast<int32_t>((b >> (3 - ksl)) / 0.375);
                    }
                    level_offset_table[block][fnum_hi][tl][ksl] = value;
                }
            }
        }
    }
}

// n = 0 fills the even rows and n = 1 the odd ones, so each of the 16 rows is written once. Row 13
// comes from block 6 with n 1, giving [13][0] = 3 and [13][1] = 13.
static void build_key_rate_table() {
    for (int n = 0; n < 2; ++n) {
        for (int block = 0; block < 8; ++block) {
            const int r = 2 * block + n;
            key_rate_table[r][1] = r;
            key_rate_table[r][0] = block >> 1;
        }
    }
}

static void build_wave_log_tables() {
    // The second quarter mirrors the first: entry 256 takes entry 255 (0), and entry 511 takes
    // entry 0 (2137).
    for (int j = 0; j < 256; ++j) full_wave_log_table[256 + j] = full_wave_log_table[255 - j];
    for (int j = 0; j < 512; ++j) {
        // The second half repeats the first with bit 15 set to mark the negative half-wave. It
        // reads entries 256-511, so the mirror step above must run first.
        full_wave_log_table[512 + j] = static_cast<uint16_t>(full_wave_log_table[j] | 0x8000);
    }
    for (int j = 0; j < 512; ++j) half_wave_log_table[j] = full_wave_log_table[j];
    // 4095 stands for silence across the half sine's second half.
    for (int j = 512; j < 1024; ++j) half_wave_log_table[j] = 4095;
}

// Each voice unpacks into entries 2v and 2v+1, so 19 voices fill all 38 entries of a set.
static void decode_tone_sets() {
    for (uint8_t set = 0; set < 3; ++set) {
        for (uint8_t voice = 0; voice < 19; ++voice) {
            patch_unpack_builtin(set, voice, &tone_set_patches[set][2 * voice]);
        }
    }
}

// For every jump and byte position, the register is reset to that one byte alone, shifted into
// place, before clocking, so no earlier run carries into an entry. For example, jump 1, byte 2 and
// value 5 seed 0x050000 and record the register after 4 clocks.
static void build_noise_jump_table() {
    static constexpr int clocks[3] = {14, 4, 18};
    // Only this value-initialised chip's noise_lfsr is set before each clocking.
    Ym2413Chip scratch{};
    for (int jump = 0; jump < 3; ++jump) {
        for (int byte = 0; byte < 3; ++byte) {
            for (uint32_t value = 0; value < 256; ++value) {
                scratch.noise_lfsr = value << (8 * byte);
                noise_clock(&scratch, clocks[jump]);
                noise_jump_table[jump][byte][value] = scratch.noise_lfsr;
            }
        }
    }
}

static void build_signed_amplitudes() {
    for (int wave = 0; wave < 2; ++wave) {
        for (int j = 0; j < 1024; ++j) {
            const uint16_t entry = wave_log_tables[wave][j];
            // Bits 0-12 stay and bit 15 moves down to bit 13, so 0x8000 | 100 becomes 0x2000 |
            // 100. The half sine's 4095 has no sign bit and passes through unchanged.
            signed_wave_tables[wave][j] = static_cast<uint16_t>((entry & 0x1FFF) | (entry >> 2 & 0x2000));
        }
    }
    // The inverse move puts bit 13 back at bit 15, so amplitude_table[0x2000 | 100] holds
    // log_to_amplitude(0x8000 | 100). Because x stays below 16384, its bits 14 and 15 are always
    // clear.
    for (uint16_t x = 0; x < 16384; ++x) {
        amplitude_table[x] = log_to_amplitude(static_cast<uint16_t>((x & 0x1FFF) | (x << 2 & 0x8000)));
    }
}

void build_tables() {
    // A library may see its first chips created on two threads at once.
    static std::once_flag once;
    // The builders run in this order because build_signed_amplitudes needs the completed wave
    // tables.
    std::call_once(once, [] {
        build_level_offset_table();
        build_key_rate_table();
        build_wave_log_tables();
        decode_tone_sets();
        build_noise_jump_table();
        build_signed_amplitudes();
        tables_built = 1;
    });
}
