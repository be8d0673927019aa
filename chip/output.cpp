/*
 * Runs one step of the reference model and mixes its tracks. chip_step advances the LFO, the short
 * noise bit and every slot, then computes each unmuted track into track_out, putting 14, 2 and 2
 * noise clocks between the channel groups. mix_mono or mix_stereo then sums track_out into
 * mix_out, or passes the sum to the rate converter when one is attached. A muted track keeps its
 * last value and still counts in the sum. The mute setters mark the fast path's schedule stale,
 * because the schedule's live tracks depend on the mask.
 */
#include <cmath>

#include "internal.h"
#include "tables.h"

// Bits 0-7 index the antilog table in reverse and 1024 is added as the leading bit. Bits 8-14 are
// a right shift, and any shift of 11 or more gives 0. Bit 15 is the sign. The result is doubled,
// so it is always even.
int16_t log_to_amplitude(uint16_t x) {
    const uint32_t m = antilog_table[255 - (x & 255)] + 1024u;
    const uint32_t shift = (x >> 8) & 127u;
    int32_t r = shift >= 11 ? 0 : static_cast<int32_t>(m >> shift);
    if (x & 0x8000) r = ~r;  // -r - 1: a silent negative half-wave still gives -2
    return static_cast<int16_t>(2 * r);
}

// Past level 123 a slot outputs 0, whatever its wave entry.
bool slot_is_silent(const FmSlot* slot) { return slot->env_level > 123; }

// The attenuation added to a wave entry (x 16), capped at 127.
uint32_t slot_attenuation(const FmSlot* slot, uint32_t tremolo) {
    const uint32_t a = slot->level_offset + slot->env_level + tremolo;
    return a > 127 ? 127 : a;
}

// A silent slot is checked first, so its output is 0 with either sign. Each unit of attenuation
// adds 16 to the entry, so 16 units (256) add one to the shift and halve the amplitude.
int16_t slot_amplitude(uint16_t entry, const FmSlot* slot, uint8_t tremolo) {
    if (slot_is_silent(slot)) return 0;
    return log_to_amplitude(static_cast<uint16_t>(entry + 16 * slot_attenuation(slot, tremolo)));
}

// The right shift of the sum of the last two outputs, or 0: no feedback.
uint32_t feedback_shift(const FmPatch* patch) { return patch->feedback ? 9 - patch->feedback : 0; }

// The carrier reads the modulator's output with its lowest bit cleared.
uint32_t carrier_modulation(int16_t modulator) { return static_cast<uint32_t>(modulator) & ~1u; }

// Tracks 9-13 (BD, HH, SD, TOM, CYM) map to mask bits 13, 9, 12, 11 and 10. A nonzero result means
// muted.
bool track_muted(const Ym2413Chip* chip, uint32_t track) {
    // Mute bit of each track (the rhythm voices count in key-bit order).
    static constexpr uint32_t mute_bit[14] = {1u << 0, 1u << 1, 1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,
                                              1u << 7, 1u << 8, 1u << 13, 1u << 9, 1u << 12, 1u << 11, 1u << 10};
    return chip->mute_mask & mute_bit[track];
}

// Feedback example: feedback 7 gives a shift of 2, and outputs 400 and 300 move the phase by 700
// >> 2 = 175. A negative f wraps when cast to unsigned, and the 1023 mask turns it into a backward
// step. The history shifts before the new output is stored in entry 0.
int16_t modulator_output(Ym2413Chip* chip, uint32_t channel) {
    FmSlot* s = &chip->slots[2 * channel];
    const FmPatch* p = s->patch;
    int32_t f = 0;
    const uint32_t shift = feedback_shift(p);
    if (shift != 0) f = static_cast<int16_t>((s->fb_history[0] + s->fb_history[1]) >> shift);
    const uint8_t t = p->tremolo ? chip->trem_level : 0;
    s->fb_history[1] = s->fb_history[0];
    const uint16_t e = s->wave[(s->phase_out + static_cast<uint32_t>(f)) & 1023];
    const int16_t y = slot_amplitude(e, s, t);
    s->fb_history[0] = y;
    return y;
}

