/*
 * Computes the picture's geometry from the sweep's field sizes. sweep_grid fixes the cell, panel
 * and picture sizes, and the two rect functions place a panel by number and a step by index on
 * that grid. A step index splits with the first field fastest, then the second, and the rest
 * choose the panel.
 */
#include "layout.h"

#include <algorithm>

namespace {

constexpr int GRID_PANEL_AREA_HEIGHT = 128;
constexpr int GRID_MAX_CELL_HEIGHT = 16;
// Room for the title and the legend however few the columns.
constexpr int GRID_MIN_WIDTH = 720;

// Margins and gaps: today's picture is packed closer, with its labels in
// a narrower margin.
struct GridMargins {
    int left;
    int gap_x;
    int right;
};
constexpr GridMargins TODAY_MARGINS = {44, 28, 12};
constexpr GridMargins DESCRIBED_MARGINS = {76, 48, 16};

}  // namespace

SweepGrid sweep_grid(const SweepDescription& d) {
    const GridMargins margins = d.described ? DESCRIBED_MARGINS : TODAY_MARGINS;
    SweepGrid grid{};
    for (int f = 0; f < GRID_MAX_FIELDS; ++f) {
        // Fields past the sweep's own count as one value each, so the arithmetic below serves one
        // to four fields.
        grid.counts[f] = f < int(d.axes.size()) ? int(d.axes[size_t(f)].values.size()) : 1;
    }
    grid.left = margins.left;
    grid.gap_x = margins.gap_x;
    // Example: 64 rows give 128 / 64 = 2; 20 rows give 6; 4 rows give 32, which is held to 16.
    grid.cell_height = std::clamp(GRID_PANEL_AREA_HEIGHT / grid.counts[1], CELL_HEIGHT, GRID_MAX_CELL_HEIGHT);
    // No gap follows the last cell: 8 columns give 8 x 50 - 2 = 398 pixels.
    grid.panel_width = grid.counts[0] * CELL_PITCH_X - (CELL_PITCH_X - CELL_WIDTH);
    grid.panel_height = grid.counts[1] * grid.cell_height;
    grid.width = std::max(GRID_MIN_WIDTH,
                          grid.left + grid.counts[3] * (grid.panel_width + grid.gap_x) - grid.gap_x + margins.right);
    grid.height = PANELS_TOP + grid.counts[2] * (grid.panel_height + PANEL_GAP_Y) + LEGEND_HEIGHT;
    return grid;
}

Rect grid_panel_rect(const SweepGrid& grid, int panel) {
    // Panels are numbered down each column first.
    const int row = panel % grid.counts[2];
    const int column = panel / grid.counts[2];
    return {grid.left + column * (grid.panel_width + grid.gap_x), PANELS_TOP + row * (grid.panel_height + PANEL_GAP_Y),
            grid.panel_width, grid.panel_height};
}

Rect grid_cell_rect(const SweepGrid& grid, uint64_t j) {
    const uint64_t per_panel = uint64_t(grid.counts[0]) * uint64_t(grid.counts[1]);
    const Rect panel = grid_panel_rect(grid, int(j / per_panel));
    const int column = int(j % uint64_t(grid.counts[0]));
    // Example with 8 columns and 64 rows: step 1000 is in panel 1, column 0, row 125 % 64 = 61.
    const int row = int(j / uint64_t(grid.counts[0]) % uint64_t(grid.counts[1]));
    return {panel.x + column * CELL_PITCH_X, panel.y + row * grid.cell_height, CELL_WIDTH, grid.cell_height};
}
