// Operator outputs, written once for both render paths: the model computes
// amplitudes from the antilog table, the fast path from one amplitude table.
#ifndef YM2413_OPERATOR_H
#define YM2413_OPERATOR_H

#include <cstdint>

#include "ym2413.h"

using AmplitudeFn = int16_t (*)(uint16_t entry, const FmSlot* slot, uint8_t tremolo);

template <AmplitudeFn Amplitude>
inline int16_t modulator_output_using(Ym2413Chip* chip, uint32_t channel) {
    FmSlot* s = &chip->slots[2 * channel];
    const FmPatch* p = s->patch;
    int32_t f = 0;
    if (p->feedback != 0) f = static_cast<int16_t>((s->fb_history[0] + s->fb_history[1]) >> (9 - p->feedback));
    const uint8_t t = p->tremolo ? chip->trem_level : 0;
    s->fb_history[1] = s->fb_history[0];
    const uint16_t e = s->wave[(s->phase_out + static_cast<uint32_t>(f)) & 1023];
    const int16_t y = Amplitude(e, s, t);
    s->fb_history[0] = y;
    return y;
}

template <AmplitudeFn Amplitude>
inline int16_t carrier_output_using(Ym2413Chip* chip, uint32_t channel, int16_t modulator) {
    FmSlot* s = &chip->slots[2 * channel + 1];
    const uint8_t t = s->patch->tremolo ? chip->trem_level : 0;
    s->fb_history[1] = s->fb_history[0];
    const int32_t m = 2 * (modulator >> 1);
    const uint16_t e = s->wave[(s->phase_out + static_cast<uint32_t>(m)) & 1023];
    const int16_t y = Amplitude(e, s, t);
    s->fb_history[0] = y;
    return y;
}

template <AmplitudeFn Amplitude>
inline int16_t channel_output_using(Ym2413Chip* chip, uint32_t channel) {
    return carrier_output_using<Amplitude>(chip, channel, modulator_output_using<Amplitude>(chip, channel));
}

// The rhythm voices read fixed wave entries chosen by the noise bits, looked
// up rather than branched on, since the bits are random.
inline uint32_t hihat_wave_index(const Ym2413Chip* chip) {
    static constexpr uint16_t index[2][2] = {{208, 52}, {564, 720}};  // [short noise][noise]
    return index[chip->short_noise_bit & 1][chip->noise_lfsr & 1];
}

inline uint32_t snare_wave_index(const Ym2413Chip* chip) {
    static constexpr uint16_t index[2][2] = {{256, 0}, {512, 768}};  // [phase bit 8][noise]
    return index[(chip->slots[15].phase_out >> 8) & 1][chip->noise_lfsr & 1];
}

inline uint32_t cymbal_wave_index(const Ym2413Chip* chip) {
    static constexpr uint16_t index[2] = {256, 768};
    return index[chip->short_noise_bit & 1];
}

template <AmplitudeFn Amplitude>
inline int16_t rhythm_output_using(const Ym2413Chip* chip, uint32_t slot, uint32_t index) {
    const FmSlot* s = &chip->slots[slot];
    return Amplitude(s->wave[index], s, 0);
}

#endif
