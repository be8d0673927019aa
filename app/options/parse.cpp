/*
 * Turns option text into checked values: decimal and fractional numbers in a range, hex bytes,
 * note names, chip notes and comma-separated note lists. Each returns false on text it refuses,
 * and the number parsers write their output only on success. Note names go through parse_int,
 * which narrows parse_decimal; phrase_parse_notes applies note_parse to each comma-separated item.
 */
#include "parse.h"

#include <cstdlib>

namespace {

// Semitones above C of each letter A-G.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// Yields 0 to 15, or -1 for any other character, which callers test as a refusal.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The range check in parse_decimal keeps the value within low and high, so the int cast keeps it
// whole.
bool parse_int(const std::string& text, int low, int high, int* out) {
    int64_t value = 0;
    if (!parse_decimal(text, low, high, &value)) {
        return false;
    }
    *out = int(value);
    return true;
}

}  // namespace

// A leading minus is read only when low is negative; otherwise it fails as a non-digit. No plus
// sign or spaces are taken. For low = INT64_MIN the limit is INT64_MAX + 1, that is 2^63.
bool parse_decimal(const std::string& text, int64_t low, int64_t high, int64_t* out) {
    const bool negative = !text.empty() && text[0] == '-' && low < 0;
    const size_t first = negative ? 1 : 0;
    if (text.size() == first) {
        return false;
    }
    // Digits past the range's largest magnitude refuse the text before they
    // could wrap 64 bits.
    const uint64_t limit = negative ? uint64_t(-(low + 1)) + 1 : uint64_t(high < 0 ? 0 : high);
    uint64_t magnitude = 0;
    bool beyond = false;
    for (size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        const uint64_t digit = uint64_t(text[i] - '0');
        // With limit 511 and magnitude 51, digit 2 gives (511 - 2) / 10 = 50 < 51, so "512" is
        // beyond. Testing digit > limit first keeps limit - digit from wrapping.
        beyond = beyond || magnitude > (limit - digit) / 10 || digit > limit;
        if (!beyond) {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (beyond) {
        return false;
    }
    // -(magnitude - 1) - 1 reaches INT64_MIN without overflow.
    const int64_t value = negative && magnitude > 0 ? -int64_t(magnitude - 1) - 1 : int64_t(magnitude);
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

// Exactly two hex digits, with or without a 0x or 0X prefix: "0x1F" and "1f" both give 31.
bool voice_parse_byte(const std::string& text, uint8_t* byte) {
    const bool prefixed = text.size() == 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (text.size() != (prefixed ? 4u : 2u)) {
        return false;
    }
    const int high = hex_digit(text[text.size() - 2]);
    const int low = hex_digit(text[text.size() - 1]);
    if (high < 0 || low < 0) {
        return false;
    }
    *byte = static_cast<uint8_t>(high * 16 + low);
    return true;
}

// "C#4" gives semitone 1 and octave 4, so (4 + 1) * 12 + 1 = 61. "Cb-1" gives -1 and is refused
// below.
bool note_parse_name(const std::string& text, int* midi) {
    if (text.empty() || text[0] < 'A' || text[0] > 'G') {
        return false;
    }
    int semitone = kLetterSemitone[text[0] - 'A'];
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        semitone += text[i] == '#' ? 1 : -1;
        ++i;
    }
    int octave = 0;
    if (!parse_int(text.substr(i), -1, 9, &octave)) {
        return false;
    }
    const int number = (octave + 1) * 12 + semitone;
    if (number < 0) {
        return false;
    }
    *midi = number;
    return true;
}

// Either a note name, or "fnum@block" with fnum 0 to 511 and block 0 to 7: "300@4" gives {300, 4}.
bool note_parse(const std::string& text, ChipNote* out) {
    const size_t at = text.find('@');
    if (at == std::string::npos) {
        int midi = 0;
        return note_parse_name(text, &midi) && note_from_midi(midi, out);
    }
    int fnum = 0;
    int block = 0;
    if (!parse_int(text.substr(0, at), 0, 511, &fnum) || !parse_int(text.substr(at + 1), 0, 7, &block)) {
        return false;
    }
    *out = {static_cast<uint16_t>(fnum), static_cast<uint8_t>(block)};
    return true;
}

// An empty item, as in "A4,,B4" or a trailing comma, fails note_parse and comes back in bad. The
// notes parsed before it stay in the list.
bool phrase_parse_notes(const std::string& list, std::vector<ChipNote>* notes, std::string* bad) {
    notes->clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string text = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        ChipNote note{};
        if (!note_parse(text, &note)) {
            *bad = text;
            return false;
        }
        notes->push_back(note);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// Only digits, at most one point and a leading minus reach strtod, so ".5" passes and "1e3" or
// "inf" do not.
bool parse_fraction(const std::string& text, double low, double high, double* out) {
    const size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    size_t points = 0;
    for (size_t i = first; i < text.size(); ++i) {
        if (text[i] == '.') {
            ++points;
        } else if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    if (digits == 0 || points > 1 || digits > 30) {
        return false;
    }
    const double value = std::strtod(text.c_str(), nullptr);
    if (!(value >= low && value <= high)) {
        return false;
    }
    *out = value;
    return true;
}

std::string parse_excerpt(const std::string& text, size_t bytes) {
    return text.size() <= bytes ? text : text.substr(0, bytes) + "...";
}
