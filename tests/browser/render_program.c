/* The native side of the lab's exactness test: renders a register program
 * (lines "frame address data", frames rising) on chip_create(3579545, RATE),
 * each write made before its frame, and writes FRAMES samples as 16-bit
 * little-endian to OUT.
 * Usage: render_program PROGRAM RATE FRAMES OUT */
#include <stdio.h>
#include <stdlib.h>

#include "ym2413.h"

static int put(FILE* out, const int16_t* block, size_t count) {
    size_t i;
    for (i = 0; i < count; ++i) {
        if (fputc(block[i] & 255, out) == EOF || fputc((block[i] >> 8) & 255, out) == EOF) return 0;
    }
    return 1;
}

/* Renders up to frame `to`; `done` is where the rendering stands. */
static int render_to(Ym2413Chip* chip, FILE* out, unsigned long* done, unsigned long to) {
    static int16_t block[1024];
    while (*done < to) {
        const size_t count = to - *done < 1024 ? (size_t)(to - *done) : 1024;
        chip_render_mono_block(chip, block, count);
        if (!put(out, block, count)) return 0;
        *done += count;
    }
    return 1;
}

int main(int argc, char** argv) {
    FILE* program;
    FILE* out;
    Ym2413Chip* chip;
    unsigned long frame, address, data, frames, done = 0;
    if (argc != 5 || (program = fopen(argv[1], "r")) == NULL || (out = fopen(argv[4], "wb")) == NULL) {
        return 2;
    }
    chip = chip_create(3579545, (uint32_t)strtoul(argv[2], NULL, 10));
    frames = strtoul(argv[3], NULL, 10);
    while (fscanf(program, "%lu %lu %lu", &frame, &address, &data) == 3) {
        if (!render_to(chip, out, &done, frame < frames ? frame : frames)) return 1;
        chip_write_register(chip, (uint8_t)address, (uint8_t)data);
    }
    if (!render_to(chip, out, &done, frames)) return 1;
    chip_destroy(chip);
    return fclose(program) == 0 && fclose(out) == 0 ? 0 : 1;
}
