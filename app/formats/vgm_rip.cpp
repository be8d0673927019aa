/*
 * Reads a VGM file's command stream and replays its first YM2413's register writes into RipChip.
 * RipChip keeps a copy of the registers and records in the caller's VgmRip each user voice that
 * sounds, the notes and channels it played, the built-in instruments keyed on and the rhythm hits.
 * vgm_rip steps through the commands by their lengths and advances a tick count by each wait. It
 * stops at the end command, at any command it cannot size, or when the voice limit is passed. The
 * summary, report and bank functions then turn a finished rip into text or a bank.
 */
#include "vgm_rip.h"

#include "notes.h"
#include "output_format.h"
#include "vgm_layout.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

constexpr size_t kHeaderBytes = 0x40;
constexpr uint32_t kDualChip = 0x40000000;  // clock bit 30: a second chip
constexpr uint32_t kClockBits = 0x3FFFFFFF;
constexpr uint32_t kDataOffsetVersion = 0x150;
constexpr uint32_t kWideCommandsVersion = 0x160;  // 0x40-0x4E take two bytes

constexpr uint8_t kStreamCommandBytes[] = {4, 4, 5, 10, 1, 4};  // 0x90-0x95

constexpr int kChannels = 9;
constexpr int kRhythmChannels = 6;  // channels 6-8 play the rhythm sounds in rhythm mode
constexpr uint8_t kRhythmMode = 0x20;
constexpr uint8_t kKey = 0x10;

uint32_t get_u32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Operand bytes of a command of fixed length, -1 for one not known here.
int operand_bytes(uint8_t command, uint32_t version) {
    // Unlisted commands, such as 0x00-0x2F, 0x60 or 0x96-0x9F, return -1 and stop the rip, since
    // their length cannot be known; 0x66 and 0x67 never reach here.
    if ((command >= 0x30 && command <= 0x3F) || command == 0x4F || command == 0x50) {
        return 1;
    }
    if (command >= 0x40 && command <= 0x4E) {
        return version >= kWideCommandsVersion ? 2 : 1;
    }
    if ((command >= 0x51 && command <= 0x5F) || command == VGM_WAIT || (command >= 0xA0 && command <= 0xBF)) {
        return 2;
    }
    if (command == VGM_WAIT_735 || command == VGM_WAIT_882 || (command >= 0x70 && command <= 0x8F)) {
        return 0;
    }
    if (command == 0x68) {
        return 11;
    }
    if (command >= 0x90 && command <= 0x95) {
        return kStreamCommandBytes[command - 0x90];
    }
    if (command >= 0xC0) {
        return command < 0xE0 ? 3 : 4;
    }
    return -1;
}

// Called for every command. Only 0x61 reads its operands, which vgm_rip has already checked are
// present, and commands that are not waits add 0 ticks.
uint32_t wait_ticks(uint8_t command, const uint8_t* operands) {
    if (command == VGM_WAIT) {
        return uint32_t(operands[0] | operands[1] << 8);
    }
    if (command == VGM_WAIT_735 || command == VGM_WAIT_882) {
        return command == VGM_WAIT_735 ? 735 : 882;
    }
    if (command >= VGM_WAIT_SHORT && command <= VGM_WAIT_SHORT + 15) {
        return command - VGM_WAIT_SHORT + 1u;
    }
    // 0x80-0x8F wait n ticks, not n + 1: 0x85 waits 5, and 0x80 waits none.
    return command >= 0x80 && command <= 0x8F ? command - 0x80u : 0;
}

// The registers as the music leaves them, and what it played.
class RipChip {
public:
    explicit RipChip(VgmRip* rip) : rip_(rip) {}

    // One voice more than VGM_RIP_MAX_VOICES has sounded.
    bool full() const { return full_; }

