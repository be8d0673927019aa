// How every command reads the texts it is given: decimal numbers, voice
// bytes and notes. One reader each, so that an input is accepted or refused
// the same way by every command, option and file that holds it.
#ifndef VANTOR_PARSE_H
#define VANTOR_PARSE_H

#include "notes.h"

#include <cstdint>
#include <string>
#include <vector>

// A decimal number from low to high: digits, with a leading '-' only where
// low is negative; leading zeros are allowed, nothing else is.
bool parse_decimal(const std::string& text, int64_t low, int64_t high, int64_t* out);

// A number with an optional fraction ("1", "0.25", "-3.5") from low to
// high: digits, at most one '.', and a leading '-'; nothing else.
bool parse_fraction(const std::string& text, double low, double high, double* out);

// A voice byte: two hex digits, either case, with an optional 0x or 0X.
bool voice_parse_byte(const std::string& text, uint8_t* byte);

// The MIDI number of a note name: a letter A-G, an optional '#' or 'b', an
// octave -1 to 9 ("A4" is 69, "C#3" 49, "C-1" 0). False when text is no
// note name or lies below C-1.
bool note_parse_name(const std::string& text, int* midi);

// A note name or a literal F-number and block ("277@4"). False when text is
// neither, or out of the chip's range.
bool note_parse(const std::string& text, ChipNote* out);

// A comma-separated list of notes, as note_parse takes them. False when one
// is none; *bad is then its text.
bool phrase_parse_notes(const std::string& list, std::vector<ChipNote>* notes, std::string* bad);

// What a message quotes of a text it could not read: its start, up to
// `bytes`, with "..." when there was more, so that no message grows with
// the input.
constexpr size_t PARSE_EXCERPT_BYTES = 40;
std::string parse_excerpt(const std::string& text, size_t bytes = PARSE_EXCERPT_BYTES);

#endif
