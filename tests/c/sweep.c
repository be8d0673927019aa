/* The sweep rendered through the library from C99: writes the whole sweep
 * file (44-byte header and samples) to the file named by its argument, so
 * that its SHA-256 can be held against the one the sweep's checksum holds. */
#include <stdio.h>
#include <stdlib.h>

#include "ym2413.h"

enum { STEPS = 16384, SAMPLES_PER_STEP = 828, RATE = 49716 };

static void put_le(unsigned char* at, uint32_t value, int bytes) {
    int i;
    for (i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

static int16_t scaled(int16_t sample) {
    const int32_t x = (int32_t)sample * 4;
    return (int16_t)(x > 32767 ? 32767 : x < -32768 ? -32768 : x);
}

int main(int argc, char** argv) {
    const uint32_t data_bytes = (uint32_t)STEPS * SAMPLES_PER_STEP * 2;
    unsigned char header[44] = "RIFF....WAVEfmt ....................data....";
    static int16_t samples[SAMPLES_PER_STEP];
    static unsigned char bytes[2 * SAMPLES_PER_STEP];
    Ym2413Chip* chip;
    FILE* out;
    int j, i;
    if (argc != 2 || (out = fopen(argv[1], "wb")) == NULL) return 2;
    put_le(header + 4, 36 + data_bytes, 4);
    put_le(header + 16, 16, 4);
    put_le(header + 20, 1, 2); /* PCM */
    put_le(header + 22, 1, 2); /* one channel */
    put_le(header + 24, RATE, 4);
    put_le(header + 28, 2 * RATE, 4);
    put_le(header + 32, 2, 2);
    put_le(header + 34, 16, 2);
    put_le(header + 40, data_bytes, 4);
    fwrite(header, 1, sizeof header, out);

    chip = chip_create(3579545, RATE);
    if (chip == NULL) return 1;
    chip_reset(chip);
    for (j = 0; j < STEPS; ++j) {
        const uint8_t program[11][2] = {
            {0x00, (uint8_t)(0x20 + (j & 15))}, {0x01, 0x21}, {0x02, (uint8_t)((j >> 4) & 63)},
            {0x03, (uint8_t)((j >> 10) & 31)}, {0x04, 0xF0}, {0x05, 0xF0}, {0x06, 0x00}, {0x07, 0x0F},
            {0x10, 0x15}, {0x20, 0x19}, {0x30, 0x00},
        };
        for (i = 0; i < 11; ++i) chip_write_register(chip, program[i][0], program[i][1]);
        chip_render_mono_block(chip, samples, SAMPLES_PER_STEP);
        for (i = 0; i < SAMPLES_PER_STEP; ++i) put_le(bytes + 2 * i, (uint16_t)scaled(samples[i]), 2);
        fwrite(bytes, 1, sizeof bytes, out);
    }
    chip_destroy(chip);
    return fclose(out) == 0 ? 0 : 1;
}
