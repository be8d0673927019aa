#include "layout.h"

Rect cell_rect(int j) {
    const StepSettings s = step_settings(j);
    const Rect panel = panel_rect(s.feedback, s.half_wave);
    return {panel.x + s.multiple * CELL_PITCH_X, panel.y + s.total_level * CELL_HEIGHT, CELL_WIDTH,
            CELL_HEIGHT};
}
