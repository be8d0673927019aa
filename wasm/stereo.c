/* Stereo in blocks for the JavaScript class: count calls of
 * chip_render_stereo, the left and right samples into two arrays. */
#include "ym2413.h"

void ym2413_render_stereo_block(Ym2413Chip* chip, int16_t* left, int16_t* right, size_t count) {
    int32_t pair[2] = {0, 0};
    size_t i;
    for (i = 0; i < count; ++i) {
        chip_render_stereo(chip, pair);
        left[i] = (int16_t)pair[0];
        right[i] = (int16_t)pair[1];
    }
}