    // Each write is stored before its effects are judged, so the voice registers, key bits and
    // rhythm bits examined below already hold the new value.
    void write(uint8_t address, uint8_t data, uint64_t tick) {
        if (address >= 0x40) {
            return;  // the chip has no such register
        }
        if (address >= 0x10 && (address & 0x0F) >= kChannels) {
            // Registers 0x10-0x3F exist for channels 0-8 only; a low nibble of 9 or more is folded
            // down by nine, so 0x19 lands on 0x10 and 0x2C on 0x23.
            address = uint8_t(address - kChannels);  // the mirrors nine below
        }
        const uint8_t before = regs_[address];
        regs_[address] = data;
        if (address < VOICE_BYTES) {
            // A change to the voice registers counts only while some melodic channel sounds
            // instrument 0, and writing the same value again counts nothing.
            if (before != data && user_voice_sounds()) {
                ++voice_at(tick).changes;
            }
        } else if (address == 0x0E) {
            rhythm(before, data);
        } else if (address >= 0x20 && address < 0x20 + kChannels) {
            key(address - 0x20, before, data, tick);
        }
    }

private:
    bool rhythm_mode() const { return (regs_[0x0E] & kRhythmMode) != 0; }

    bool melodic(int channel) const { return channel < kRhythmChannels || !rhythm_mode(); }

    bool user_voice_sounds() const {
        for (int channel = 0; channel < kChannels; ++channel) {
            if (melodic(channel) && (regs_[0x20 + channel] & kKey) != 0 && regs_[0x30 + channel] >> 4 == 0) {
                return true;
            }
        }
        return false;
    }

    // The entry of the voice the registers hold now, made when new; the
    // spare entry once the rip holds VGM_RIP_MAX_VOICES.
    RippedVoice& voice_at(uint64_t tick) {
        uint8_t voice[VOICE_BYTES];
        std::memcpy(voice, regs_, VOICE_BYTES);
        voice_normalize(voice);
        // The normalized bytes are folded into one integer, first byte highest, which keys index_.
        uint64_t key = 0;
        for (const uint8_t byte : voice) {
            key = key << 8 | byte;
        }
        const auto known = index_.find(key);
        if (known != index_.end()) {
            return rip_->voices[known->second];
        }
        // At the limit no entry is added: full_ stops vgm_rip's loop after this write, and the
        // counts the caller adds go to spare_.
        if (rip_->voices.size() == VGM_RIP_MAX_VOICES) {
            full_ = true;
            return spare_;
        }
        index_.emplace(key, rip_->voices.size());
        RippedVoice added{};
        std::memcpy(added.voice, voice, VOICE_BYTES);
        added.first_tick = tick;
        rip_->voices.push_back(added);
        return rip_->voices.back();
    }

    void rhythm(uint8_t before, uint8_t data) {
        if ((data & kRhythmMode) == 0) {
            return;
        }
        // A rhythm sound counts as hit when its bit turns on with rhythm mode set; if the mode
        // itself was off before, every bit set in the new value counts. With before 0x21 and data
        // 0x23 only bit 1 is new, adding one hit for CYM.
        const uint8_t held = (before & kRhythmMode) != 0 ? before : 0;
        for (int sound = 0; sound < RHYTHM_SOUNDS; ++sound) {
            const uint8_t bit = uint8_t(1u << sound);
            rip_->rhythm_hits[sound] += (data & bit) != 0 && (held & bit) == 0;
        }
    }

    void key(int channel, uint8_t before, uint8_t data, uint64_t tick) {
        // Only a key bit rising on a melodic channel starts a note; rewriting a held key, or
        // keying channels 6-8 in rhythm mode, adds nothing.
        if ((data & kKey) == 0 || (before & kKey) != 0 || !melodic(channel)) {
            return;
        }
        const int instrument = regs_[0x30 + channel] >> 4;
        if (instrument != 0) {
            ++rip_->builtin_key_ons[instrument];
            rip_->builtin_channels[instrument] |= uint16_t(1u << channel);
            return;
        }
        RippedVoice& voice = voice_at(tick);
        ++voice.key_ons;
        voice.channels |= uint16_t(1u << channel);
        // The 9-bit F-number takes its low eight bits from register 0x10 + channel and bit 8 from
        // bit 0 of data; bits 1-3 are the block. With 0x10 holding 0xAB and data 0x15, this gives
        // F-number 0x1AB, block 2.
        const ChipNote note = {uint16_t(regs_[0x10 + channel] | (data & 1) << 8), uint8_t((data >> 1) & 7)};
        ++voice.notes[note_nearest_midi(note, rip_->clock != 0 ? rip_->clock : OUTPUT_MASTER_CLOCK)];
    }

