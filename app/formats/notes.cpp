#include "notes.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kMasterClock = 3579545.0;
constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Semitones above C of each letter A-G.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

bool parse_int(const std::string& text, int low, int high, int* out) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
    }
    const int value = std::atoi(text.c_str());
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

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

std::string note_name(int midi) {
    return kNames[midi % 12] + std::to_string(midi / 12 - 1);
}

bool note_from_frequency(double hz, ChipNote* out) {
    if (!(hz > 0.0)) {
        return false;
    }
    for (int block = 0; block < 8; ++block) {
        const double fnum = std::round(hz * std::ldexp(1.0, 19 - block) * 72.0 / kMasterClock);
        if (fnum <= 511.0) {
            *out = {static_cast<uint16_t>(fnum), static_cast<uint8_t>(block)};
            return true;
        }
    }
    return false;
}

bool note_from_midi(int midi, ChipNote* out) {
    return note_from_frequency(440.0 * std::pow(2.0, (midi - 69) / 12.0), out);
}

bool note_parse(const std::string& text, ChipNote* out) {
    const size_t at = text.find('@');
    if (at == std::string::npos) {
        int midi = 0;
        return note_parse_name(text, &midi) && note_from_midi(midi, out);
    }
    int fnum = 0;
    int block = 0;
    if (!parse_int(text.substr(0, at), 0, 511, &fnum) || text[0] == '-'
        || !parse_int(text.substr(at + 1), 0, 7, &block) || text[at + 1] == '-') {
        return false;
    }
    *out = {static_cast<uint16_t>(fnum), static_cast<uint8_t>(block)};
    return true;
}

double note_hz(ChipNote note) {
    return std::ldexp(note.fnum * (kMasterClock / 72.0), note.block - 19);
}

uint8_t note_fnum_low(ChipNote note) {
    return static_cast<uint8_t>(note.fnum & 0xFF);
}

uint8_t note_block_high(ChipNote note, bool key_on) {
    return static_cast<uint8_t>((key_on ? 0x10 : 0) | (note.block << 1) | (note.fnum >> 8));
}
