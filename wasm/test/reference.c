/* The native side of the module's tests: plays a busy program through the
 * native library and writes it as commands, one a line, to PROGRAM, and the
 * samples it rendered (16-bit little-endian; stereo as left, right pairs) to
 * SAMPLES. The module's test replays PROGRAM and must render SAMPLES.
 * Commands starting with "raw" call the C interface with arguments the
 * JavaScript class refuses: null patches, non-finite gains, indexes out of
 * range. "mute" and "flip" give the mask and the previous mask; "unpack",
 * "pack" and "builtin" a conversion's argument and result.
 * Usage: reference PROGRAM SAMPLES */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ym2413.h"

static FILE* program;
static FILE* samples;
static Ym2413Chip* chip;
static uint32_t seed = 2413;

static uint32_t next(uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
}

static void put_sample(int32_t sample) {
    fputc(sample & 255, samples);
    fputc((sample >> 8) & 255, samples);
}

static void put_hex(const uint8_t* bytes, size_t count) {
    size_t i;
    fputc(' ', program);
    for (i = 0; i < count; ++i) fprintf(program, "%02x", bytes[i]);
}

static void put_patches(const FmPatch p[2]) {
    int side;
    for (side = 0; side < 2; ++side) {
        fprintf(program, " %u %u %u %u %u %u %u %u %u %u %u %u %u", p[side].total_level, p[side].feedback,
                p[side].sustained, p[side].multiple, p[side].attack, p[side].decay, p[side].sustain_level,
                p[side].release, p[side].key_scale_rate, p[side].key_scale_level, p[side].tremolo,
                p[side].vibrato, p[side].half_wave);
    }
}

static void put_float(float value) {
    if (isnan(value)) {
        fprintf(program, " NaN");
    } else if (isinf(value)) {
        fprintf(program, value > 0 ? " Infinity" : " -Infinity");
    } else {
        fprintf(program, " %.9g", value);
    }
}

static void create(uint32_t clock, uint32_t rate) {
    chip = chip_create(clock, rate);
    fprintf(program, "create %u %u\n", clock, rate);
}

static void destroy(void) {
    chip_destroy(chip);
    fprintf(program, "destroy\n");
}

static void write_register(uint32_t address, uint32_t data) {
    chip_write_register(chip, address, (uint8_t)data);
    fprintf(program, "write %u %u\n", address, data & 255);
}

static void write_io(uint32_t port, uint32_t data) {
    chip_write_io(chip, port, (uint8_t)data);
    fprintf(program, "io %u %u\n", port, data & 255);
}

static void mono(size_t count) {
    static int16_t block[4096];
    size_t i;
    chip_render_mono_block(chip, block, count);
    for (i = 0; i < count; ++i) put_sample(block[i]);
    fprintf(program, "mono %u\n", (unsigned)count);
}

static void stereo(size_t count) {
    int32_t pair[2];
    size_t i;
    for (i = 0; i < count; ++i) {
        chip_render_stereo(chip, pair);
        put_sample(pair[0]);
        put_sample(pair[1]);
    }
    fprintf(program, "stereo %u\n", (unsigned)count);
}

static void gains(const char* command, uint32_t track, float left, float right) {
    const float pair[2] = {left, right};
    chip_set_channel_gains(chip, track, pair);
    fprintf(program, "%s %u", command, track);
    put_float(left);
    put_float(right);
    fputc('\n', program);
}

static void set_patch(const char* command, uint32_t index, const uint8_t voice[8]) {
    FmPatch pair[2];
    patch_unpack(voice, pair);
    chip_set_patch(chip, index, &pair[index & 1]);
    fprintf(program, "%s %u", command, index);
    put_hex(voice, 8);
    fputc('\n', program);
}

/* Nine melody channels on random voices, keyed now and then. */
static void melody(uint32_t channels, uint32_t beats, int in_stereo) {
    uint32_t beat, n;
    for (beat = 0; beat < beats; ++beat) {
        for (n = 0; n < channels; ++n) {
            const uint32_t fnum = 120 + next(390);
            write_register(0x20 + n, 0);
            write_register(0x30 + n, (1 + next(15)) << 4 | next(16));
            if (next(2)) {
                write_io(0, 0x10 + n);
                write_io(1, fnum);
            } else {
                write_register(0x10 + n, fnum);
            }
            write_register(0x20 + n, 0x10 | next(2) << 5 | next(8) << 1 | fnum >> 8);
        }
        if (channels == 6) write_register(0x0E, 0x20 | next(32));
        if (in_stereo) {
            stereo(1 + next(1500));
        } else {
            mono(1 + next(4096));
        }
    }
}

