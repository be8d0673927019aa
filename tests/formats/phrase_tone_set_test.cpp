// A phrase played with another tone set, and at the converter's rates.
#include "phrase_wav.h"
#include "vgm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// C4 on channel 0 with instrument `instrument`, held, then released.
Phrase one_note(const uint8_t voice[VOICE_BYTES], uint8_t instrument, uint8_t tone_set) {
    // One note is enough here: each test compares whole renders, so what differs between them is
    // only the voice, instrument and tone set that sound it.
    std::vector<ChipNote> notes(1);
    // MIDI note 60 is C4.
    note_from_midi(60, &notes[0]);
    Phrase phrase = phrase_of_notes(voice, notes);
    // The instrument is set on every event after the phrase is built, so the same note and timing
    // serve a user voice (instrument 0) and a built-in alike.
    for (PhraseEvent& event : phrase.events) {
        event.instrument = instrument;
    }
    // The tone set is a field of the phrase, not of its events, so it applies to the whole render.
    phrase.tone_set = tone_set;
    return phrase;
}

// A built-in of tone set 1 or 2 sounds as the user voice of its bytes;
// with the YM2413's set the same instrument sounds otherwise.
TEST(PhraseToneSet, TheToneSetsBuiltInsSoundAsTheirBytes) {
    const uint8_t silent[VOICE_BYTES] = {};
    // Set 0, the YM2413's own, is the reference the other sets are told apart from, so the loop
    // starts at 1.
    for (uint8_t set = 1; set < TONE_SETS; ++set) {
        for (const uint8_t instrument : {1, 6, 13}) {
            SCOPED_TRACE(std::to_string(set) + "/" + std::to_string(instrument));
            uint8_t bytes[VOICE_BYTES];
            voice_builtin(set, instrument, bytes);
            std::vector<int16_t> builtin;
            std::vector<int16_t> user;
            std::vector<int16_t> ym2413;
            // The same instrument is rendered three ways: as a built-in of this set, as instrument
            // 0 with the set's bytes as its user voice, and as a built-in of set 0. The user voice
            // given with a built-in is all zeros.
            ASSERT_TRUE(phrase_render(one_note(silent, instrument, set), &builtin));
            ASSERT_TRUE(phrase_render(one_note(bytes, 0, 0), &user));
            ASSERT_TRUE(phrase_render(one_note(silent, instrument, 0), &ym2413));
            EXPECT_EQ(builtin, user);
            EXPECT_NE(builtin, ym2413);
        }
    }
    // A VGM's notes name only a tone set other than 0; set 0 gives an empty string.
    EXPECT_EQ(vgm_notes(0), "");
    EXPECT_NE(vgm_notes(2).find("tone set 2"), std::string::npos);
}

TEST(PhraseToneSet, TheWavAtEachRateHoldsThePhrasesLengthAtThatRate) {
    const uint8_t voice[VOICE_BYTES] = {0x20, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
    const Phrase phrase = phrase_default(voice);
    std::vector<int16_t> own;
    ASSERT_TRUE(phrase_render(phrase, &own));
    for (const uint32_t rate : {49716u, 48000u, 44100u}) {
        SCOPED_TRACE(rate);
        std::vector<uint8_t> wav;
        ASSERT_TRUE(phrase_wav(phrase, &wav, rate));
        // The phrase's ticks are 44.1 kHz samples, scaled to the rate and truncated. The product
        // is taken in 64 bits so a long phrase cannot overflow. At 48000 Hz, a phrase of 44100
        // ticks gives 48000 samples.
        const size_t samples = size_t(uint64_t(phrase.end_tick) * rate / 44100);
        // A 44-byte header, then two bytes for each 16-bit mono sample.
        ASSERT_EQ(wav.size(), 44 + 2 * samples);
        uint32_t header_rate;
        // Bytes 24 to 27 of the WAV header hold the sample rate, little-endian.
        std::memcpy(&header_rate, wav.data() + 24, 4);
        EXPECT_EQ(header_rate, rate);
        int16_t loudest = 0;
        for (size_t i = 44; i < wav.size(); i += 2) {
            // Each sample is rebuilt from its low byte and then its high byte.
            loudest = std::max<int16_t>(loudest, int16_t(wav[i] | wav[i + 1] << 8));
        }
        EXPECT_GT(loudest, 1000);  // the converter's output sounds
    }
    std::vector<uint8_t> default_wav;
    std::vector<uint8_t> own_rate_wav;
    // With no rate given, the WAV equals the one at 49716 Hz.
    ASSERT_TRUE(phrase_wav(phrase, &default_wav));
    ASSERT_TRUE(phrase_wav(phrase, &own_rate_wav, 49716));
    EXPECT_EQ(default_wav, own_rate_wav);
}

}  // namespace
