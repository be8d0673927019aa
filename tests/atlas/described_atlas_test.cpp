// A described sweep's atlas: each step measured at the half harmonics of
// its own note, on a fixture of chosen harmonics whose steps do not hold a
// whole number of periods; and the grid its cells lie on.
#include "harmonics.h"
#include "layout.h"
#include "parse.h"
#include "sweep_description.h"
#include "sweep_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t SAMPLES = 1000;

double note_hz(const char* name) {
    ChipNote note{};
    EXPECT_TRUE(note_parse(name, &note));
    return std::ldexp(note.fnum * (3579545.0 / 72.0), note.block - 19);
}

TEST(SweepSpectrum, EachStepAtItsOwnNotesHarmonics) {
    const SweepDescription d = sweep_from_options({"--vary", "note=A4,E5", "--samples", "1000"});
    // Step 0: the note at -10 dB and three times it at -30 dB; step 1 (E5):
    // one and a half times its note at -20 dB.
    struct Partial {
        int step;
        double times;
        double db;
    } const partials[] = {{0, 1.0, -10.0}, {0, 3.0, -30.0}, {1, 1.5, -20.0}};
    std::vector<int16_t> samples(2 * SAMPLES);
    const double hz[2] = {note_hz("A4"), note_hz("E5")};
    for (int step = 0; step < 2; ++step) {
        for (uint32_t i = 0; i < SAMPLES; ++i) {
            double x = 0.0;
            for (const Partial& p : partials) {
                if (p.step == step) {
                    x += 32768.0 * std::pow(10.0, p.db / 20.0) * std::sin(2.0 * M_PI * p.times * hz[step] * i / 49716.0);
                }
            }
            samples[step * SAMPLES + i] = int16_t(std::lround(x));
        }
    }
    const StepSpectra spectra = analyse_sweep(samples.data(), d, [](double) {});
    ASSERT_EQ(spectra.steps, 2);
    for (int step = 0; step < 2; ++step) {
        for (int band = 0; band < SPECTRUM_BANDS; ++band) {
            SCOPED_TRACE(std::to_string(step) + " band " + std::to_string(band));
            const Partial* want = nullptr;
            for (const Partial& p : partials) {
                if (p.step == step && std::lround(p.times * 2) - 1 == band) {
                    want = &p;
                }
            }
            if (want != nullptr) {
                EXPECT_NEAR(spectra.level(step, band), want->db, 0.2);
            } else {
                EXPECT_LT(spectra.level(step, band), -55.0f);
            }
        }
    }
}

// Four fields of 3, 5, 2 and 3 values: every cell inside the picture, none
// overlapping, the fastest field across and the next down.
TEST(SweepGrid, CellsTileThePictureFieldByField) {
    const SweepDescription d = sweep_from_options(
        {"--vary", "vol=0-2", "--vary", "mod.AR=0-4", "--vary", "car.WS=0-1", "--vary", "note=C3,C4,C5"});
    const SweepGrid grid = sweep_grid(d);
    std::vector<int> owner(size_t(grid.width) * size_t(grid.height), -1);
    for (int j = 0; j < 90; ++j) {
        const Rect cell = grid_cell_rect(grid, uint64_t(j));
        ASSERT_GE(cell.x, 0);
        ASSERT_GE(cell.y, 0);
        ASSERT_LE(cell.x + cell.width, grid.width) << j;
        ASSERT_LE(cell.y + cell.height, grid.height - LEGEND_HEIGHT) << j;
        for (int y = cell.y; y < cell.y + cell.height; ++y) {
            for (int x = cell.x; x < cell.x + cell.width; ++x) {
                int& pixel = owner[size_t(y) * size_t(grid.width) + size_t(x)];
                ASSERT_EQ(pixel, -1) << "steps " << pixel << " and " << j;
                pixel = j;
            }
        }
        if (j % 3 != 0) {
            EXPECT_EQ(cell.x, grid_cell_rect(grid, uint64_t(j - 1)).x + CELL_PITCH_X);
            EXPECT_EQ(cell.y, grid_cell_rect(grid, uint64_t(j - 1)).y);
        }
    }
    // The third field's panels one under the other, the fourth's side by side.
    EXPECT_EQ(grid_panel_rect(grid, 1).x, grid_panel_rect(grid, 0).x);
    EXPECT_GT(grid_panel_rect(grid, 1).y, grid_panel_rect(grid, 0).y);
    EXPECT_EQ(grid_panel_rect(grid, 2).y, grid_panel_rect(grid, 0).y);
    EXPECT_GT(grid_panel_rect(grid, 2).x, grid_panel_rect(grid, 0).x);
}

}  // namespace
