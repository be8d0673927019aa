// VGM files built by hand for the tests, command by command.
#ifndef VANTOR_TESTS_VGM_BUILDER_H
#define VANTOR_TESTS_VGM_BUILDER_H

#include "notes.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A VGM file: a 1.51 header (data at 0x40, the YM2413 at `clock`), then
// the commands given.
class VgmBuilder {
public:
    explicit VgmBuilder(uint32_t clock = 3579545) : file_(0x40, 0) {
        file_[0] = 'V';
        file_[1] = 'g';
        file_[2] = 'm';
        file_[3] = ' ';
        put_at(0x08, 0x151);
        put_at(0x10, clock);
        put_at(0x34, 0x0C);
    }
    VgmBuilder& write(uint8_t address, uint8_t data) { return bytes({0x51, address, data}); }
    VgmBuilder& voice(const Bytes& voice) {
        for (size_t i = 0; i < voice.size(); ++i) {
            write(uint8_t(i), voice[i]);
        }
        return *this;
    }
    // Instrument, F-number and block, key on.
    VgmBuilder& key_on(int channel, int instrument, ChipNote note) {
        write(uint8_t(0x30 + channel), uint8_t(instrument << 4));
        write(uint8_t(0x10 + channel), note_fnum_low(note));
        return write(uint8_t(0x20 + channel), note_block_high(note, true));
    }
    VgmBuilder& key_off(int channel) { return write(uint8_t(0x20 + channel), 0); }
    VgmBuilder& wait(uint16_t ticks) { return bytes({0x61, uint8_t(ticks), uint8_t(ticks >> 8)}); }
    VgmBuilder& bytes(const Bytes& more) {
        file_.insert(file_.end(), more.begin(), more.end());
        return *this;
    }
    Bytes end() const {
        Bytes file = file_;
        file.push_back(0x66);
        return file;
    }
    Bytes unended() const { return file_; }

private:
    void put_at(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file_[at + i] = uint8_t(value >> (8 * i));
        }
    }
    Bytes file_;
};

inline ChipNote note(int midi) {
    ChipNote out{};
    note_from_midi(midi, &out);
    return out;
}

inline const Bytes LEAD = {0x20, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
inline const Bytes BASS = {0x01, 0x01, 0x10, 0x07, 0xF4, 0xF4, 0x24, 0x24};

// Two user voices, one changed while it sounds, built-ins and rhythm,
// among the other chips' commands a rip steps over.
inline Bytes vgm_song() {
    VgmBuilder vgm;
    vgm.voice(LEAD).key_on(0, 0, note(60)).key_on(1, 0, note(64)).wait(735);
    vgm.bytes({0x50, 0x9F, 0x52, 0x28, 0x00, 0x4F, 0xFF, 0xB4, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x00});
    vgm.bytes({0x67, 0x66, 0x00, 0x03, 0x00, 0x00, 0x00, 0x51, 0x20, 0x10});  // a block of 3 bytes
    vgm.bytes({0x90, 1, 2, 3, 4, 0x93, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0, 0, 0, 0, 0x62, 0x63, 0x7F, 0x8F});
    vgm.key_off(0).key_off(1).key_on(0, 0, note(60)).key_off(0);
    vgm.voice(BASS).key_on(2, 0, note(36)).write(0x02, 0x20).wait(100).key_off(2);
    vgm.write(0x02, 0x10).key_on(2, 0, note(36)).key_off(2).key_on(2, 0, note(43));
    vgm.key_on(3, 3, note(72)).key_off(3).key_on(3, 3, note(72)).key_on(4, 14, note(40));
    vgm.write(0x0E, 0x30).write(0x0E, 0x31).write(0x0E, 0x20).write(0x0E, 0x39);
    vgm.key_on(6, 0, note(60));  // in rhythm mode, channel 6 plays no melody
    vgm.bytes({0xA1, 0x30, 0x10, 0xA1, 0x20, 0x10});
    return vgm.end();
}

#endif
