// The voices a VGM file's music plays on its first YM2413: every user voice
// that sounded (the registers 0x00-0x07 when a channel with instrument 0 is
// keyed on, or as writes change them while such a note sounds), with the
// notes and channels it played; the built-in instruments and rhythm sounds.
#ifndef VANTOR_VGM_RIP_H
#define VANTOR_VGM_RIP_H

#include "voice_bank.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The most user voices a rip lists: far more than any music uses, few
// enough that a file made to hold millions cannot fill the memory.
constexpr size_t VGM_RIP_MAX_VOICES = 4096;

constexpr int RHYTHM_SOUNDS = 5;
inline constexpr const char* RHYTHM_NAMES[RHYTHM_SOUNDS] = {"HH", "CYM", "TOM", "SD", "BD"};  // bits 0-4 of 0x0E

struct RippedVoice {
    uint8_t voice[VOICE_BYTES];  // as patch_pack writes it
    uint32_t key_ons;            // notes started with it
    uint32_t changes;            // times writes while a note sounded made it
    uint64_t first_tick;         // when it first sounded, in ticks of 44,100 Hz
    uint16_t channels;           // bit n: it played on channel n
    std::map<int, uint32_t> notes;  // nearest MIDI note (-1: F-number 0) -> notes started
};

struct VgmRip {
    uint32_t clock;  // the YM2413's, from the header (0 when it names none)
    uint64_t writes;
    uint64_t end_tick;
    std::vector<RippedVoice> voices;  // in the order they first sounded
    uint32_t builtin_key_ons[BUILTIN_INSTRUMENTS + 1];  // by instrument 1-15
    uint16_t builtin_channels[BUILTIN_INSTRUMENTS + 1];
    uint32_t rhythm_hits[RHYTHM_SOUNDS];
    bool second_chip;              // the header names two YM2413s
    uint64_t second_chip_writes;  // not ripped
    std::string stopped;           // why the data was not read to its end command, or ""
};

// "" and the rip, or why there is nothing to rip: not a VGM file, a header
// cut short, no YM2413 writes. An unknown or cut-short command stops the rip
// there (rip->stopped says where), as does a user voice beyond
// VGM_RIP_MAX_VOICES; what came before it is kept.
std::string vgm_rip(const uint8_t* data, size_t size, VgmRip* rip);

// The listing of a rip, for a person to read.
std::string vgm_rip_report(const VgmRip& rip);

// One line of what the voice played: notes, channels and when it first sounded.
std::string vgm_rip_summary(const RippedVoice& voice);

// The user voices as a bank, "voice 1" to "voice N", each with its summary
// from `source` (the file's name) as its comment.
VoiceBank vgm_rip_bank(const VgmRip& rip, const std::string& source);

#endif
