// A phrase as a VGM 1.51 file for the YM2413: a 0x80-byte header, the
// phrase's register writes (command 0x51) and the waits between them in
// ticks of 44,100 Hz, the end command 0x66, and a GD3 tag naming the voice
// (and, in its notes, a tone set other than the YM2413's).
#ifndef VANTOR_VGM_H
#define VANTOR_VGM_H

#include "phrase.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t VGM_DATA_START = 0x80;

// The GD3 tag's English track title: "YM2413 voice" and the voice's bytes.
std::string vgm_title(const uint8_t voice[VOICE_BYTES]);

// The GD3 tag's notes: empty for the YM2413's own tone set; for another,
// that the phrase was made with it, which the file cannot select.
std::string vgm_notes(uint8_t tone_set);

std::vector<uint8_t> phrase_vgm(const Phrase& phrase);

#endif
