// The shared lookup tables: constant data, the one-time build and its results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "chip_test_support.h"

using namespace chiptest;

namespace {

// The computed tables exist only after the first chip has been created.
class Tables : public testing::Test {
protected:
    // The computed tables are built on the first make_chip call, so every test creates a chip
    // before it reads them; SecondCreationDoesNotRebuild counts on the build having happened here.
    void SetUp() override { chip_ = make_chip(); }
    ChipPtr chip_;
};

}  // namespace

TEST_F(Tables, AntilogEntries) {
    // Spot entries. Entry 64 gives 2^(64/256) × 1024 = 1217.75, which rounds to 1218, and minus
    // 1024 that is 194. Entry 255 gives 2042 − 1024 = 1018.
    const std::pair<int, int> telling[] = {{0, 0},     {1, 3},     {2, 6},     {3, 8},
                                           {64, 194},  {128, 424}, {192, 698}, {255, 1018}};
    for (auto [i, value] : telling) EXPECT_EQ(antilog_table[i], value) << "entry " << i;
    for (int i = 0; i < 256; ++i) {
        // Each entry is the fractional part of 2^(i/256), scaled by 1024 and rounded, so the table
        // runs from 0 to 1018 and never reaches 1024.
        const long expected = std::lround(std::exp2(i / 256.0) * 1024.0) - 1024;
        EXPECT_EQ(antilog_table[i], expected) << "entry " << i;
    }
}

TEST_F(Tables, FullWaveQuarterEntries) {
    // Entry 0 is sin(0.5π/512) ≈ 0.00307, whose −log2 is about 8.348; times 256 that rounds to
    // 2137, the largest value. Entry 247 comes out near 0.50 and rounds up to 1.
    const std::pair<int, int> telling[] = {{0, 2137}, {1, 1731}, {2, 1543}, {64, 352},
                                           {128, 127}, {247, 1}};
    for (auto [i, value] : telling) EXPECT_EQ(full_wave_log_table[i], value) << "entry " << i;
    // From entry 248 on, the scaled log is below one half, so the last eight entries of the
    // quarter round to 0.
    for (int i = 248; i < 256; ++i) EXPECT_EQ(full_wave_log_table[i], 0) << "entry " << i;
    const double pi = 3.141592653589793;
    for (int i = 0; i < 256; ++i) {
        // The quarter samples a sine at the midpoints of 512 steps per half period and stores its
        // −log2 in units of 1/256. Larger entries therefore mean quieter samples.
        const long expected = std::lround(-std::log2(std::sin((i + 0.5) * pi / 512.0)) * 256.0);
        EXPECT_EQ(full_wave_log_table[i], expected) << "entry " << i;
    }
}

TEST_F(Tables, FullWaveIsMirroredAndSigned) {
    // Edges of each quarter. The second quarter runs back from 0 to 2137, and the second half
    // repeats the first with bit 15 set, so entries 767 and 768 hold 0x8000 alone.
    const std::pair<int, int> edges[] = {{255, 0},          {256, 0},      {511, 2137},
                                         {512, 0x8000 | 2137}, {767, 0x8000}, {768, 0x8000},
                                         {1023, 0x8000 | 2137}};
    for (auto [i, value] : edges) EXPECT_EQ(full_wave_log_table[i], value) << "entry " << i;
    for (int j = 0; j < 256; ++j) {
        // The second quarter reads the first one backwards: entry 256 copies entry 255, and entry
        // 511 copies entry 0.
        EXPECT_EQ(full_wave_log_table[256 + j], full_wave_log_table[255 - j]) << "entry " << 256 + j;
    }
    for (int j = 0; j < 512; ++j) {
        // The second half is the first half with only bit 15 added; no other bit changes.
        EXPECT_EQ(full_wave_log_table[512 + j], full_wave_log_table[j] | 0x8000) << "entry " << 512 + j;
    }
}

TEST_F(Tables, HalfWaveIsPositiveHalfThenSilence) {
    EXPECT_EQ(half_wave_log_table[511], 2137);
    // From entry 512 on, the half wave holds 4095 where the full wave has its negative half.
    EXPECT_EQ(half_wave_log_table[512], 4095);
    for (int j = 0; j < 512; ++j) EXPECT_EQ(half_wave_log_table[j], full_wave_log_table[j]) << j;
    for (int j = 512; j < 1024; ++j) EXPECT_EQ(half_wave_log_table[j], 4095) << j;
    // No half-wave entry carries bit 15, so this wave never yields a negative sample.
    for (int j = 0; j < 1024; ++j) EXPECT_EQ(half_wave_log_table[j] & 0x8000, 0) << j;
    // Index 0 selects the full wave and index 1 the half wave; the checks compare the table
    // pointers themselves.
    EXPECT_EQ(wave_log_tables[0], full_wave_log_table);
    EXPECT_EQ(wave_log_tables[1], half_wave_log_table);
}

