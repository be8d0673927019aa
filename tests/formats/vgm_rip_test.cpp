// Voices ripped from VGM files built by hand: what the music played, what
// the rip skips and where it stops.
#include "phrase.h"
#include "vgm_builder.h"
#include "vgm.h"
#include "vgm_rip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VgmRip, ListsTheVoicesNotesAndCountsOfTheMusic) {
    const Bytes file = vgm_song();
    VgmRip rip;
    ASSERT_EQ(vgm_rip(file.data(), file.size(), &rip), "");
    // The three voices are LEAD, BASS, and BASS with byte 2 at 0x20. The third comes from the
    // write to register 2 while channel 2 sounds, though no key-on names it.
    ASSERT_EQ(rip.voices.size(), 3u);
    EXPECT_EQ(voice_hex(rip.voices[0].voice), "20 21 00 00 F0 F0 00 0F");
    // The key-ons are C4 on channel 0, E4 on channel 1, then C4 on channel 0 again. channels is a
    // mask: 0x03 means channels 0 and 1.
    EXPECT_EQ(rip.voices[0].key_ons, 3u);
    EXPECT_EQ(rip.voices[0].channels, 0x03);
    EXPECT_EQ(rip.voices[0].notes, (std::map<int, uint32_t>{{60, 2}, {64, 1}}));
    EXPECT_EQ(voice_hex(rip.voices[1].voice), "01 01 10 07 F4 F4 24 24");
    // These are the waits before BASS first sounds: 0x61 waits 735, 0x62 waits 735, 0x63 waits
    // 882, 0x7F waits 16 and 0x8F waits 15. That is 2383 samples, which the report shows as
    // 0:00.054 at 44100 a second.
    EXPECT_EQ(rip.voices[1].first_tick, 735u + 735 + 882 + 16 + 15);
    EXPECT_EQ(voice_hex(rip.voices[2].voice), "01 01 20 07 F4 F4 24 24");
    EXPECT_EQ(rip.voices[2].key_ons, 0u);
    EXPECT_EQ(rip.voices[2].changes, 1u);
    // The 58 writes are the 0x51 commands outside the data block. The 51 20 10 inside the block
    // and the two 0xA1 writes to a second chip are not among them. With the later wait of 100
    // samples the total is 2483, shown as 0:00.056. Each drum counts its rises from off to on: BD
    // rises at 0x30 and again at 0x39 after 0x20, SD at 0x39, and HH at 0x31 and 0x39. The key-on
    // of channel 6 in rhythm mode shows up nowhere.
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
    // Bank voices are named by their place, counted from 1. Each comment is the source's name
    // followed by the voice's summary line.
    const VoiceBank bank = vgm_rip_bank(rip, "song.vgm");
    ASSERT_EQ(bank.voices.size(), 3u);
    EXPECT_EQ(bank.voices[1].name, "voice 2");
    EXPECT_EQ(voice_hex(bank.voices[1].voice), "01 01 10 07 F4 F4 24 24");
    EXPECT_EQ(bank.voices[1].comment, "from song.vgm: 3 notes on channel 2 (C2 x2 G2); first sounded at 0:00.054");
}

// Notes are named by pitch at the file's clock, as the chip would sound them.
TEST(VgmRip, NamesNotesAtTheFilesClock) {
    // At twice the clock, C4's F-number and block sound an octave up, MIDI 72. The note {0, 4} is
    // counted under -1.
    const Bytes file = VgmBuilder(3579545 * 2).voice(LEAD).key_on(0, 0, note(60)).key_on(1, 0, {0, 4}).end();
    VgmRip rip;
    ASSERT_EQ(vgm_rip(file.data(), file.size(), &rip), "");
    ASSERT_EQ(rip.voices.size(), 1u);
    EXPECT_EQ(rip.voices[0].notes, (std::map<int, uint32_t>{{-1, 1}, {72, 1}}));
}