    VgmRip* rip_;
    uint8_t regs_[0x40] = {};
    std::unordered_map<uint64_t, size_t> index_;  // voice bytes -> entry
    RippedVoice spare_ = {};
    bool full_ = false;
};

std::string time_of(uint64_t tick) {
    // Ticks are of 44,100 Hz, shown as minutes:seconds.milliseconds; 3,329,550 ticks is 75,500 ms,
    // which prints as "1:15.500".
    const uint64_t ms = tick * 1000 / 44100;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    return text;
}

std::string channel_list(uint16_t channels) {
    std::string text;
    for (int channel = 0; channel < kChannels; ++channel) {
        if ((channels >> channel & 1) != 0) {
            text += (text.empty() ? "" : ", ") + std::to_string(channel);
        }
    }
    // A single channel reads "channel 3" and several read "channels 0, 3", chosen by whether a
    // comma was written.
    return (text.find(',') == std::string::npos ? "channel " : "channels ") + text;
}

std::string count_of(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string vgm_rip(const uint8_t* data, size_t size, VgmRip* rip) {
    *rip = VgmRip{};
    if (size < 4 || std::memcmp(data, "Vgm ", 4) != 0) {
        return "not a VGM file: it does not start with \"Vgm \"";
    }
    if (size < kHeaderBytes) {
        return "truncated: " + std::to_string(size) + " bytes, a VGM header has 64";
    }
    const uint32_t version = get_u32(data + VGM_AT_VERSION);
    const uint32_t clock = get_u32(data + VGM_AT_YM2413_CLOCK);
    rip->clock = clock & kClockBits;
    rip->second_chip = (clock & kDualChip) != 0;
    const uint32_t offset = get_u32(data + VGM_AT_DATA_OFFSET);
    // The data offset counts from 0x34 itself and applies only from version 1.50 and when nonzero:
    // an offset of 0x4C puts the data at 0x80; otherwise the data begins at 0x40.
    const uint64_t start = version >= kDataOffsetVersion && offset != 0 ? uint64_t(VGM_AT_DATA_OFFSET) + offset : kHeaderBytes;
    if (start > size) {
        return "truncated: the data starts at byte " + std::to_string(start) + ", beyond the file's "
               + std::to_string(size);
    }
    RipChip chip(rip);
    uint64_t tick = 0;
    size_t at = size_t(start);
    // Set in advance so that running off the end of the file without 0x66 is reported; the end
    // command clears it.
    rip->stopped = "the data ends at byte " + std::to_string(size) + " without the end command 0x66";
    while (at < size) {
        const uint8_t command = data[at];
        if (command == VGM_END) {
            rip->stopped.clear();
            break;
        }
        const size_t left = size - at - 1;
        const uint8_t* operands = data + at + 1;
        size_t length = 0;
        if (command == VGM_DATA_BLOCK) {
            // A data block is 0x67, 0x66, a type byte and a 32-bit size, followed by that many
            // bytes; left - 6 is tested only after left < 6 is ruled out, so the subtraction
            // cannot wrap.
            if (left < 6 || operands[0] != VGM_END || left - 6 < get_u32(operands + 2)) {
                rip->stopped = "a data block cut short or malformed at byte " + hex(at);
                break;
            }
            length = 6 + size_t(get_u32(operands + 2));
        } else {
            const int bytes = operand_bytes(command, version);
            if (bytes < 0) {
                rip->stopped = "unknown command " + hex(command) + " at byte " + hex(at);
                break;
            }
            if (left < size_t(bytes)) {
                rip->stopped = "command " + hex(command) + " cut short at byte " + hex(at);
                break;
            }
            length = size_t(bytes);
        }
        if (command == VGM_YM2413_WRITE) {
            // Writes are counted before the chip sees them, so the write that passes the voice
            // limit is included in the count.
            ++rip->writes;
            chip.write(operands[0], operands[1], tick);
            if (chip.full()) {
                rip->stopped = "more than " + std::to_string(VGM_RIP_MAX_VOICES) + " user voices by byte " + hex(at);
                break;
            }
        } else if (command == VGM_SECOND_YM2413_WRITE) {
            ++rip->second_chip_writes;
        }
        tick += wait_ticks(command, operands);
        at += 1 + length;
    }
    rip->end_tick = tick;
    // A rip with writes succeeds even when stopped is set; only a file with no YM2413 writes at
    // all is an error, worded by whether the header names a clock.
    if (rip->writes == 0) {
        return rip->clock == 0 ? "no YM2413 in this VGM file: its YM2413 clock is 0 and it writes none"
                               : "no YM2413 writes in this VGM file";
    }
    return std::string();
}

std::string vgm_rip_summary(const RippedVoice& voice) {
    std::string text;
    if (voice.key_ons != 0) {
        text = count_of(voice.key_ons, "note", "notes") + " on " + channel_list(voice.channels) + " (";
        for (const auto& [midi, count] : voice.notes) {
            // The notes map is ordered by MIDI number, so the list runs from low to high; the
            // first entry follows "(" with no space, and a count above one is shown as " x3".
            text += (text.back() == '(' ? "" : " ") + (midi < 0 ? std::string("F-number 0") : note_name(midi))
                    + (count > 1 ? " x" + std::to_string(count) : "");
        }
        text += "); ";
    }
    if (voice.changes != 0) {
        text += (voice.key_ons == 0 ? "never keyed on: made " : "made ")
                + count_of(voice.changes, "time", "times") + " by writes while a note sounded; ";
    }
    return text + "first sounded at " + time_of(voice.first_tick);
}

std::string vgm_rip_report(const VgmRip& rip) {
    std::string text = "YM2413 at " + std::to_string(rip.clock) + " Hz: " + count_of(rip.writes, "write", "writes")
                       + " in " + time_of(rip.end_tick) + "\n";
    text += "user voices: " + std::to_string(rip.voices.size()) + "\n";
    for (size_t i = 0; i < rip.voices.size(); ++i) {
        text += "  voice " + std::to_string(i + 1) + ": " + voice_hex(rip.voices[i].voice) + "\n    "
                + vgm_rip_summary(rip.voices[i]) + "\n";
    }
    std::string builtins;
    for (int instrument = 1; instrument <= BUILTIN_INSTRUMENTS; ++instrument) {
        if (rip.builtin_key_ons[instrument] != 0) {
            builtins += "  " + std::to_string(instrument) + " " + INSTRUMENT_NAMES[instrument] + ": "
                        + count_of(rip.builtin_key_ons[instrument], "note", "notes") + " on "
                        + channel_list(rip.builtin_channels[instrument]) + "\n";
        }
    }
    text += "built-in instruments:" + (builtins.empty() ? std::string(" none\n") : "\n" + builtins);
    std::string rhythm;
    // Bits run from 4 down to 0, so the rhythm sounds are listed BD, SD, TOM, CYM, HH.
    for (int sound = RHYTHM_SOUNDS - 1; sound >= 0; --sound) {
        if (rip.rhythm_hits[sound] != 0) {
            rhythm += std::string(" ") + RHYTHM_NAMES[sound] + " " + std::to_string(rip.rhythm_hits[sound]);
        }
    }
    text += "rhythm:" + (rhythm.empty() ? std::string(" none") : rhythm) + "\n";
    // Either the header's dual-chip bit or any 0xA1 write reports the second chip, whose writes
    // are counted but never replayed.
    if (rip.second_chip || rip.second_chip_writes != 0) {
        text += "a second YM2413 (" + count_of(rip.second_chip_writes, "write", "writes") + ") is not ripped\n";
    }
    if (!rip.stopped.empty()) {
        text += "stopped: " + rip.stopped + "\n";
    }
    return text;
}

VoiceBank vgm_rip_bank(const VgmRip& rip, const std::string& source) {
    VoiceBank bank;
    for (size_t i = 0; i < rip.voices.size(); ++i) {
        BankVoice voice;
        voice.name = "voice " + std::to_string(i + 1);
        // The voices are copied as voice_at normalized them; the bank is filled directly, not
        // through bank_add.
        std::memcpy(voice.voice, rip.voices[i].voice, VOICE_BYTES);
        voice.comment = "from " + source + ": " + vgm_rip_summary(rip.voices[i]);
        bank.voices.push_back(voice);
    }
    return bank;
}