// The fast path's single lookup: a signed entry plus 16 x any capped
// attenuation gives the amplitude of the original entry and attenuation.
TEST_F(Tables, SignedWavesLookUpEveryOperatorAmplitude) {
    for (int wave = 0; wave < 2; ++wave) {
        for (int j = 0; j < 1024; ++j) {
            const uint16_t entry = wave_log_tables[wave][j];
            for (uint32_t attenuation = 0; attenuation < 128; ++attenuation) {
                // Attenuation from 0 to 127, times 16, adds up to 2032 to a signed entry. The
                // ASSERT_LT shows that every such sum, sign bit included, stays a valid index
                // below 16384 into amplitude_table.
                const uint32_t x = signed_wave_tables[wave][j] + 16 * attenuation;
                ASSERT_LT(x, 16384u);
                // ASSERT stops at the first mismatch, so a wrong table reports one failure rather
                // than up to 262,144 of them.
                ASSERT_EQ(amplitude_table[x], log_to_amplitude(static_cast<uint16_t>(entry + 16 * attenuation)))
                    << "wave " << wave << " entry " << j << " attenuation " << attenuation;
            }
        }
    }
}

TEST_F(Tables, VibratoRows) {
    for (int k = 0; k < 8; ++k) {
        // Row k is an eight-step triangle: 0, k/2, k, k/2, 0, and then the same values negated,
        // with k/2 truncated.
        const int row[8] = {0, k >> 1, k, k >> 1, 0, -(k >> 1), -k, -(k >> 1)};
        for (int p = 0; p < 8; ++p) EXPECT_EQ(vibrato_offset_table[k][p], row[p]) << k << "," << p;
    }
    // Worked rows. k = 3 gives {0, 1, 3, 1, 0, −1, −3, −1}, so entry 6 is −3. k = 5 gives k >> 1 =
    // 2 at entry 1.
    EXPECT_EQ(vibrato_offset_table[3][6], -3);
    EXPECT_EQ(vibrato_offset_table[5][1], 2);
}

TEST_F(Tables, TremoloTriangle) {
    // The 210 entries rise by one every 8 entries from 0 to 12 across entries 0–103. They hold 13
    // for three entries, then fall from 12 by one every 8 entries to 1 at entry 202, and end with
    // seven zeros.
    for (int i = 0; i < 104; ++i) EXPECT_EQ(tremolo_wave_table[i], i / 8) << i;
    for (int i = 104; i < 107; ++i) EXPECT_EQ(tremolo_wave_table[i], 13) << i;
    for (int i = 107; i < 203; ++i) EXPECT_EQ(tremolo_wave_table[i], 12 - (i - 107) / 8) << i;
    for (int i = 203; i < 210; ++i) EXPECT_EQ(tremolo_wave_table[i], 0) << i;
}

