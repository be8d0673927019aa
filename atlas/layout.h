// Where everything sits in the atlas picture of a sweep of one to four
// fields. A cell is one step's spectrum: one pixel per band, low to high
// from left to right. The fastest field runs across the cells of a panel
// and the next down them, so that a column of cells reads as a spectrogram
// over that field; the third field's panels stand one under the other and
// the fourth's side by side. Today's sweep: ML across, TL 0 (the strongest
// modulation) to 63 down, one panel per FB (down) and WS (WS 0, full sine,
// left; WS 1, half-wave, right).
#ifndef VANTOR_ATLAS_LAYOUT_H
#define VANTOR_ATLAS_LAYOUT_H

#include "harmonics.h"
#include "sweep_description.h"

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

constexpr int CELL_WIDTH = SPECTRUM_BANDS;
constexpr int CELL_HEIGHT = 2;  // the least: taller where there are few rows
constexpr int CELL_PITCH_X = CELL_WIDTH + 2;
constexpr int PANEL_GAP_Y = 24;  // room for the column values above a panel
constexpr int PANELS_TOP = 62;   // title and headings
constexpr int LEGEND_HEIGHT = 48;
constexpr int GRID_MAX_FIELDS = 4;

struct SweepGrid {
    int counts[GRID_MAX_FIELDS];  // values of each field, fastest first; 1 past the sweep's fields
    int left;                     // room for the row field's labels
    int gap_x;                    // between panels side by side
    int cell_height;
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
