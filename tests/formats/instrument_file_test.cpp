// Furnace instruments and DefleMask presets: voices through the files and
// back, files written by hand from the formats' published layouts, and
// files that must be refused.
#include "bank_json.h"
#include "dmp.h"
#include "fui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string hex_of(const uint8_t voice[VOICE_BYTES]) {
    return voice_hex(voice);
}

// Built-ins of every tone set; each field of each operator alone at its
// highest; everything at its highest; nothing.
std::vector<Bytes> voice_table() {
    std::vector<Bytes> voices;
    for (uint8_t set = 0; set < TONE_SETS; ++set) {
        for (uint8_t instrument = 1; instrument <= BUILTIN_INSTRUMENTS; ++instrument) {
            Bytes voice(VOICE_BYTES);
            voice_builtin(set, instrument, voice.data());
            voices.push_back(voice);
        }
    }
    for (const VoiceField& field : VOICE_FIELDS) {
        for (int op = 0; op < (field.modulator_only ? 1 : 2); ++op) {
            FmPatch operators[2] = {};
            operators[op].*field.member = field.max;
            Bytes voice(VOICE_BYTES);
            patch_pack(operators, voice.data());
            voices.push_back(voice);
        }
    }
    voices.push_back(Bytes(VOICE_BYTES, 0xFF));
    voices.push_back(Bytes(VOICE_BYTES, 0x00));
    return voices;
}

Bytes normalized(Bytes voice) {
    voice_normalize(voice.data());
    return voice;
}

TEST(InstrumentFiles, EveryVoiceComesBackFromAFuiAndABank) {
    VoiceBank bank;
    const std::vector<Bytes> voices = voice_table();
    for (size_t i = 0; i < voices.size(); ++i) {
        const std::string name = "voice " + std::to_string(i);
        SCOPED_TRACE(name + ": " + hex_of(voices[i].data()));
        const Bytes file = fui_write(name, 0, 0, voices[i].data());
        InstrumentFile read;
        ASSERT_EQ(fui_read(file.data(), file.size(), &read), "");
        EXPECT_EQ(read.name, name);
        EXPECT_EQ(read.instrument, 0);
        EXPECT_EQ(hex_of(read.voice), hex_of(normalized(voices[i]).data()));
        EXPECT_EQ(read.notes, std::vector<std::string>{});
        BankVoice entry{name, {}, "comment " + name};
        std::memcpy(entry.voice, voices[i].data(), VOICE_BYTES);
        ASSERT_EQ(bank_add(&bank, entry), "");
    }
    VoiceBank back;
    ASSERT_EQ(bank_from_json(bank_to_json(bank), &back), "");
    ASSERT_EQ(back.voices.size(), voices.size());
    for (size_t i = 0; i < voices.size(); ++i) {
        EXPECT_EQ(back.voices[i].name, "voice " + std::to_string(i));
        EXPECT_EQ(back.voices[i].comment, "comment voice " + std::to_string(i));
        EXPECT_EQ(hex_of(back.voices[i].voice), hex_of(normalized(voices[i]).data())) << i;
    }
}

// The YM2413's own built-ins go by number; the other tone sets', which the
// tracker does not know, as user voices of their bytes.
TEST(InstrumentFiles, BuiltInsAreWrittenByNumberOnlyForTheYm2413sToneSet) {
    const uint8_t ignored[VOICE_BYTES] = {0x20, 0x21, 0, 0, 0xF0, 0xF0, 0, 0x0F};
    for (uint8_t set = 0; set < TONE_SETS; ++set) {
        for (uint8_t instrument = 1; instrument <= BUILTIN_INSTRUMENTS; ++instrument) {
            SCOPED_TRACE(std::to_string(set) + "/" + std::to_string(instrument));
            const Bytes file = fui_write("", set, instrument, ignored);
            InstrumentFile read;
            ASSERT_EQ(fui_read(file.data(), file.size(), &read), "");
            uint8_t expected[VOICE_BYTES];
            voice_builtin(set, instrument, expected);
            EXPECT_EQ(hex_of(read.voice), hex_of(expected));
            EXPECT_EQ(read.instrument, set == 0 ? instrument : 0);
            EXPECT_EQ(read.notes.size(), set == 0 ? 1u : 0u);
            EXPECT_EQ(read.name, "");
        }
    }
}

