// The VGM file read back as a player would: its header and tag against the
// values the format and the lab fix, its commands played through the chip.
#include "parse.h"
#include "phrase.h"
#include "phrase_wav.h"
#include "vgm.h"
#include "ym2413.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The voice bytes, which the header test expects to see again as two-digit hex in the first field
// of the tag.
constexpr uint8_t VOICE[8] = {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x0F};

uint32_t u32_at(const std::vector<uint8_t>& file, size_t at) {
    // The bytes are read little-endian, so 10 B1 02 00 gives 0x0002B110 = 176,400. The top byte is
    // widened before its shift to 24 so that it is not shifted as a signed int.
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
}

// One 0x51 command, stamped with the tick the reader had reached when it met the command.
struct ReadWrite {
    uint32_t tick;
    uint8_t address;
    uint8_t data;
};

// The commands from 0x80 up to 0x66: the writes at their ticks, the ticks
// in all, the command bytes met, and where the end command lies.
struct ReadCommands {
    std::vector<ReadWrite> writes;
    uint32_t ticks = 0;
    std::set<uint8_t> kinds;
    size_t end_at = 0;
};

// Reading starts at 0x80, where the header's data offset (0x4C, counted from 0x34) points, and
// adds up every wait as it goes.
ReadCommands read_commands(const std::vector<uint8_t>& file) {
    ReadCommands read;
    size_t at = 0x80;
    while (at < file.size()) {
        const uint8_t command = file[at];
        // All short waits 0x70-0x7F are recorded as 0x70, so `kinds` only tells whether some short
        // wait occurred.
        read.kinds.insert(command >= 0x70 && command <= 0x7F ? 0x70 : command);
        if (command == 0x66) {
            read.end_at = at;
            return read;
        }
        if (command == 0x51) {
            read.writes.push_back({read.ticks, file[at + 1], file[at + 2]});
            at += 3;
        } else if (command == 0x61) {
            // The wait count is 16 bits, low byte first, so it holds at most 65,535.
            read.ticks += file[at + 1] | file[at + 2] << 8;
            at += 3;
        } else if (command == 0x62 || command == 0x63) {
            read.ticks += command == 0x62 ? 735 : 882;
            at += 1;
        } else if (command >= 0x70 && command <= 0x7F) {
            // 0x7n waits n + 1 ticks: 0x70 waits 1 and 0x7F waits 16.
            read.ticks += command - 0x70 + 1;
            at += 1;
        } else {
            // The length of an unknown command is not known, so reading stops here.
            ADD_FAILURE() << "unknown command " << int(command) << " at " << at;
            return read;
        }
    }
    // The bytes ran out before a 0x66 appeared.
    ADD_FAILURE() << "no end command";
    return read;
}

// The writes played on chip_create(3579545, 49716), each before sample
// floor(tick x 49,716 / 44,100), samples times four and clamped.
std::vector<int16_t> play(const std::vector<ReadWrite>& writes, uint32_t ticks) {
    Ym2413Chip* chip = chip_create(3579545, 49716);
    // The product is taken in 64 bits because tick × 49,716 passes 2^32 at about 86,400 ticks. For
    // example, tick 735 gives 36,541,260 / 44,100, which is sample 828.
    const auto sample_of = [](uint32_t tick) { return size_t(uint64_t(tick) * 49716 / 44100); };
    std::vector<int16_t> samples;
    // Does nothing when `samples` has already reached `end`, so several writes on one tick go in
    // back to back.
    const auto render_to = [&](size_t end) {
        while (samples.size() < end) {
            // The gain is applied in 32 bits so the clamp below can catch values that fall outside
            // int16.
            const int32_t scaled = chip_render_mono(chip) * 4;
            samples.push_back(int16_t(scaled > 32767 ? 32767 : scaled < -32768 ? -32768 : scaled));
        }
    };
    for (const ReadWrite& write : writes) {
        render_to(sample_of(write.tick));
        chip_write_register(chip, write.address, write.data);
    }
    // Renders on from the last write up to the total tick count.
    render_to(sample_of(ticks));
    chip_destroy(chip);
    return samples;
}

// Each code unit becomes two bytes, low byte first, with no byte-order mark.
std::vector<uint8_t> utf16(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

TEST(Vgm, HeaderAndTagHoldTheLabsValues) {
    const std::vector<uint8_t> file = phrase_vgm(phrase_default(VOICE));
    const ReadCommands read = read_commands(file);
    // The GD3 tag begins directly after the end command.
    const size_t gd3 = read.end_at + 1;
    // Fails when no end command was found, since `end_at` is then left at 0.
    ASSERT_GT(gd3, 0x80u);

    // The header starts as all zeros, so every field that `put` does not set must be zero in the
    // file.
    std::vector<uint8_t> header(0x80, 0);
    const auto put = [&header](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = uint8_t(value >> (8 * i));
        }
    };
    std::memcpy(header.data(), "Vgm ", 4);
    // The end-of-file offset is counted from 0x04.
    put(0x04, uint32_t(file.size() - 4));
    // Version 1.51, in BCD.
    put(0x08, 0x00000151);
    put(0x10, 3579545);
    // The GD3 offset is counted from its own field at 0x14.
    put(0x14, uint32_t(gd3 - 0x14));
    put(0x18, 176400);  // the default phrase, in 44,100 Hz samples
    // 0x34 + 0x4C = 0x80, which is where the commands begin.
    put(0x34, 0x4C);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 0x80), header);

    // Eleven null-terminated fields: the title first, the program's name in the tenth, and every
    // other field empty.
    const std::u16string fields = std::u16string(u"YM2413 voice 20 21 00 08 F0 F0 00 0F") + u'\0'
                                  + u'\0' + u'\0' + u'\0' + u'\0' + u'\0' + u'\0' + u'\0' + u'\0'
                                  + u"YM2413 Vantor" + u'\0' + u'\0';
    const std::vector<uint8_t> strings = utf16(fields);
    // "Gd3 " is followed by version 0x100, little-endian, and then the byte length of the strings.
    // Only the low two bytes of the length are filled in.
    std::vector<uint8_t> tag = {'G', 'd', '3', ' ', 0x00, 0x01, 0x00, 0x00,
                                uint8_t(strings.size()), uint8_t(strings.size() >> 8), 0, 0};
    tag.insert(tag.end(), strings.begin(), strings.end());
    // The tag runs to the end of the file, so nothing may follow it.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + long(gd3), file.end()), tag);
}

