// The analysis on a fixture of a few steps whose harmonics are chosen, and
// the picture drawn from it.
#include "layout.h"
#include "picture.h"
#include "harmonics.h"
#include "sweep_description.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

// Levels in dB of full scale, by band: band b is (b + 1) / 2 times the note.
using Harmonics = std::map<int, double>;

// Band b is (b + 1) / 2 times the note, so band 1 is the note, 5 is three times it, 0 is half of
// it and 47 is 24 times it; the last step is silent to test the floor.
const std::vector<Harmonics> FIXTURE = {
    {{1, -12.0}, {5, -40.0}},              // the note and its third harmonic
    {{0, -20.0}, {2, -30.0}, {3, -50.0}},  // half harmonics, as from the multiple 0
    {{47, -25.0}},                         // the highest band, 24 times the note
    {},                                    // silence
};

// Today's sweep whose first steps hold the fixture, seven periods of the
// note per step as the sweep holds, the phases differing from band to
// band; silence after them.
std::vector<int16_t> render(const std::vector<Harmonics>& steps) {
    std::vector<int16_t> samples(SWEEP_SAMPLES);
    for (size_t step = 0; step < steps.size(); ++step) {
        for (int i = 0; i < SWEEP_SAMPLES_PER_STEP; ++i) {
            double x = 0.0;
            for (const auto& [band, db] : steps[step]) {
                // Cycles per step for a band; at seven note periods per step, band 1 gives 7
                // cycles and band 0 gives 3.5, so half harmonics do not fill whole cycles. Adding
                // `band` as a phase offset keeps partials from starting in step.
                const double cycles = (band + 1) * NOTE_PERIODS_PER_STEP / 2.0;
                // Full scale is 32768, so -12 dB gives an amplitude of about 8231.
                x += 32768.0 * std::pow(10.0, db / 20.0) *
                     std::sin(2.0 * M_PI * cycles * i / SWEEP_SAMPLES_PER_STEP + band);
            }
            samples[step * SWEEP_SAMPLES_PER_STEP + size_t(i)] = static_cast<int16_t>(std::lround(x));
        }
    }
    return samples;
}

StepSpectra analyse_fixture() {
    const std::vector<int16_t> samples = render(FIXTURE);
    std::vector<double> heard;
    StepSpectra spectra = analyse_sweep(samples.data(), sweep_default_description(),
                                        [&heard](double done) { heard.push_back(done); });
    EXPECT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 1.0);
    // The samples span the whole sweep, so every step is analysed, not only the fixture's.
    EXPECT_EQ(spectra.steps, SWEEP_STEPS);
    return spectra;
}

// The spectra of the fixture's steps alone.
StepSpectra fixture_spectra() {
    StepSpectra spectra = analyse_fixture();
    // Cutting the step count and the step-by-step level rows to the fixture's four steps leaves
    // every later cell unanalysed when drawn.
    spectra.steps = int(FIXTURE.size());
    spectra.level_db.resize(FIXTURE.size() * SPECTRUM_BANDS);
    return spectra;
}

TEST(Spectrum, ShowsTheChosenHarmonicsAndNothingElse) {
    const StepSpectra spectra = analyse_fixture();
    for (int step = 0; step < int(FIXTURE.size()); ++step) {
        for (int band = 0; band < SPECTRUM_BANDS; ++band) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", band " << band);
            const auto chosen = FIXTURE[size_t(step)].find(band);
            if (chosen != FIXTURE[size_t(step)].end()) {
                EXPECT_NEAR(spectra.level(step, band), chosen->second, 0.1);
            } else {
                // Bands that were not chosen must stay below -65 dB, which bounds leakage from
                // neighbouring bands.
                EXPECT_LT(spectra.level(step, band), -65.0f);
            }
        }
    }
    for (int band = 0; band < SPECTRUM_BANDS; ++band) {
        // Exact silence must give exactly the floor value, not just a low level.
        EXPECT_EQ(spectra.level(3, band), SPECTRUM_FLOOR_DB);
    }
}