// E3 71 8A 5D F4 B2 63 A7: every field has its own value. The modulator:
// AM 1 VIB 1 EG 1 KSR 0 ML 3 KSL 2 TL 10 AR 15 DR 4 SL 6 RR 3 WS 1 FB 5;
// the carrier: AM 0 VIB 1 EG 1 KSR 1 ML 1 KSL 1 AR 11 DR 2 SL 10 RR 7 WS 1.
constexpr uint8_t DISTINCT[VOICE_BYTES] = {0xE3, 0x71, 0x8A, 0x5D, 0xF4, 0xB2, 0x63, 0xA7};

// Written by hand from the published layout of the FM feature.
const Bytes HAND_FUI = {
    'F', 'I', 'N', 'S', 228, 0, 13, 0,          // version 228, type OPLL
    'N', 'A', 5, 0, 'H', 'o', 'r', 'n', 0,      // the name
    'F', 'M', 21, 0,                            // the FM feature, 21 bytes
    0xF2,                                       // 2 operators, all enabled
    0x05,                                       // ALG (SUS) 0, FB 5
    0x09,                                       // AMS (DM) 1 at bit 3, FMS (DC) 1
    0x00, 0x00,                                 // patch 0 (user voice), block
    0x03, 0x0A, 0x2F, 0xC4, 0x00, 0x63, 0x08, 0x00,  // modulator
    0x81, 0x00, 0x2B, 0x22, 0x00, 0xA7, 0x08, 0x00,  // carrier
};

TEST(InstrumentFiles, AFuiIsWrittenByteForByteAsTheLayoutSays) {
    EXPECT_EQ(fui_write("Horn", 0, 0, DISTINCT), HAND_FUI);
}

// A .dmp by hand: version 11, the SMS, FM; LFO (DC) 1, FB 5, ALG (SUS) 0,
// LFO2 (DM) 1; records MULT TL AR DR SL RR AM RS DT D2R SSG. Its KSLs are 0
// or 1, all a .dmp can hold.
Bytes hand_dmp(uint8_t modulator_ksl, uint8_t modulator_dt) {
    Bytes file = {11, 0x03, 1, 1, 5, 0, 1};
    const Bytes modulator = {3, 10, 15, 4, 6, 3, 1, 0, modulator_dt, modulator_ksl, 8};
    const Bytes carrier = {1, 0, 11, 2, 10, 7, 0, 1, 1, 1, 8};
    file.insert(file.end(), modulator.begin(), modulator.end());
    file.insert(file.end(), carrier.begin(), carrier.end());
    file.resize(DMP_BYTES, 0);
    return file;
}

