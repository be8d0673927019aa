// Notes as the chip plays them: equal temperament with A4 = 440 Hz, each note
// at the lowest block whose F-number fits in nine bits.
#ifndef NOTES_H
#define NOTES_H

#include <cstdint>
#include <string>

struct ChipNote {
    uint16_t fnum;  // 0-511
    uint8_t block;  // 0-7
};

// The name of MIDI note midi >= 0, with sharps ("C#4").
std::string note_name(int midi);

// The F-number and block of a frequency: round(hz x 2^(19 - block) x 72 /
// 3,579,545) at the lowest block where it fits. False above the chip's range.
bool note_from_frequency(double hz, ChipNote* out);

// The same for a MIDI note.
bool note_from_midi(int midi, ChipNote* out);

// The note's frequency in Hz: F-number x the chip's rate x 2^(block - 19).
double note_hz(ChipNote note);
// The MIDI number of the note nearest in pitch to an F-number and block
// played on a chip clocked at master_clock; -1 for F-number 0 (no pitch).
int note_nearest_midi(ChipNote note, uint32_t master_clock);

// Registers 0x10 and 0x20 of a channel playing the note (key bit as given).
uint8_t note_fnum_low(ChipNote note);
uint8_t note_block_high(ChipNote note, bool key_on);

#endif
