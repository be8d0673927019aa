// Voices ripped from VGM files built by hand: what the music played, what
// the rip skips and where it stops.
#include "phrase.h"
#include "vgm.h"
#include "vgm_rip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

ChipNote note(int midi) {
    ChipNote out{};
    note_from_midi(midi, &out);
    return out;
}

const Bytes LEAD = {0x20, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
const Bytes BASS = {0x01, 0x01, 0x10, 0x07, 0xF4, 0xF4, 0x24, 0x24};

// Two user voices, one changed while it sounds, built-ins and rhythm,
// among the other chips' commands a rip steps over.
Bytes song() {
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

TEST(VgmRip, ListsTheVoicesNotesAndCountsOfTheMusic) {
    const Bytes file = song();
    VgmRip rip;
    ASSERT_EQ(vgm_rip(file.data(), file.size(), &rip), "");
    ASSERT_EQ(rip.voices.size(), 3u);
    EXPECT_EQ(voice_hex(rip.voices[0].voice), "20 21 00 00 F0 F0 00 0F");
    EXPECT_EQ(rip.voices[0].key_ons, 3u);
    EXPECT_EQ(rip.voices[0].channels, 0x03);
    EXPECT_EQ(rip.voices[0].notes, (std::map<int, uint32_t>{{60, 2}, {64, 1}}));
    EXPECT_EQ(voice_hex(rip.voices[1].voice), "01 01 10 07 F4 F4 24 24");
    EXPECT_EQ(rip.voices[1].first_tick, 735u + 735 + 882 + 16 + 15);
    EXPECT_EQ(voice_hex(rip.voices[2].voice), "01 01 20 07 F4 F4 24 24");
    EXPECT_EQ(rip.voices[2].key_ons, 0u);
    EXPECT_EQ(rip.voices[2].changes, 1u);
    EXPECT_EQ(vgm_rip_report(rip),
              "YM2413 at 3579545 Hz: 58 writes in 0:00.056\n"
              "user voices: 3\n"
              "  voice 1: 20 21 00 00 F0 F0 00 0F\n"
              "    3 notes on channels 0, 1 (C4 x2 E4); first sounded at 0:00.000\n"
              "  voice 2: 01 01 10 07 F4 F4 24 24\n"
              "    3 notes on channel 2 (C2 x2 G2); first sounded at 0:00.054\n"
              "  voice 3: 01 01 20 07 F4 F4 24 24\n"
              "    never keyed on: made 1 time by writes while a note sounded; first sounded at 0:00.054\n"
              "built-in instruments:\n"
              "  3 piano: 2 notes on channel 3\n"
              "  14 acoustic bass: 1 note on channel 4\n"
              "rhythm: BD 2 SD 1 HH 2\n"
              "a second YM2413 (2 writes) is not ripped\n");
    const VoiceBank bank = vgm_rip_bank(rip, "song.vgm");
    ASSERT_EQ(bank.voices.size(), 3u);
    EXPECT_EQ(bank.voices[1].name, "voice 2");
    EXPECT_EQ(voice_hex(bank.voices[1].voice), "01 01 10 07 F4 F4 24 24");
    EXPECT_EQ(bank.voices[1].comment, "from song.vgm: 3 notes on channel 2 (C2 x2 G2); first sounded at 0:00.054");
}

// Notes are named by pitch at the file's clock, as the chip would sound them.
TEST(VgmRip, NamesNotesAtTheFilesClock) {
    const Bytes file = VgmBuilder(3579545 * 2).voice(LEAD).key_on(0, 0, note(60)).key_on(1, 0, {0, 4}).end();
    VgmRip rip;
    ASSERT_EQ(vgm_rip(file.data(), file.size(), &rip), "");
    ASSERT_EQ(rip.voices.size(), 1u);
    EXPECT_EQ(rip.voices[0].notes, (std::map<int, uint32_t>{{-1, 1}, {72, 1}}));
}

TEST(VgmRip, AVoicesOwnVgmRipsToItsVoiceAndNotes) {
    const uint8_t voice[VOICE_BYTES] = {0xE3, 0x71, 0x8A, 0x5D, 0xF4, 0xB2, 0x63, 0xA7};
    const Bytes file = phrase_vgm(phrase_default(voice));
    VgmRip rip;
    ASSERT_EQ(vgm_rip(file.data(), file.size(), &rip), "");
    ASSERT_EQ(rip.voices.size(), 1u);
    EXPECT_EQ(voice_hex(rip.voices[0].voice), "E3 71 8A 5D F4 B2 63 A7");
    EXPECT_EQ(vgm_rip_summary(rip.voices[0]),
              "11 notes on channels 0, 1, 2 (C4 x2 D4 E4 x2 F4 G4 x2 A4 B4 C5); first sounded at 0:00.000");
    EXPECT_EQ(rip.stopped, "");
}

// What came before an unknown or cut-short command is kept, and where it
// stopped is said.
TEST(VgmRip, StopsAtWhatItCannotReadAndSaysWhere) {
    const VgmBuilder start = VgmBuilder().voice(LEAD).key_on(0, 0, note(60));
    Bytes before_1_60 = VgmBuilder(start).bytes({0x40, 0x00, 0x66}).end();  // one operand before 1.60
    struct Case {
        Bytes file;
        std::string stopped;
    } const cases[] = {
        {VgmBuilder(start).bytes({0x20, 0x00}).end(), "unknown command 0x20 at byte 0x61"},
        {VgmBuilder(start).bytes({0x64, 0x00}).end(), "unknown command 0x64 at byte 0x61"},
        {VgmBuilder(start).bytes({0xE0, 0x00}).unended(), "command 0xE0 cut short at byte 0x61"},
        {VgmBuilder(start).bytes({0x67, 0x66, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}).end(),
         "a data block cut short or malformed at byte 0x61"},
        {VgmBuilder(start).bytes({0x67, 0x00}).end(), "a data block cut short or malformed at byte 0x61"},
        {start.unended(), "the data ends at byte 97 without the end command 0x66"},
        {before_1_60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopped);
        VgmRip rip;
        ASSERT_EQ(vgm_rip(c.file.data(), c.file.size(), &rip), "");
        EXPECT_EQ(rip.stopped, c.stopped);
        ASSERT_EQ(rip.voices.size(), 1u);
        EXPECT_EQ(rip.voices[0].key_ons, 1u);
    }
}

TEST(VgmRip, FilesWithNothingToRipAreRefused) {
    Bytes old_data_offset = VgmBuilder().voice(LEAD).end();
    old_data_offset[0x08] = 0x10;  // version 1.10: data at 0x40, whatever 0x34 says
    old_data_offset[0x34] = 0xFF;
    VgmRip rip;
    ASSERT_EQ(vgm_rip(old_data_offset.data(), old_data_offset.size(), &rip), "");
    EXPECT_EQ(rip.writes, 8u);

    Bytes header_cut = VgmBuilder().end();
    header_cut.resize(0x3F);
    Bytes beyond = VgmBuilder().end();
    beyond[0x34] = 0xFF;
    struct Case {
        Bytes file;
        std::string error;
    } const cases[] = {
        {{}, "not a VGM file"},
        {{'V', 'g', 'm', 'X'}, "not a VGM file"},
        {header_cut, "truncated: 63 bytes"},
        {beyond, "truncated: the data starts at byte 307, beyond the file's 65"},
        {VgmBuilder(0).bytes({0x50, 0x9F}).end(), "no YM2413 in this VGM file"},
        {VgmBuilder().bytes({0x50, 0x9F, 0xA1, 0x30, 0x10}).end(), "no YM2413 writes in this VGM file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string error = vgm_rip(c.file.data(), c.file.size(), &rip);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
