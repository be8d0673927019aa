/*
 * Builds phrases of key events on the user voice and turns them into timed register writes.
 * phrase_default and phrase_of_notes both start from scale_phrase, which lays the notes end to end
 * on channel 0. phrase_writes emits the voice bytes at tick 0, then each event's writes through
 * phrase_event_writes in event order. phrase_sample_of_tick maps those ticks to output samples.
 */
#include "phrase.h"

#include "output_format.h"

#include <cstring>

namespace {

// MIDI numbers: C4 D4 E4 F4 G4 A4 B4 C5, and the chord C4 E4 G4.
constexpr int kDefaultScale[] = {60, 62, 64, 65, 67, 69, 71, 72};
constexpr int kDefaultChord[] = {60, 64, 67};

ChipNote note_of(int midi) {
    // If note_from_midi fails, the zeroed note (F-number 0, block 0) is returned.
    ChipNote note{};
    note_from_midi(midi, &note);
    return note;
}

PhraseEvent key_event(uint32_t tick, PhraseEventKind kind, int channel, ChipNote note) {
    // Value-initialized, so instrument and volume are 0: the user voice at full level.
    PhraseEvent event{};
    event.tick = tick;
    event.kind = kind;
    event.channel = static_cast<uint8_t>(channel);
    event.note = note;
    return event;
}

// The notes in turn on channel 0; the phrase then ends after them.
Phrase scale_phrase(const uint8_t voice[VOICE_BYTES], const std::vector<ChipNote>& notes) {
    // The zero-initialized phrase has tone set 0.
    Phrase phrase{};
    std::memcpy(phrase.voice, voice, VOICE_BYTES);
    uint32_t tick = 0;
    for (const ChipNote& note : notes) {
        phrase.events.push_back(key_event(tick, PhraseEventKind::KeyOn, 0, note));
        // Each note takes 9,922 + 1,103 = 11,025 ticks, a quarter second at 44,100 Hz, so the
        // eight-note default scale ends at tick 88,200.
        tick += PHRASE_NOTE_ON_TICKS;
        phrase.events.push_back(key_event(tick, PhraseEventKind::KeyOff, 0, note));
        tick += PHRASE_NOTE_OFF_TICKS;
    }
    phrase.end_tick = tick;
    return phrase;
}

}  // namespace

Phrase phrase_default(const uint8_t voice[VOICE_BYTES]) {
    std::vector<ChipNote> scale;
    for (const int midi : kDefaultScale) {
        scale.push_back(note_of(midi));
    }
    Phrase phrase = scale_phrase(voice, scale);
    // The chord starts where the scale's last gap ends, at 88,200, is released at 132,300, and the
    // phrase ends at 176,400.
    const uint32_t chord_on = phrase.end_tick;
    const uint32_t chord_off = chord_on + PHRASE_CHORD_TICKS;
    // All three key-ons are added before any key-off. Channel 0 plays C4 again, channel 1 E4 and
    // channel 2 G4.
    for (int channel = 0; channel < 3; ++channel) {
        phrase.events.push_back(
            key_event(chord_on, PhraseEventKind::KeyOn, channel, note_of(kDefaultChord[channel])));
    }
    for (int channel = 0; channel < 3; ++channel) {
        phrase.events.push_back(
            key_event(chord_off, PhraseEventKind::KeyOff, channel, note_of(kDefaultChord[channel])));
    }
    phrase.end_tick = chord_off + PHRASE_RELEASE_TICKS;
    return phrase;
}

Phrase phrase_of_notes(const uint8_t voice[VOICE_BYTES], const std::vector<ChipNote>& notes) {
    Phrase phrase = scale_phrase(voice, notes);
    phrase.end_tick += PHRASE_RELEASE_TICKS;
    return phrase;
}

std::vector<PhraseWrite> phrase_writes(const Phrase& phrase) {
    std::vector<PhraseWrite> writes;
    for (int i = 0; i < VOICE_BYTES; ++i) {
        // Registers 0x00-0x07 are written at tick 0, ahead of every event, so the first note
        // already sounds with this voice.
        writes.push_back({0, static_cast<uint8_t>(i), phrase.voice[i]});
    }
    for (const PhraseEvent& event : phrase.events) {
        phrase_event_writes(event, &writes);
    }
    return writes;
}

void phrase_event_writes(const PhraseEvent& event, std::vector<PhraseWrite>* writes) {
    const uint32_t t = event.tick;
    const uint8_t channel = event.channel;
    switch (event.kind) {
    case PhraseEventKind::Write:
        writes->push_back({t, event.address, event.data});
        break;
    case PhraseEventKind::KeyOn:
        // Instrument, volume and F-number low bits are written before the 0x20 write that sets the
        // key bit.
        writes->push_back(phrase_instrument_write(t, channel, event.instrument, event.volume));
        writes->push_back({t, uint8_t(0x10 + channel), note_fnum_low(event.note)});
        writes->push_back({t, uint8_t(0x20 + channel), note_block_high(event.note, true)});
        break;
    case PhraseEventKind::KeyOff:
        // Only 0x20 is rewritten: the block and F-number bit 8 stay beside the cleared key bit,
        // and 0x10 keeps its low bits.
        writes->push_back({t, uint8_t(0x20 + channel), note_block_high(event.note, false)});
        break;
    }
}

PhraseWrite phrase_instrument_write(uint32_t tick, uint8_t channel, uint8_t instrument, uint8_t volume) {
    // Instrument 3 at volume 5 gives 0x35.
    return {tick, uint8_t(0x30 + channel), uint8_t(instrument << 4 | volume)};
}

uint32_t phrase_sample_of_tick(uint32_t tick, uint32_t sample_rate) {
    // Computed in 64 bits so that tick × rate cannot overflow. Tick 44,100 at 49,716 Hz is sample
    // 49,716; tick 1 at 48,000 Hz floors to sample 1.
    return static_cast<uint32_t>(uint64_t(tick) * sample_rate / PHRASE_TICK_RATE);
}
