/* Stereo in blocks for the JavaScript class: count calls of
 * chip_render_stereo, the left and right samples into two arrays. Null
 * pointers do nothing, as everywhere in the chip's interface: in the module
 * address 0 is writable memory, so a write through one would not trap. */
#include "ym2413.h"

void ym2413_render_stereo_block(Ym2413Chip* chip, int16_t* left, int16_t* right, size_t count) {
    if (chip == NULL || left == NULL || right == NULL) return;
    int32_t pair[2] = {0, 0};
    for (size_t i = 0; i < count; ++i) {
        chip_render_stereo(chip, pair);
        left[i] = (int16_t)pair[0];
        right[i] = (int16_t)pair[1];
    }
}