TEST_F(Tables, SmallConstantTables) {
    // Row r has 4 + r ones among its eight steps. Column 0 is always 0 and column 1 always 1.
    const uint8_t pattern[4][8] = {{0, 1, 0, 1, 0, 1, 0, 1},
                                   {0, 1, 0, 1, 1, 1, 0, 1},
                                   {0, 1, 1, 1, 0, 1, 1, 1},
                                   {0, 1, 1, 1, 1, 1, 1, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 8; ++c) EXPECT_EQ(env_step_pattern[r][c], pattern[r][c]) << r << "," << c;
    }
    // Multiple 0 maps to 1. The pairs 10/11, 12/13 and 14/15 share the values 20, 24 and 30.
    const int32_t multiples[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    for (int m = 0; m < 16; ++m) EXPECT_EQ(multiple_x2_table[m], multiples[m]) << m;
    const double db[16] = {0.0,  18.0, 24.0,  27.75, 30.0, 32.25, 33.75, 35.25,
                           36.0, 37.5, 38.25, 39.0,  39.75, 40.5, 41.25, 42.0};
    // Exact equality works because every value is a multiple of 0.25 and so is exact in binary.
    for (int f = 0; f < 16; ++f) EXPECT_EQ(key_scale_db_table[f], db[f]) << f;
    // blank_patch must match a value-initialized FmPatch in every field that fields() compares.
    EXPECT_EQ(fields(blank_patch), fields(FmPatch{}));
}

TEST_F(Tables, LevelOffsetTellingRows) {
    struct Row {
        int block;
        int ksl;
        int part[16];
    };
    // Entries are indexed [block][fnum_hi][tl][ksl], and each one is the row's key-scale part plus
    // 2 × tl. The block 4 row at ksl 3 is the block 7 row less 48, floored at 0; for example 64 −
    // 48 = 16.
    const Row rows[] = {
        {7, 1, {0, 10, 16, 16, 18, 21, 21, 21, 24, 24, 24, 24, 24, 26, 26, 26}},
        {7, 2, {0, 24, 32, 34, 40, 42, 42, 45, 48, 48, 50, 50, 50, 53, 53, 56}},
        {7, 3, {0, 48, 64, 72, 80, 85, 88, 93, 96, 98, 101, 104, 104, 106, 109, 112}},
        {4, 3, {0, 0, 16, 24, 32, 37, 40, 45, 48, 50, 53, 56, 56, 58, 61, 64}},
    };
    for (const Row& row : rows) {
        for (int f = 0; f < 16; ++f) {
            for (int tl = 0; tl < 64; ++tl) {
                ASSERT_EQ(level_offset_table[row.block][f][tl][row.ksl], row.part[f] + 2 * tl)
                    << "block " << row.block << " fnum_hi " << f << " tl " << tl << " ksl " << row.ksl;
            }
        }
    }
}

TEST_F(Tables, LevelOffsetLimits) {
    int32_t largest = -1;
    for (int b = 0; b < 8; ++b) {
        for (int f = 0; f < 16; ++f) {
            for (int tl = 0; tl < 64; ++tl) {
                for (int ksl = 0; ksl < 4; ++ksl) {
                    const int32_t v = level_offset_table[b][f][tl][ksl];
                    largest = std::max(largest, v);
                    // At ksl 0 and at block 0, the key-scale part is 0 for every other index, so
                    // the entry is just 2 × tl.
                    if (ksl == 0 || b == 0) {
                        ASSERT_EQ(v, 2 * tl) << b << "," << f << "," << tl << "," << ksl;
                    }
                }
            }
        }
    }
    // The largest entry sits at the top of every index: block 7, fnum_hi 15, tl 63 and ksl 3 give
    // 112 + 2 × 63 = 238.
    EXPECT_EQ(largest, 238);
    EXPECT_EQ(level_offset_table[7][15][63][3], 238);
}

TEST_F(Tables, KeyRateEntries) {
    for (int r = 0; r < 16; ++r) {
        // Column 0 keeps the top two bits of r (r >> 2, so 15 gives 3 and 3 gives 0), and column 1
        // keeps all of r.
        EXPECT_EQ(key_rate_table[r][0], r >> 2) << r;
        EXPECT_EQ(key_rate_table[r][1], r) << r;
    }
    EXPECT_EQ(key_rate_table[15][0], 3);
    EXPECT_EQ(key_rate_table[3][0], 0);
}

TEST_F(Tables, ToneSetPatchesAreTheDecodedStoredVoices) {
    for (int set = 0; set < 3; ++set) {
        for (int v = 0; v < 19; ++v) {
            // Each stored voice unpacks into two patches: half 0 at index 2v and half 1 at 2v + 1,
            // so a set of 19 voices fills 38 patch slots.
            EXPECT_EQ(fields(tone_set_patches[set][2 * v]), unpacked(kToneSets[set][v], 0))
                << "set " << set << " voice " << v;
            EXPECT_EQ(fields(tone_set_patches[set][2 * v + 1]), unpacked(kToneSets[set][v], 1))
                << "set " << set << " voice " << v;
        }
    }
}

// A later creation must reuse the tables of the first one: a poked entry of
// each computed table survives it.
TEST_F(Tables, SecondCreationDoesNotRebuild) {
    // Exactly one build has happened, the one from this fixture's SetUp.
    EXPECT_EQ(tables_built, 1);
    const int32_t level = level_offset_table[3][5][10][2];
    const int32_t rate = key_rate_table[9][1];
    const uint16_t half = half_wave_log_table[700];
    const uint16_t full = full_wave_log_table[300];
    // The originals are saved because the tables are shared by every chip and every later test in
    // this process.
    const uint32_t attack = tone_set_patches[1][5].attack;
    level_offset_table[3][5][10][2] = 9999;
    key_rate_table[9][1] = 77;
    half_wave_log_table[700] = 1234;
    full_wave_log_table[300] = 4321;
    tone_set_patches[1][5].attack = 42;

    // This chip uses a different clock and rate from the fixture's chip. A rebuild during its
    // creation would overwrite the poked entries.
    ChipPtr other = make_chip(2000000, 22050);
    EXPECT_EQ(level_offset_table[3][5][10][2], 9999);
    EXPECT_EQ(key_rate_table[9][1], 77);
    EXPECT_EQ(half_wave_log_table[700], 1234);
    EXPECT_EQ(full_wave_log_table[300], 4321);
    EXPECT_EQ(tone_set_patches[1][5].attack, 42u);
    EXPECT_EQ(tables_built, 1);

    // The restore runs even after a failed check, because EXPECT does not leave the test. Without
    // it, later tests would read the poked values.
    level_offset_table[3][5][10][2] = level;
    key_rate_table[9][1] = rate;
    half_wave_log_table[700] = half;
    full_wave_log_table[300] = full;
    tone_set_patches[1][5].attack = attack;
}