// Nine channels on one note in step, loud enough to be clamped.
Phrase loud_phrase() {
    Phrase phrase = phrase_default(VOICE);
    phrase.events.clear();
    for (int channel = 0; channel < 9; ++channel) {
        PhraseEvent on{};
        on.kind = PhraseEventKind::KeyOn;
        on.channel = uint8_t(channel);
        on.note = {290, 4};
        on.instrument = 3;
        phrase.events.push_back(on);
    }
    // A tenth of a second at 44,100 ticks per second.
    phrase.end_tick = 4410;
    return phrase;
}

TEST(Vgm, CommandsPlayedThroughTheChipGiveTheWavsSamples) {
    std::vector<ChipNote> notes;
    std::string bad;
    // The list mixes note names with the raw form "511@7".
    ASSERT_TRUE(phrase_parse_notes("A2,C#6,511@7", &notes, &bad));
    for (const Phrase& phrase : {phrase_default(VOICE), phrase_of_notes(VOICE, notes), loud_phrase()}) {
        const std::vector<uint8_t> vgm = phrase_vgm(phrase);
        const ReadCommands read = read_commands(vgm);
        // The waits read back add up to the sample total the header states at 0x18.
        EXPECT_EQ(read.ticks, u32_at(vgm, 0x18));
        std::vector<int16_t> samples;
        ASSERT_TRUE(phrase_render(phrase, &samples));
        // Replaying the VGM must reproduce phrase_render sample for sample, so the renderer
        // follows the same timing, gain and clamp as `play`.
        EXPECT_EQ(play(read.writes, read.ticks), samples);
    }
    std::vector<int16_t> loud;
    ASSERT_TRUE(phrase_render(loud_phrase(), &loud));
    // Shows that the loud phrase really reaches the clamp, so the clamp path is part of the
    // comparison above.
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
}

TEST(Vgm, WavFileHoldsTheRenderedSamplesAfterItsHeader) {
    const Phrase phrase = phrase_default(VOICE);
    std::vector<uint8_t> wav;
    ASSERT_TRUE(phrase_wav(phrase, &wav));
    std::vector<int16_t> samples;
    ASSERT_TRUE(phrase_render(phrase, &samples));
    // 176,400 ticks × 49,716 / 44,100 = 4 × 49,716 = 198,864 samples.
    ASSERT_EQ(samples.size(), 198864u);
    // The size is a 44-byte header plus 2 bytes for each mono 16-bit sample.
    ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file.
    EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
    // The WAV's sample rate is the chip's rate, not 44,100.
    EXPECT_EQ(u32_at(wav, 24), 49716u);
    EXPECT_EQ(u32_at(wav, 40), 2 * samples.size());
    EXPECT_EQ(std::memcmp(wav.data() + 44, samples.data(), 2 * samples.size()), 0);
}

// Gaps of every size the commands cover: the short waits 1-16, a 60th and
// a 50th of a second, 0x61 up to 65,535 ticks and longer gaps split.
TEST(Vgm, WaitsOfEverySizeReadBackToTheWritesTicks) {
    Phrase phrase = phrase_default(VOICE);
    phrase.events.clear();
    uint32_t tick = 0;
    // A gap of 0 puts a write on the tick of the one before it. A gap of 65,536 is one more than a
    // single 0x61 can hold.
    for (const uint32_t gap : {0u, 1u, 16u, 17u, 735u, 882u, 736u, 65535u, 65536u, 200000u}) {
        tick += gap;
        PhraseEvent write{};
        write.tick = tick;
        write.kind = PhraseEventKind::Write;
        write.address = 0x30;
        // The data byte is the low byte of the gap, so each write can be told apart.
        write.data = uint8_t(gap);
        phrase.events.push_back(write);
    }
    // Ending 3 ticks after the last write leaves a wait after it.
    phrase.end_tick = tick + 3;
    const std::vector<PhraseWrite> expected = phrase_writes(phrase);
    const ReadCommands read = read_commands(phrase_vgm(phrase));
    ASSERT_EQ(read.writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.writes[i].tick, expected[i].tick) << i;
        EXPECT_EQ(read.writes[i].data, expected[i].data) << i;
    }
    EXPECT_EQ(read.ticks, phrase.end_tick);
    // Exactly these command kinds appear, and no others.
    EXPECT_EQ(read.kinds, (std::set<uint8_t>{0x51, 0x61, 0x62, 0x63, 0x66, 0x70}));
}

}  // namespace