TEST(InstrumentFiles, ADmpWrittenByHandReadsAsItsVoice) {
    uint8_t piano[VOICE_BYTES];
    voice_builtin(0, 3, piano);
    struct Case {
        Bytes file;
        std::string voice;
        uint8_t instrument;
        std::vector<std::string> notes;
    } const cases[] = {
        {hand_dmp(1, 1), "E3 71 4A 5D F4 B2 63 A7", 0, {}},
        {hand_dmp(0, 1), "E3 71 0A 5D F4 B2 63 A7", 0, {}},
        {hand_dmp(2, 1), "E3 71 4A 5D F4 B2 63 A7", 0,
         {".dmp D2R 2 read as modulator KSL 1: a .dmp holds it as 0 or 1, as the open tracker reads it"}},
        {hand_dmp(0, 0x31), hex_of(piano), 3, {"built-in instrument 3 (piano) of the YM2413: its bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        InstrumentFile read;
        ASSERT_EQ(dmp_read(c.file.data(), c.file.size(), &read), "");
        EXPECT_EQ(hex_of(read.voice), c.voice);
        EXPECT_EQ(read.instrument, c.instrument);
        EXPECT_EQ(read.notes, c.notes);
    }
}

// What the voice does not keep is said; unknown features are skipped; an
// older file's FM feature has no block byte.
TEST(InstrumentFiles, AFuiReaderSaysWhatItLeavesOutAndSkipsWhatItDoesNotKnow) {
    Bytes file = HAND_FUI;
    file[22] = 0x15;  // ALG (SUS) 1
    file[35] = 0x05;  // carrier TL 5
    file.insert(file.end(), {'M', 'A', 2, 0, 0xAA, 0xBB, 'E', 'N', 0, 0, 'X', 'Y'});
    InstrumentFile read;
    ASSERT_EQ(fui_read(file.data(), file.size(), &read), "");
    EXPECT_EQ(hex_of(read.voice), hex_of(DISTINCT));
    EXPECT_EQ(read.name, "Horn");
    ASSERT_EQ(read.notes.size(), 2u);
    EXPECT_NE(read.notes[0].find("SUS"), std::string::npos) << read.notes[0];
    EXPECT_NE(read.notes[1].find("TL 5"), std::string::npos) << read.notes[1];

    Bytes older = HAND_FUI;
    older[4] = 200;
    older[19] = 20;
    older.erase(older.begin() + 25);  // the block byte
    ASSERT_EQ(fui_read(older.data(), older.size(), &read), "");
    EXPECT_EQ(hex_of(read.voice), hex_of(DISTINCT));
}

Bytes changed(Bytes file, size_t at, uint8_t value) {
    file.at(at) = value;
    return file;
}

Bytes cut(Bytes file, size_t size) {
    file.resize(size);
    return file;
}

TEST(InstrumentFiles, BadFilesAreRefusedWithWhatIsWrong) {
    const Bytes old_form = {'-', 'F', 'u', 'r', 'n', 'a', 'c', 'e', ' ', 'i', 'n', 's', 't', 'r', '.', '-', 0, 0};
    Bytes no_fm = cut(HAND_FUI, 17);
    struct Case {
        Bytes file;
        std::string error;
    } const fui_cases[] = {
        {{}, "does not start with \"FINS\""},
        {cut(HAND_FUI, 6), "truncated: 6 bytes"},
        {changed(HAND_FUI, 0, 'X'), "not a Furnace instrument"},
        {old_form, "older \"-Furnace instr.-\" form"},
        {changed(HAND_FUI, 6, 1), "type 1, not OPLL"},
        {cut(HAND_FUI, 40), "truncated: feature FM at byte 17 says 21 bytes, the file holds 19 more"},
        {cut(HAND_FUI, 19), "truncated: a feature at byte 17 without its code and length"},
        {changed(HAND_FUI, 21, 0xF1), "an FM feature of 1 operators"},
        {changed(HAND_FUI, 21, 0xF4), "truncated: an FM feature of 21 bytes, 4 operators need 37"},
        {changed(HAND_FUI, 24, 16), ".fui patch 16: not a voice"},
        {changed(HAND_FUI, 28, 0x14), ".fui AR 20: the modulator AR runs from 0 to 15"},
        {changed(HAND_FUI, 27, 0x40), ".fui TL 64: the modulator TL runs from 0 to 63"},
        {no_fm, "no FM feature"},
    };
    for (const Case& c : fui_cases) {
        SCOPED_TRACE(c.error);
        InstrumentFile read;
        const std::string error = fui_read(c.file.data(), c.file.size(), &read);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    const Bytes dmp = hand_dmp(1, 1);
    Bytes longer = dmp;
    longer.push_back(0);
    const Case dmp_cases[] = {
        {cut(dmp, 2), "truncated: 2 bytes"},
        {cut(dmp, 50), "truncated: 50 bytes"},
        {longer, "too long: 52 bytes"},
        {changed(dmp, 0, 9), "version 9; version 11 is read"},
        {changed(dmp, 1, 0x02), "system 0x02, not the YM2413"},
        {changed(dmp, 2, 0), "mode 0, not FM"},
        {changed(dmp, 4, 8), ".dmp FB 8: the modulator FB runs from 0 to 7"},
        {changed(dmp, 7 + 1, 64), ".dmp TL 64"},
        {changed(dmp, 7 + 11 + 0, 16), ".dmp MULT 16: the carrier ML runs from 0 to 15"},
        {changed(dmp, 3, 2), ".dmp LFO 2: the carrier WS runs from 0 to 1"},
    };
    for (const Case& c : dmp_cases) {
        SCOPED_TRACE(c.error);
        InstrumentFile read;
        const std::string error = dmp_read(c.file.data(), c.file.size(), &read);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
