/*
 * Renders a phrase on a newly made chip and wraps the samples in a WAV file. phrase_render sizes
 * the buffer from the end tick. For each write it renders up to that write's sample before making
 * the write, so every write lands between samples. The rest is rendered after the last write, and
 * every sample is then scaled as files store them.
 */
#include "phrase_wav.h"

#include "output_format.h"
#include "wav.h"
#include "ym2413.h"

#include <algorithm>

bool phrase_render(const Phrase& phrase, std::vector<int16_t>* samples, uint32_t sample_rate) {
    Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, sample_rate);
    if (chip == nullptr) {
        return false;
    }
    chip_load_tone_set(chip, phrase.tone_set);
    samples->assign(phrase_sample_of_tick(phrase.end_tick, sample_rate), 0);
    size_t done = 0;
    const auto render_to = [&](size_t sample) {
        // Clamping to the buffer means writes at or past end_tick render nothing more; they still
        // reach the chip.
        const size_t end = std::min(sample, samples->size());
        chip_render_mono_block(chip, samples->data() + done, end - done);
        done = end;
    };
    for (const PhraseWrite& write : phrase_writes(phrase)) {
        render_to(phrase_sample_of_tick(write.tick, sample_rate));
        chip_write_register(chip, write.address, write.data);
    }
    render_to(samples->size());
    chip_destroy(chip);
    for (int16_t& sample : *samples) {
        sample = output_scale_sample(sample);
    }
    return true;
}

bool phrase_wav(const Phrase& phrase, std::vector<uint8_t>* file, uint32_t sample_rate) {
    std::vector<int16_t> samples;
    if (!phrase_render(phrase, &samples, sample_rate)) {
        return false;
    }
    file->assign(WAV_HEADER_BYTES + 2 * samples.size(), 0);
    wav_header(file->data(), uint32_t(2 * samples.size()), 0, sample_rate);
    uint8_t* cursor = file->data() + WAV_HEADER_BYTES;
    for (const int16_t sample : samples) {
        // Each sample is stored little-endian, low byte first, as its two's-complement bits.
        cursor[0] = static_cast<uint8_t>(uint16_t(sample));
        cursor[1] = static_cast<uint8_t>(uint16_t(sample) >> 8);
        cursor += 2;
    }
    return true;
}
