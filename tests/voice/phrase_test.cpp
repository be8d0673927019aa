/*
 * Checks how phrases are built and played: a voice with the default scale and chord, or with a
 * parsed note list, becomes a list of timed key events; phrase_writes turns events into register
 * writes after the voice bytes; and phrase_sample_of_tick maps a tick to a chip sample. Events are
 * compared by parsed F-number and block, not by note name.
 */
#include "parse.h"
#include "phrase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint8_t VOICE[8] = {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x0F};

struct KeyAt {
    uint32_t tick;
    PhraseEventKind kind;
    int channel;
    const char* note;
};

// Each expected note is parsed with note_parse, so names and fnum@block compare alike; every
// key-on must carry instrument 0 and volume 0.
void expect_key_events(const Phrase& phrase, const std::vector<KeyAt>& expected) {
    ASSERT_EQ(phrase.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const PhraseEvent& event = phrase.events[i];
        const KeyAt& key = expected[i];
        ChipNote note{};
        ASSERT_TRUE(note_parse(key.note, &note));
        EXPECT_EQ(event.tick, key.tick);
        EXPECT_EQ(event.kind, key.kind);
        EXPECT_EQ(event.channel, key.channel);
        EXPECT_EQ(event.note.fnum, note.fnum);
        EXPECT_EQ(event.note.block, note.block);
        if (event.kind == PhraseEventKind::KeyOn) {
            EXPECT_EQ(event.instrument, 0);  // the user voice
            EXPECT_EQ(event.volume, 0);
        }
    }
}

constexpr PhraseEventKind ON = PhraseEventKind::KeyOn;
constexpr PhraseEventKind OFF = PhraseEventKind::KeyOff;

// Eight notes of 11,025 ticks, a chord of 44,100 and a release of 44,100:
// four seconds.
TEST(Phrase, DefaultPhraseIsTheScaleThenTheChordThenItsRelease) {
    const Phrase phrase = phrase_default(VOICE);
    // Ticks run at 44,100 a second: eight notes of 11,025 end at 88,200, the chord at 132,300 and
    // its release at 176,400; each key-off comes 9,922 ticks in, nine tenths of 11,025 (9,922.5)
    // rounded down.
    EXPECT_EQ(phrase.end_tick, 176400u);
    expect_key_events(phrase, {
        {0, ON, 0, "C4"}, {9922, OFF, 0, "C4"},
        {11025, ON, 0, "D4"}, {20947, OFF, 0, "D4"},
        {22050, ON, 0, "E4"}, {31972, OFF, 0, "E4"},
        {33075, ON, 0, "F4"}, {42997, OFF, 0, "F4"},
        {44100, ON, 0, "G4"}, {54022, OFF, 0, "G4"},
        {55125, ON, 0, "A4"}, {65047, OFF, 0, "A4"},
        {66150, ON, 0, "B4"}, {76072, OFF, 0, "B4"},
        {77175, ON, 0, "C5"}, {87097, OFF, 0, "C5"},
        {88200, ON, 0, "C4"}, {88200, ON, 1, "E4"}, {88200, ON, 2, "G4"},
        {132300, OFF, 0, "C4"}, {132300, OFF, 1, "E4"}, {132300, OFF, 2, "G4"},
    });
}

TEST(Phrase, NotesArePlayedInTurnAsTheScaleThenReleased) {
    std::vector<ChipNote> notes;
    std::string bad;
    ASSERT_TRUE(phrase_parse_notes("A3,277@4", &notes, &bad));
    const Phrase phrase = phrase_of_notes(VOICE, notes);
    // Two notes and then the release, with no chord.
    EXPECT_EQ(phrase.end_tick, 2 * 11025u + 44100u);
    expect_key_events(phrase, {
        {0, ON, 0, "A3"}, {9922, OFF, 0, "A3"},
        {11025, ON, 0, "277@4"}, {20947, OFF, 0, "277@4"},
    });
}

TEST(Phrase, RefusesANoteListWithSomethingThatIsNoNote) {
    struct Case {
        const char* list;
        const char* bad;
    } const cases[] = {
        {"", ""}, {"C4,", ""}, {",C4", ""}, {"C4,H4,D4", "H4"}, {"C4 E4", "C4 E4"}, {"512@4", "512@4"},
    };
    // An empty list or an empty item reports "" as the bad item; a space is no separator, and 512
    // is past the largest 9-bit F-number, 511.
    for (const Case& c : cases) {
        std::vector<ChipNote> notes;
        // Preset so the check sees the bad item written, even when it is empty.
        std::string bad = "unset";
        EXPECT_FALSE(phrase_parse_notes(c.list, &notes, &bad)) << c.list;
        EXPECT_EQ(bad, c.bad) << c.list;
    }
}

// The voice goes first; a key on sets the instrument and volume, then the
// F-number, then keys on; a key off keeps the note so it releases at pitch.
TEST(Phrase, KeyEventsBecomeRegisterWritesAfterTheVoice) {
    Phrase phrase{};
    std::copy(VOICE, VOICE + 8, phrase.voice);
    PhraseEvent on{};
    on.tick = 5;
    on.kind = PhraseEventKind::KeyOn;
    on.channel = 7;
    on.note = {345, 3};  // C4
    on.instrument = 3;
    on.volume = 9;
    PhraseEvent write{};
    write.tick = 6;
    write.kind = PhraseEventKind::Write;
    write.address = 0x0E;
    write.data = 0x20;
    PhraseEvent off = on;
    off.tick = 7;
    off.kind = PhraseEventKind::KeyOff;
    phrase.events = {on, write, off};
    phrase.end_tick = 8;

    // Key-on on channel 7: 0x37 gets instrument 3 high and volume 9 low (0x39); 0x17 the low byte
    // of F-number 345 = 0x159 (0x59); 0x27 the key bit 0x10, block 3 shifted left one and F-number
    // bit 8 (0x17). Key-off clears only 0x10, leaving 0x07; end_tick adds no write.
    struct Expected {
        uint32_t tick;
        int address;
        int data;
    } const expected[] = {
        {0, 0x00, 0x20}, {0, 0x01, 0x21}, {0, 0x02, 0x00}, {0, 0x03, 0x08},
        {0, 0x04, 0xF0}, {0, 0x05, 0xF0}, {0, 0x06, 0x00}, {0, 0x07, 0x0F},
        {5, 0x37, 0x39}, {5, 0x17, 0x59}, {5, 0x27, 0x17},
        {6, 0x0E, 0x20},
        {7, 0x27, 0x07},
    };
    const std::vector<PhraseWrite> writes = phrase_writes(phrase);
    ASSERT_EQ(writes.size(), std::size(expected));
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].tick, expected[i].tick);
        EXPECT_EQ(writes[i].address, expected[i].address);
        EXPECT_EQ(writes[i].data, expected[i].data);
    }
}

TEST(Phrase, TicksMapToTheChipSampleBelowThem) {
    struct Case {
        uint32_t tick;
        uint32_t sample;
    } const cases[] = {
        {0, 0}, {1, 1}, {8, 9}, {9922, 11185}, {44100, 49716},
        {176400, 198864},  // tick x 49,716 beyond 32 bits
    };
    // A tick is tick × 49,716 / 44,100 samples rounded down: 8 gives 9.02, so 9; 176,400 × 49,716
    // is 8,769,902,400, past 32 bits, and gives 198,864.
    for (const Case& c : cases) {
        EXPECT_EQ(phrase_sample_of_tick(c.tick), c.sample) << c.tick;
    }
}

}  // namespace
