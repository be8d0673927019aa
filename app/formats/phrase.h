// A phrase: what is played, as key events and register writes at ticks of
// 44,100 Hz (the VGM file's clock), and the register writes that play it.
// The WAV and the VGM of a phrase are both made from phrase_writes(), so
// they cannot disagree.
#ifndef VANTOR_PHRASE_H
#define VANTOR_PHRASE_H

#include "notes.h"
#include "output_format.h"
#include "voice_formats.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t PHRASE_TICK_RATE = 44100;

// The default phrase's timing, in ticks.
constexpr uint32_t PHRASE_NOTE_ON_TICKS = 9922;
constexpr uint32_t PHRASE_NOTE_OFF_TICKS = 1103;
constexpr uint32_t PHRASE_CHORD_TICKS = 44100;
constexpr uint32_t PHRASE_RELEASE_TICKS = 44100;

enum class PhraseEventKind : uint8_t {
    Write,   // a register write as it is
    KeyOn,   // a note starts on a channel
    KeyOff,  // the channel's note is released
};

struct PhraseEvent {
    uint32_t tick;
    PhraseEventKind kind;
    uint8_t channel;     // key events: 0-8
    ChipNote note;       // key events: released at the pitch it was played
    uint8_t instrument;  // key on: 0 the user voice, 1-15 built in
    uint8_t volume;      // key on: attenuation 0-15
    uint8_t address;     // writes
    uint8_t data;
};

// Events in the order they happen; events at one tick keep their order.
// The phrase lasts until end_tick, so that releases are heard out.
struct Phrase {
    uint8_t voice[VOICE_BYTES];  // the user voice, registers 0x00-0x07
    uint8_t tone_set;            // the built-in voices the chip holds, 0-2 (0 the YM2413's)
    std::vector<PhraseEvent> events;
    uint32_t end_tick;
};

// One register write at a tick.
struct PhraseWrite {
    uint32_t tick;
    uint8_t address;
    uint8_t data;
};

// The user voice on channel 0 at volume 0: each note keyed on for 9,922
// ticks and off for 1,103, in turn. Then, for the default phrase only, C4 E4
// G4 together on channels 0-2 for 44,100 ticks. Then all keys off for 44,100
// ticks of release.
Phrase phrase_default(const uint8_t voice[VOICE_BYTES]);
Phrase phrase_of_notes(const uint8_t voice[VOICE_BYTES], const std::vector<ChipNote>& notes);

// The writes that play the phrase: first the user voice (0x00-0x07) at tick
// 0, then each event: a write as it is; a key on as 0x30 + channel
// (instrument and volume), 0x10 + channel (F-number low bits), 0x20 +
// channel (key on, block, F-number bit 8); a key off as 0x20 + channel with
// the key bit clear and the note kept, so the release sounds at its pitch.
std::vector<PhraseWrite> phrase_writes(const Phrase& phrase);

// The writes of one event, as phrase_writes() makes them, added to *writes.
void phrase_event_writes(const PhraseEvent& event, std::vector<PhraseWrite>* writes);

// Register 0x30 + channel: the instrument (0 the user voice, 1-15 built in)
// in the high four bits, the attenuation 0-15 in the low.
PhraseWrite phrase_instrument_write(uint32_t tick, uint8_t channel, uint8_t instrument, uint8_t volume);

// The output sample before which a write at `tick` is made:
// floor(tick x sample_rate / 44,100).
uint32_t phrase_sample_of_tick(uint32_t tick, uint32_t sample_rate = OUTPUT_SAMPLE_RATE);

#endif