int main(int argc, char** argv) {
    static const uint8_t user[8] = {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x7F, 0x00, 0x17};
    uint8_t dump[19 * 8];
    uint8_t voice[8];
    FmPatch pair[2];
    uint32_t i, v;
    if (argc != 3 || (program = fopen(argv[1], "w")) == NULL || (samples = fopen(argv[2], "wb")) == NULL) {
        return 2;
    }

    /* Melody at a converted rate, mono, the user voice rewritten. */
    create(3579545, 44100);
    for (i = 0; i < 8; ++i) write_register(i, user[i]);
    melody(9, 24, 0);
    /* Rhythm mode in stereo at another rate, with pans, gains and mutes. */
    chip_set_output_rate(chip, 48000);
    fprintf(program, "rate 48000\n");
    write_register(0x16, 0x20);
    write_register(0x17, 0x50);
    write_register(0x18, 0xC0);
    write_register(0x26, 0x05);
    write_register(0x27, 0x05);
    write_register(0x28, 0x01);
    write_register(0x36, 0x01);
    write_register(0x37, 0x21);
    write_register(0x38, 0x12);
    for (i = 0; i < 14; ++i) {
        chip_set_channel_pan(chip, i, (uint8_t)next(4));
        fprintf(program, "pan %u %u\n", i, chip_channel_pan(chip, i));
        gains("gains", i, (float)next(300) / 100.0f, (float)next(300) / 97.0f);
    }
    melody(6, 12, 1);
    fprintf(program, "mute %u %u\n", 0x0A05u, chip_set_mute_mask(chip, 0x0A05));
    melody(6, 6, 1);
    fprintf(program, "flip %u %u\n", 0x3FFFu, chip_flip_mute_mask(chip, 0x3FFF));
    melody(6, 6, 1);
    /* Tone sets, a patch dump and single patches at the chip's own rate. */
    chip_set_output_rate(chip, 0);
    fprintf(program, "rate 0\n");
    chip_load_tone_set(chip, 2);
    chip_refresh_all(chip);
    fprintf(program, "toneset 2\nrefresh\n");
    melody(6, 6, 0);
    for (i = 0; i < sizeof dump; ++i) dump[i] = (uint8_t)next(256);
    chip_load_patch_dump(chip, dump);
    fprintf(program, "dump");
    put_hex(dump, sizeof dump);
    fprintf(program, "\n");
    chip_refresh_all(chip);
    fprintf(program, "refresh\n");
    melody(6, 6, 0);
    for (i = 0; i < 6; ++i) {
        for (v = 0; v < 8; ++v) voice[v] = (uint8_t)next(256);
        set_patch("patch", next(38), voice);
    }
    chip_refresh_all(chip);
    fprintf(program, "refresh\n");
    melody(9, 6, 0);
    chip_set_variant(chip, 1);
    fprintf(program, "variant 1\n");
    melody(6, 4, 0);
    chip_reset(chip);
    fprintf(program, "reset\n");
    melody(9, 4, 1);
    /* What the class refuses, through the C interface as it is. */
    chip_set_patch(chip, 3, NULL);
    fprintf(program, "rawnullpatch 3\n");
    set_patch("rawpatch", 38, user);
    set_patch("rawpatch", 1000, user);
    gains("rawgains", 0, NAN, INFINITY);
    gains("rawgains", 17, -INFINITY, 1e30f);
    melody(9, 4, 1);
    destroy();
    create(3579545, 0);
    melody(9, 4, 0);
    destroy();

    /* The conversions. */
    for (i = 0; i < 3; ++i) {
        for (v = 0; v < 19; ++v) {
            patch_unpack_builtin((uint8_t)i, (uint8_t)v, pair);
            fprintf(program, "builtin %u %u", i, v);
            put_patches(pair);
            fputc('\n', program);
        }
    }
    for (i = 0; i < 8; ++i) {
        for (v = 0; v < 8; ++v) voice[v] = (uint8_t)next(256);
        patch_unpack(voice, pair);
        fprintf(program, "unpack");
        put_hex(voice, 8);
        put_patches(pair);
        fputc('\n', program);
        patch_pack(pair, voice);
        fprintf(program, "pack");
        put_patches(pair);
        put_hex(voice, 8);
        fputc('\n', program);
    }
    return fclose(program) == 0 && fclose(samples) == 0 ? 0 : 1;
}
