// Where everything sits in the atlas picture. One panel per feedback and
// half-wave setting: FB 0-7 down the picture, WS 0 (full sine) left and
// WS 1 (half-wave) right. In a panel, one column of cells per multiple
// (ML 0-15, left to right) and one row per total level (TL 0 at the top,
// the strongest modulation, to 63). A cell is the step's spectrum: one
// pixel per band, low to high from left to right, so that a column of
// cells reads as a spectrogram over the modulator's level.
#ifndef VANTOR_ATLAS_LAYOUT_H
#define VANTOR_ATLAS_LAYOUT_H

#include "harmonics.h"
#include "step_lookup.h"

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

constexpr int CELL_WIDTH = SPECTRUM_BANDS;
constexpr int CELL_HEIGHT = 2;
constexpr int CELL_PITCH_X = CELL_WIDTH + 2;
constexpr int PANEL_WIDTH = ML_VALUES * CELL_PITCH_X - (CELL_PITCH_X - CELL_WIDTH);
constexpr int PANEL_HEIGHT = TL_VALUES * CELL_HEIGHT;
constexpr int PANEL_PITCH_X = PANEL_WIDTH + 28;
constexpr int PANEL_PITCH_Y = PANEL_HEIGHT + 24;  // room for the ML numbers above
constexpr int PANELS_LEFT = 44;                   // FB and TL labels
constexpr int PANELS_TOP = 62;                    // title, WS headings, ML numbers
constexpr int LEGEND_HEIGHT = 48;
constexpr int ATLAS_WIDTH = PANELS_LEFT + WS_VALUES * PANEL_PITCH_X - 16;
constexpr int ATLAS_HEIGHT = PANELS_TOP + FB_VALUES * PANEL_PITCH_Y + LEGEND_HEIGHT;

// The panel of a feedback and half-wave setting.
constexpr Rect panel_rect(int feedback, int half_wave) {
    return {PANELS_LEFT + half_wave * PANEL_PITCH_X, PANELS_TOP + feedback * PANEL_PITCH_Y,
            PANEL_WIDTH, PANEL_HEIGHT};
}

// The cell of step j.
Rect cell_rect(int j);

// The atlas of a described sweep of one to four fields, laid out the same
// way: the fastest field as the columns of cells, the next as their rows,
// the next two as the rows and columns of panels.
constexpr int GRID_MAX_FIELDS = 4;
constexpr int GRID_LEFT = 76;  // room for the row field's values
constexpr int GRID_GAP_X = 48;

struct SweepGrid {
    int counts[GRID_MAX_FIELDS];  // values of each field, fastest first; 1 past the sweep's fields
    int cell_height;              // taller where there are few rows
    int panel_width;
    int panel_height;
    int width;
    int height;
};

SweepGrid sweep_grid(const SweepDescription& d);
// Panel p holds the steps whose third and fourth fields' indices are
// i2 + n2 x i3 = p.
Rect grid_panel_rect(const SweepGrid& grid, int panel);
Rect grid_cell_rect(const SweepGrid& grid, uint64_t j);

#endif