TEST(Picture, DrawsEachStepsSpectrumInItsCell) {
    const StepSpectra spectra = fixture_spectra();
    const SweepGrid grid = sweep_grid(sweep_default_description());
    const AtlasPicture picture = draw_atlas(spectra, sweep_default_description());
    ASSERT_EQ(picture.width, grid.width);
    ASSERT_EQ(picture.height, grid.height);
    for (int step = 0; step < spectra.steps; ++step) {
        const Rect cell = grid_cell_rect(grid, uint64_t(step));
        for (int band = 0; band < SPECTRUM_BANDS; ++band) {
            for (int y = cell.y; y < cell.y + cell.height; ++y) {
                // Each band is one pixel column of its cell, the same colour all the way down.
                ASSERT_EQ(picture.at(cell.x + band, y), level_colour(spectra.level(step, band)))
                    << "step " << step << ", band " << band;
            }
        }
    }
    // Pins one known pixel: band 1 of step 0 was made at -12 dB.
    EXPECT_EQ(picture.at(grid_cell_rect(grid, 0).x + 1, grid_cell_rect(grid, 0).y), level_colour(-12.0f));
    // Cell 4 is the first step with no spectrum, so it keeps the background colour.
    const Rect unanalysed = grid_cell_rect(grid, FIXTURE.size());
    EXPECT_EQ(picture.at(unanalysed.x, unanalysed.y), BACKGROUND_COLOUR);
}

// The labels and the legend keep off the cells.
TEST(Picture, LabelsLeaveEveryCellAlone) {
    StepSpectra spectra;
    spectra.steps = SWEEP_STEPS;
    // A uniform -50 dB makes any label or legend pixel inside a cell show up as a different
    // colour.
    spectra.level_db.assign(size_t(SWEEP_STEPS) * SPECTRUM_BANDS, -50.0f);
    const SweepGrid grid = sweep_grid(sweep_default_description());
    const AtlasPicture picture = draw_atlas(spectra, sweep_default_description());
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        const Rect cell = grid_cell_rect(grid, uint64_t(j));
        for (int y = cell.y; y < cell.y + cell.height; ++y) {
            for (int x = cell.x; x < cell.x + cell.width; ++x) {
                ASSERT_EQ(picture.at(x, y), level_colour(-50.0f)) << "step " << j;
            }
        }
    }
}

// The PNG file reads back as the same palette picture.
TEST(Picture, PngHoldsThePicture) {
    const AtlasPicture picture = draw_atlas(fixture_spectra(), sweep_default_description());
    const std::vector<uint8_t> png = encode_png(picture);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0);
    EXPECT_EQ(int(image.width), picture.width);
    EXPECT_EQ(int(image.height), picture.height);
    EXPECT_EQ(image.colormap_entries, 256u);
    // Reading with a colormap format yields one palette index per pixel, which compares directly
    // with picture.pixels.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    std::vector<uint8_t> palette(PNG_IMAGE_COLORMAP_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, palette.data()), 0);
    EXPECT_EQ(pixels, picture.pixels);
}

TEST(Picture, ColoursRiseWithTheLevelAndStayOnTheScale) {
    // Levels at or below the scale's bottom map to colour 0, and levels at or above its top, such
    // as 0 dB, map to the last colour.
    EXPECT_EQ(level_colour(SPECTRUM_FLOOR_DB), 0);
    EXPECT_EQ(level_colour(SCALE_BOTTOM_DB), 0);
    EXPECT_EQ(level_colour(SCALE_TOP_DB), SCALE_COLOURS - 1);
    EXPECT_EQ(level_colour(0.0f), SCALE_COLOURS - 1);
    // Between the bottom and the top, each 1 dB rise must give a strictly higher colour index.
    for (float db = SCALE_BOTTOM_DB; db < SCALE_TOP_DB; db += 1.0f) {
        EXPECT_LT(level_colour(db), level_colour(db + 1.0f)) << db;
    }
}

// Every cell lies inside the picture, clear of every other cell.
TEST(Layout, CellsTileThePanelsWithoutOverlap) {
    const SweepGrid grid = sweep_grid(sweep_default_description());
    std::vector<int> owner(size_t(grid.width) * size_t(grid.height), -1);
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        const Rect cell = grid_cell_rect(grid, uint64_t(j));
        // A cell is one column per band, so its width must equal SPECTRUM_BANDS.
        ASSERT_EQ(cell.width, SPECTRUM_BANDS);
        ASSERT_GE(cell.x, 0);
        ASSERT_GE(cell.y, 0);
        ASSERT_LE(cell.x + cell.width, grid.width);
        ASSERT_LE(cell.y + cell.height, grid.height);
        for (int y = cell.y; y < cell.y + cell.height; ++y) {
            for (int x = cell.x; x < cell.x + cell.width; ++x) {
                // Each pixel records the step that claimed it, so a second claim reports both
                // steps.
                int& pixel = owner[size_t(y) * size_t(grid.width) + size_t(x)];
                ASSERT_EQ(pixel, -1) << "steps " << pixel << " and " << j;
                pixel = j;
            }
        }
    }
}

}  // namespace
