// ym2413-vantor voice, run as a user runs it.
#include "console_run.h"
#include "parse.h"
#include "phrase.h"
#include "phrase_wav.h"
#include "scratch.h"
#include "vgm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The same eight bytes as `VOICE`, written as arguments.
const std::vector<std::string> VOICE_ARGS = {"voice", "20", "21", "00", "08", "F0", "F0", "00", "0F"};
constexpr uint8_t VOICE[8] = {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x0F};

// Extra options go after the eight voice bytes.
std::vector<std::string> voice_args(const std::vector<std::string>& more) {
    std::vector<std::string> args = VOICE_ARGS;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string as_text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(VoiceCommand, WritesTheWavAndVgmOfThePhrase) {
    std::vector<ChipNote> notes;
    std::string bad;
    // The notes are parsed here so the test can build the phrase that the command is expected to
    // make from the same list.
    ASSERT_TRUE(phrase_parse_notes("A3,Bb3,277@4", &notes, &bad));
    struct Case {
        std::vector<std::string> more;
        Phrase phrase;
    } const cases[] = {
        {{}, phrase_default(VOICE)},
        {{"--notes", "A3,Bb3,277@4"}, phrase_of_notes(VOICE, notes)},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        // Every case names both output files, with --vgm given before --wav.
        std::vector<std::string> more = {"--vgm", "v.vgm", "--wav", "w.wav"};
        more.insert(more.end(), c.more.begin(), c.more.end());
        const ConsoleRun run = run_console(dir.path(), voice_args(more));
        ASSERT_EQ(run.status, 0) << run.err;
        // w.wav is reported before v.vgm, even though --vgm comes first on the command line.
        EXPECT_EQ(run.out, "wrote w.wav\nwrote v.vgm\n");
        std::vector<uint8_t> wav;
        ASSERT_TRUE(phrase_wav(c.phrase, &wav));
        // The files must equal, byte for byte, what phrase_wav and phrase_vgm produce for the
        // expected phrase.
        EXPECT_EQ(read_file(dir.file("w.wav")), as_text(wav));
        EXPECT_EQ(read_file(dir.file("v.vgm")), as_text(phrase_vgm(c.phrase)));
        // Only the two named files exist afterwards, so no temporary file is left behind.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"v.vgm", "w.wav"}));
    }
}

// Every field in its place: the bytes decode by hand to distinct values.
TEST(VoiceCommand, WithoutFilesShowsTheFieldsAndTheCopyForms) {
    ScratchDir dir;
    const ConsoleRun run =
        run_console(dir.path(), {"voice", "0xE3", "71", "8a", "5D", "F4", "B2", "63", "0XA7"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A worked decoding: E3 is 1110 0011 in binary, so the modulator shows AM 1, VIB 1, EG 1, KSR
    // 0 and ML 3.
    EXPECT_EQ(run.out,
              "registers 00-07: E3 71 8A 5D F4 B2 63 A7\n"
              "           AM VIB  EG KSR  ML KSL  AR  DR  SL  RR  WS  TL  FB\n"
              "modulator   1   1   1   0   3   2  15   4   6   3   1  10   5\n"
              "carrier     0   1   1   1   1   1  11   2  10   7   1\n"
              "\n"
              "C:\n"
              "const unsigned char voice[8] = {0xE3, 0x71, 0x8A, 0x5D, 0xF4, 0xB2, 0x63, 0xA7};\n"
              "\n"
              "assembler:\n"
              "\tdb $E3,$71,$8A,$5D\n"
              "\tdb $F4,$B2,$63,$A7\n");
    EXPECT_EQ(run.err, "");
    // Without --wav or --vgm, no file is written.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(VoiceCommand, HelpSaysHowToUseIt) {
    ScratchDir dir;
    const ConsoleRun run = run_console(dir.path(), {"voice", "--help"});
    EXPECT_EQ(run.status, 0);
    // rfind from position 0 returning 0 means the output starts with the usage line.
    EXPECT_EQ(run.out.rfind("Usage: ym2413-vantor voice B0 B1 B2 B3 B4 B5 B6 B7 [--notes LIST]", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("--vgm FILE"), std::string::npos);
    // The top-level help also lists the voice command.
    EXPECT_NE(run_console(dir.path(), {"--help"}).out.find("  voice "), std::string::npos);
}

// Bad input: its error, its exit status, no file made and an existing
// target left as it was, also when only the second file fails.
TEST(VoiceCommand, BadInputGetsItsErrorAndLeavesNoFile) {
    ScratchDir unwritable;
    // The write-failure cases below point into this directory.
    unwritable.make_unwritable();
    // Usage errors expect status 2 and write failures expect 1. The text checked is only a part of
    // the message.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    } const cases[] = {
        {{"voice", "20", "21", "00", "08", "F0", "F0", "00", "--wav", "w.wav"}, 2,
         "expected 8 voice bytes B0 ... B7, got '7'"},
        {voice_args({"0F", "--wav", "w.wav"}), 2, "got '9'"},
        {{"voice", "20", "21", "00", "08", "F0", "F0", "00", "100", "--wav", "w.wav"}, 2,
         "B7 must be two hex digits (00-FF, 0x allowed), not '100'"},
        {{"voice", "2", "21", "00", "08", "F0", "F0", "00", "0F", "--wav", "w.wav"}, 2, "B0 must be"},
        {{"voice", "20", "21", "00", "08", "F0", "F0", "0x0", "0F", "--wav", "w.wav"}, 2, "B6 must be"},
        {voice_args({"--notes", "C4,H4", "--wav", "w.wav"}), 2, "not a note (C4, F#3, Bb5 or 277@4): 'H4'"},
        {voice_args({"--notes", "C4,,D4", "--wav", "w.wav"}), 2, "not a note"},
        {voice_args({"--wav"}), 2, "expected a value after '--wav'"},
        {voice_args({"--wav", "", "--vgm", "v.vgm"}), 2, "expected a value after '--wav'"},
        {voice_args({"--wav", "w.wav", "--wav", "x.wav"}), 2, "given twice: '--wav'"},
        {voice_args({"--wav", "w.wav", "--vgm", "w.wav"}), 2, "--wav and --vgm name the same file"},
        {voice_args({"--mp3", "w.mp3"}), 2, "unknown option '--mp3'"},
        {voice_args({"--wav", unwritable.file("w.wav")}), 1, unwritable.file("w.wav") + ": "},
        {voice_args({"--wav", "w.wav", "--vgm", unwritable.file("v.vgm")}), 1, "v.vgm: "},
        {voice_args({"--wav", "w.wav", "--vgm", "missing/v.vgm"}), 1, "missing/v.vgm: "},
        {voice_args({"--vgm", "v.vgm", "--wav", "."}), 1, ".: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ScratchDir dir;
        // A file left by an earlier run: each failure, including one where w.wav could be written
        // but v.vgm could not, must leave it unchanged.
        write_file(dir.file("v.vgm"), "earlier");
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // Every error message is prefixed with the program's name.
        EXPECT_NE(run.err.find("ym2413-vantor: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // Only the earlier file remains, so w.wav is not left behind even in the cases where only
        // v.vgm fails.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"v.vgm"});
        EXPECT_EQ(read_file(dir.file("v.vgm")), "earlier");
    }
}

}  // namespace
