/* A short program on the chip: a chord on built-in voices at 44.1 kHz, then
 * rhythm mode, mono and stereo; writes the samples, and a few values read
 * back from the chip, to standard output as 16-bit little-endian values. */
#include <stdio.h>

#include "ym2413.h"

static void put(int32_t sample) {
    putchar(sample & 255);
    putchar((sample >> 8) & 255);
}

int main(void) {
    static const uint8_t writes[][2] = {
        {0x30, 0x10}, {0x10, 0x15}, {0x20, 0x19},  /* channel 0: voice 1, 420 Hz */
        {0x31, 0x52}, {0x11, 0xB0}, {0x21, 0x1B},  /* channel 1: voice 5 */
        {0x32, 0xD4}, {0x12, 0x40}, {0x22, 0x1D},  /* channel 2: voice 13, with vibrato */
    };
    const float gains[2] = {0.5f, 1.5f};
    int16_t block[2000];
    int32_t pair[2];
    size_t i;
    Ym2413Chip* chip = chip_create(3579545, 44100);
    if (chip == NULL) return 1;
    for (i = 0; i < sizeof writes / sizeof writes[0]; ++i) chip_write_register(chip, writes[i][0], writes[i][1]);
    chip_render_mono_block(chip, block, 2000);
    for (i = 0; i < 2000; ++i) put(block[i]);
    chip_write_register(chip, 0x0E, 0x3F);  /* rhythm mode, every drum keyed */
    chip_set_channel_pan(chip, 1, 2);
    chip_set_channel_gains(chip, 10, gains);
    put((int32_t)chip_key_bits(chip));  /* read back through the accessors */
    put(chip_channel_pan(chip, 1));
    put(chip_read_register(chip, 0x0E));
    for (i = 0; i < 2000; ++i) {
        chip_render_stereo(chip, pair);
        put(pair[0]);
        put(pair[1]);
    }
    chip_destroy(chip);
    return 0;
}