// The carrier has no feedback but still keeps both history entries, because solo.cpp's
// slot_resting reads them to decide that a slot is at rest.
int16_t carrier_output(Ym2413Chip* chip, uint32_t channel, int16_t modulator) {
    FmSlot* s = &chip->slots[2 * channel + 1];
    const uint8_t t = s->patch->tremolo ? chip->trem_level : 0;
    s->fb_history[1] = s->fb_history[0];
    const uint16_t e = s->wave[(s->phase_out + carrier_modulation(modulator)) & 1023];
    const int16_t y = slot_amplitude(e, s, t);
    s->fb_history[0] = y;
    return y;
}

// The rhythm voices read fixed wave entries chosen by the noise bits, looked
// up rather than branched on, since the bits are random.
uint32_t hihat_wave_index(const Ym2413Chip* chip) {
    static constexpr uint16_t index[2][2] = {{208, 52}, {564, 720}};  // [short noise][noise]
    return index[chip->short_noise_bit & 1][chip->noise_lfsr & 1];
}

uint32_t snare_wave_index(const Ym2413Chip* chip) {
    static constexpr uint16_t index[2][2] = {{256, 0}, {512, 768}};  // [phase bit 8][noise]
    return index[(chip->slots[15].phase_out >> 8) & 1][chip->noise_lfsr & 1];
}

uint32_t cymbal_wave_index(const Ym2413Chip* chip) {
    static constexpr uint16_t index[2] = {256, 768};
    return index[chip->short_noise_bit & 1];
}

// A rhythm voice: one slot on its own, no tremolo, feedback or modulation.
static int16_t rhythm_output(const Ym2413Chip* chip, uint32_t slot, uint32_t index) {
    const FmSlot* s = &chip->slots[slot];
    return slot_amplitude(s->wave[index], s, 0);
}

// HH, SD and CYM read noise-chosen entries, so they must run after noise_clock and
// derive_short_noise in chip_step.
int16_t hihat_output(Ym2413Chip* chip) { return rhythm_output(chip, 14, hihat_wave_index(chip)); }

int16_t snare_output(Ym2413Chip* chip) { return rhythm_output(chip, 15, snare_wave_index(chip)); }

// TOM reads its own phase directly, with no noise.
int16_t tom_output(Ym2413Chip* chip) { return rhythm_output(chip, 16, chip->slots[16].phase_out); }

int16_t cymbal_output(Ym2413Chip* chip) { return rhythm_output(chip, 17, cymbal_wave_index(chip)); }

// Negates, then halves with an arithmetic shift. Example: 100 gives -50, and -101 gives 101 >> 1 =
// 50.
int16_t melody_track_value(int16_t carrier) { return static_cast<int16_t>(-static_cast<int32_t>(carrier) >> 1); }

static int16_t channel_output(Ym2413Chip* chip, uint32_t channel) {
    return carrier_output(chip, channel, modulator_output(chip, channel));
}

void chip_step(Ym2413Chip* chip) {
    lfo_advance(chip);
    derive_short_noise(chip);
    advance_all_slots(chip);
    for (uint32_t n = 0; n < 6; ++n) {
        if (!track_muted(chip, n)) chip->track_out[n] = melody_track_value(channel_output(chip, n));
    }
    // In rhythm mode channel 6 is BD on track 9, and its carrier output is stored without the
    // negation and halving used for melody tracks.
    const bool rhythm = chip->rhythm_on;
    if (rhythm) {
        if (!track_muted(chip, 9)) chip->track_out[9] = channel_output(chip, 6);
    } else if (!track_muted(chip, 6)) {
        chip->track_out[6] = melody_track_value(channel_output(chip, 6));
    }
    // The three calls add up to 18 noise clocks per step. The hi-hat and snare read the LFSR after
    // the first 14 clocks, TOM and cymbal after 16.
    noise_clock(chip, 14);
    if (rhythm) {
        if (!track_muted(chip, 10)) chip->track_out[10] = hihat_output(chip);
        if (!track_muted(chip, 11)) chip->track_out[11] = snare_output(chip);
    } else if (!track_muted(chip, 7)) {
        chip->track_out[7] = melody_track_value(channel_output(chip, 7));
    }
    noise_clock(chip, 2);
    if (rhythm) {
        if (!track_muted(chip, 12)) chip->track_out[12] = tom_output(chip);
        if (!track_muted(chip, 13)) chip->track_out[13] = cymbal_output(chip);
    } else if (!track_muted(chip, 8)) {
        chip->track_out[8] = melody_track_value(channel_output(chip, 8));
    }
    noise_clock(chip, 2);
}

