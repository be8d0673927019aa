/*
 * Scales a chip sample by OUTPUT_GAIN in 32 bits, then clamps it to the int16 range.
 */
#include "output_format.h"

int16_t output_scale_sample(int16_t chip_sample) {
    const int32_t scaled = int32_t(chip_sample) * OUTPUT_GAIN;
    if (scaled > 32767) {
        return 32767;
    }
    if (scaled < -32768) {
        return -32768;
    }
    return static_cast<int16_t>(scaled);
}