TEST(VgmRip, AVoicesOwnVgmRipsToItsVoiceAndNotes) {
    const uint8_t voice[VOICE_BYTES] = {0xE3, 0x71, 0x8A, 0x5D, 0xF4, 0xB2, 0x63, 0xA7};
    // The VGM that phrase_vgm makes of the default phrase must rip back to the voice it was made
    // from.
    const Bytes file = phrase_vgm(phrase_default(voice));
    VgmRip rip;
    ASSERT_EQ(vgm_rip(file.data(), file.size(), &rip), "");
    ASSERT_EQ(rip.voices.size(), 1u);
    EXPECT_EQ(voice_hex(rip.voices[0].voice), "E3 71 8A 5D F4 B2 63 A7");
    EXPECT_EQ(vgm_rip_summary(rip.voices[0]),
              "11 notes on channels 0, 1, 2 (C4 x2 D4 E4 x2 F4 G4 x2 A4 B4 C5); first sounded at 0:00.000");
    // An empty stopped means the rip read the whole file up to its end command.
    EXPECT_EQ(rip.stopped, "");
}

// What came before an unknown or cut-short command is kept, and where it
// stopped is said.
TEST(VgmRip, StopsAtWhatItCannotReadAndSaysWhere) {
    // The header is 0x40 bytes. The voice and key-on add eleven three-byte writes, 33 bytes, so
    // whatever is appended starts at byte 0x61, which is 97.
    const VgmBuilder start = VgmBuilder().voice(LEAD).key_on(0, 0, note(60));
    // The header says 1.51, so 0x40 is read with one operand. Both 0x40 00 and 0x30 00 are then
    // read through to the end command.
    Bytes before_1_60 = VgmBuilder(start).bytes({0x40, 0x00, 0x30, 0x00}).end();  // one operand before 1.60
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
        // Every case keeps LEAD and its one key-on, both read before the place where the rip
        // stopped.
        ASSERT_EQ(rip.voices.size(), 1u);
        EXPECT_EQ(rip.voices[0].key_ons, 1u);
    }
}

// A file made to sound a new voice at every write stops at the most a rip
// lists, its first voices kept.
TEST(VgmRip, StopsAtTheMostVoicesItLists) {
    VgmBuilder vgm;
    vgm.voice(LEAD).key_on(0, 0, note(60));
    // Each pass writes three bytes of channel 0's voice while it sounds, 18000 writes in all, far
    // more than the most voices a rip lists.
    for (int i = 0; i < 6000; ++i) {
        vgm.write(0x04, uint8_t(i)).write(0x05, uint8_t(i >> 8)).write(0x06, uint8_t(i >> 4));
    }
    const Bytes file = vgm.end();
    VgmRip rip;
    ASSERT_EQ(vgm_rip(file.data(), file.size(), &rip), "");
    EXPECT_EQ(rip.voices.size(), VGM_RIP_MAX_VOICES);
    // rfind from position 0 tests only the prefix, so the byte offset after it is not checked.
    EXPECT_EQ(rip.stopped.rfind("more than 4096 user voices by byte 0x", 0), 0u) << rip.stopped;
    EXPECT_EQ(voice_hex(rip.voices[0].voice), "20 21 00 00 F0 F0 00 0F");
    EXPECT_EQ(rip.voices[0].key_ons, 1u);
}

TEST(VgmRip, FilesWithNothingToRipAreRefused) {
    Bytes old_data_offset = VgmBuilder().voice(LEAD).end();
    // The version bytes become 10 01, which is 1.10.
    old_data_offset[0x08] = 0x10;  // version 1.10: data at 0x40, whatever 0x34 says
    old_data_offset[0x34] = 0xFF;
    VgmRip rip;
    ASSERT_EQ(vgm_rip(old_data_offset.data(), old_data_offset.size(), &rip), "");
    // The rip reads LEAD's eight writes from 0x40.
    EXPECT_EQ(rip.writes, 8u);

    Bytes header_cut = VgmBuilder().end();
    // This is 63 bytes, one short of the 64-byte header.
    header_cut.resize(0x3F);
    Bytes beyond = VgmBuilder().end();
    // The offset at 0x34 counts from 0x34 itself: 0x34 + 0xFF is 307, past a file of 64 header
    // bytes plus the end command, 65 in all.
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
    // rip is reused from the first half of the test, and only the returned error is checked here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string error = vgm_rip(c.file.data(), c.file.size(), &rip);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
