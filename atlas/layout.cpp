#include "layout.h"

#include <algorithm>

Rect cell_rect(int j) {
    const StepSettings s = step_settings(j);
    const Rect panel = panel_rect(s.feedback, s.half_wave);
    return {panel.x + s.multiple * CELL_PITCH_X, panel.y + s.total_level * CELL_HEIGHT, CELL_WIDTH,
            CELL_HEIGHT};
}

namespace {

constexpr int GRID_PANEL_AREA_HEIGHT = 128;
constexpr int GRID_MAX_CELL_HEIGHT = 16;
// Room for the title and the legend however few the columns.
constexpr int GRID_MIN_WIDTH = 720;

}  // namespace

SweepGrid sweep_grid(const SweepDescription& d) {
    SweepGrid grid{};
    for (int f = 0; f < GRID_MAX_FIELDS; ++f) {
        grid.counts[f] = f < int(d.axes.size()) ? int(d.axes[size_t(f)].values.size()) : 1;
    }
    grid.cell_height = std::clamp(GRID_PANEL_AREA_HEIGHT / grid.counts[1], CELL_HEIGHT, GRID_MAX_CELL_HEIGHT);
    grid.panel_width = grid.counts[0] * CELL_PITCH_X - (CELL_PITCH_X - CELL_WIDTH);
    grid.panel_height = grid.counts[1] * grid.cell_height;
    grid.width = std::max(GRID_MIN_WIDTH, GRID_LEFT + grid.counts[3] * (grid.panel_width + GRID_GAP_X) - GRID_GAP_X + 16);
    grid.height = PANELS_TOP + grid.counts[2] * (grid.panel_height + PANEL_PITCH_Y - PANEL_HEIGHT) + LEGEND_HEIGHT;
    return grid;
}

Rect grid_panel_rect(const SweepGrid& grid, int panel) {
    const int row = panel % grid.counts[2];
    const int column = panel / grid.counts[2];
    return {GRID_LEFT + column * (grid.panel_width + GRID_GAP_X),
            PANELS_TOP + row * (grid.panel_height + PANEL_PITCH_Y - PANEL_HEIGHT), grid.panel_width,
            grid.panel_height};
}

Rect grid_cell_rect(const SweepGrid& grid, uint64_t j) {
    const uint64_t per_panel = uint64_t(grid.counts[0]) * uint64_t(grid.counts[1]);
    const Rect panel = grid_panel_rect(grid, int(j / per_panel));
    const int column = int(j % uint64_t(grid.counts[0]));
    const int row = int(j / uint64_t(grid.counts[0]) % uint64_t(grid.counts[1]));
    return {panel.x + column * CELL_PITCH_X, panel.y + row * grid.cell_height, CELL_WIDTH, grid.cell_height};
}