void mix_mono(Ym2413Chip* chip) {
    // Each track is added as unsigned so that the wrap is defined behaviour. With a converter
    // attached, the sum goes only to the converter and mix_out[0] is left unchanged.
    uint16_t sum = 0;  // wraps in 16 bits
    for (int16_t track : chip->track_out) sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(track));
    if (chip->resampler != nullptr) {
        rate_converter_push(chip->resampler, 0, static_cast<int16_t>(sum));
    } else {
        chip->mix_out[0] = static_cast<int16_t>(sum);
    }
}

// The product truncated toward zero, cut to its low 16 bits (also when a
// huge gain takes it beyond 32 bits).
static uint16_t gained(int16_t track, float gain) {
    double product = static_cast<double>(track) * static_cast<double>(gain);
    // Converting a double outside the int32 range to int32 is undefined, so large products are
    // first reduced modulo 65536. fmod keeps the sign, and a magnitude under 65536 always fits.
    if (!(std::fabs(product) < 2147483648.0)) product = std::fmod(std::trunc(product), 65536.0);
    return static_cast<uint16_t>(static_cast<int32_t>(product));
}

void mix_stereo(Ym2413Chip* chip) {
    uint16_t left = 0;
    uint16_t right = 0;
    for (int i = 0; i < 14; ++i) {
        const int16_t track = chip->track_out[i];
        // Pan bit 1 sends the track left, bit 0 sends it right. Unlike the mono mix, mix_out is
        // written even when a converter is attached.
        if (chip->pan_bits[i] & 2) left = static_cast<uint16_t>(left + gained(track, chip->pan_gain[i][0]));
        if (chip->pan_bits[i] & 1) right = static_cast<uint16_t>(right + gained(track, chip->pan_gain[i][1]));
    }
    chip->mix_out[0] = static_cast<int16_t>(left);
    chip->mix_out[1] = static_cast<int16_t>(right);
    if (chip->resampler != nullptr) {
        rate_converter_push(chip->resampler, 0, chip->mix_out[0]);
        rate_converter_push(chip->resampler, 1, chip->mix_out[1]);
    }
}

void chip_set_channel_pan(Ym2413Chip* chip, uint32_t track, uint8_t bits) {
    // Masking with 15 keeps the index within the 16-entry arrays. mix_stereo reads only tracks
    // 0-13, so settings for 14 and 15 are stored but never heard.
    if (chip != nullptr) chip->pan_bits[track & 15] = bits;
}

void chip_set_channel_gains(Ym2413Chip* chip, uint32_t track, const float gains[2]) {
    if (chip == nullptr || gains == nullptr) return;
    for (int side = 0; side < 2; ++side) {
        // A gain that is not a finite number would make the product's conversion undefined.
        chip->pan_gain[track & 15][side] = std::isfinite(gains[side]) ? gains[side] : 0.0f;
    }
}

// Returns the previous mask, or 0 for a null chip.
uint32_t chip_set_mute_mask(Ym2413Chip* chip, uint32_t mask) {
    if (chip == nullptr) return 0;
    const uint32_t previous = chip->mute_mask;
    chip->mute_mask = mask;
    chip_schedule_mark_stale(chip);
    return previous;
}

uint32_t chip_flip_mute_mask(Ym2413Chip* chip, uint32_t bits) {
    if (chip == nullptr) return 0;
    const uint32_t previous = chip->mute_mask;
    // XOR flips each given bit, so two calls with the same bits restore the mask.
    chip->mute_mask ^= bits;
    chip_schedule_mark_stale(chip);
    return previous;
}
