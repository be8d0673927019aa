// The console's voice files, run as a user runs them: voice reading and
// writing .fui, .dmp and banks, bank listing them, rip reading VGM and VGZ.
#include "console_run.h"
#include "fui.h"
#include "bank_json.h"
#include "phrase_wav.h"
#include "scratch.h"
#include "vgm.h"
#include "vgm_builder.h"
#include "vgm_rip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// The voice E3 71 8A 5D F4 B2 63 A7, spelled as typed on the command line and then as bytes.
const std::vector<std::string> VOICE_BYTES_ARGS = {"E3", "71", "8A", "5D", "F4", "B2", "63", "A7"};
constexpr uint8_t VOICE[VOICE_BYTES] = {0xE3, 0x71, 0x8A, 0x5D, 0xF4, 0xB2, 0x63, 0xA7};

// Builds the command "voice B0 ... B7" followed by any options.
std::vector<std::string> voice_args(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"voice"};
    args.insert(args.end(), VOICE_BYTES_ARGS.begin(), VOICE_BYTES_ARGS.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The copy keeps zero bytes, so binary files compare whole against read_file's text.
std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// What `voice` prints of the voice E3 71 8A 5D F4 B2 63 A7 without files.
std::string shown_voice() {
    // A fresh directory, so the voice has no file to come from. Reading a voice from a file must
    // print its name line and then exactly this text.
    ScratchDir dir;
    return run_console(dir.path(), voice_args({})).out;
}

// Writes the bytes, then zeros in 1 MiB pieces until at least zeros_after have gone out. 64 MiB
// takes 64 pieces, and with the song before them the data inflates past 67108864 bytes.
void write_gzip(const std::string& path, const Bytes& bytes, size_t zeros_after = 0) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
    const std::vector<uint8_t> zeros(1 << 20, 0);
    for (size_t written = 0; written < zeros_after; written += zeros.size()) {
        ASSERT_EQ(gzwrite(file, zeros.data(), unsigned(zeros.size())), int(zeros.size()));
    }
    // gzclose flushes what zlib still holds, and Z_OK shows the file was finished.
    ASSERT_EQ(gzclose(file), Z_OK);
}

TEST(VoiceFilesCommand, AVoiceGoesToAFuiAndABankAndComesBackFromEach) {
    ScratchDir dir;
    // The bank has an extra key, x, which must survive the write.
    write_file(dir.file("b.json"), "{\"voices\": [{\"name\": \"lead\", \"voice\": \"20 21 00 00 F0 F0 00 0F\", \"x\": 1}]}");
    ConsoleRun run = run_console(dir.path(), voice_args({"--fui", "h.fui", "--bank", "b.json", "--name", "Horn"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // One line for each file written: the .fui, then the bank.
    EXPECT_EQ(run.out, "wrote h.fui\nwrote b.json\n");
    // The command's .fui is byte for byte what fui_write makes of the same name and voice.
    EXPECT_EQ(read_file(dir.file("h.fui")), text_of(fui_write("Horn", 0, 0, VOICE)));

    run = run_console(dir.path(), {"voice", "h.fui"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "name: Horn\n" + shown_voice());
    // FILE.json#NAME picks a voice out of a bank by its name.
    run = run_console(dir.path(), {"voice", "b.json#Horn"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "name: Horn\n" + shown_voice());

    // Read from the bank, added to it again under another name.
    run = run_console(dir.path(), {"voice", "b.json#lead", "--name", "lead 2", "--bank", "b.json"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = run_console(dir.path(), {"bank", "b.json"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Listed in bank order from 1: lead, Horn from the first run, then lead 2.
    EXPECT_EQ(run.out,
              "b.json: 3 voices\n"
              "  1  20 21 00 00 F0 F0 00 0F  lead\n"
              "  2  E3 71 8A 5D F4 B2 63 A7  Horn\n"
              "  3  20 21 00 00 F0 F0 00 0F  lead 2\n");
    // The unknown key is still in the file after two writes.
    EXPECT_NE(read_file(dir.file("b.json")).find("\"x\": 1"), std::string::npos);
    // No file other than the two named is left in the directory.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.json", "h.fui"}));
}

// A .dmp's built-in stays one in the .fui made of it; what the reader
// collapses is said.
TEST(VoiceFilesCommand, ADmpIsReadWithItsNotesAndConvertsToAFui) {
    ScratchDir dir;
    Bytes piano = {11, 0x13, 1, 0, 0, 0, 0, 1, 0, 15, 0, 0, 0, 0, 0, 0x30, 2, 0};
    // 51 bytes, the full size of a .dmp, with zeros after the given ones.
    piano.resize(51, 0);
    write_file(dir.file("p.dmp"), text_of(piano));
    const ConsoleRun run = run_console(dir.path(), {"voice", "p.dmp", "--fui", "p.fui", "--name", "Piano"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each note the reader gives is printed before the line for the file written.
    EXPECT_EQ(run.out,
              "note: .dmp D2R 2 read as modulator KSL 1: a .dmp holds it as 0 or 1, as the open tracker reads it\n"
              "note: built-in instrument 3 (piano) of the YM2413: its bytes\n"
              "wrote p.fui\n");
    uint8_t builtin[VOICE_BYTES];
    voice_builtin(0, 3, builtin);
    // The .fui names built-in 3 and holds that instrument's bytes from tone set 0.
    EXPECT_EQ(read_file(dir.file("p.fui")), text_of(fui_write("Piano", 0, 3, builtin)));
}

TEST(VoiceFilesCommand, RateAndToneSetShapeTheWavAndTheVgmSaysWhichToneSet) {
    ScratchDir dir;
    const ConsoleRun run =
        run_console(dir.path(), voice_args({"--wav", "w.wav", "--vgm", "v.vgm", "--rate", "44100", "--tone-set", "2"}));
    ASSERT_EQ(run.status, 0) << run.err;
    Phrase phrase = phrase_default(VOICE);
    // The expected files come from the library, with the same phrase, tone set 2 and rate.
    phrase.tone_set = 2;
    Bytes wav;
    ASSERT_TRUE(phrase_wav(phrase, &wav, 44100));
    EXPECT_EQ(read_file(dir.file("w.wav")), text_of(wav));
    EXPECT_EQ(read_file(dir.file("v.vgm")), text_of(phrase_vgm(phrase)));
    // At 44100 Hz each tick is one sample: a 44-byte header and then two bytes per tick.
    EXPECT_EQ(wav.size(), 44 + 2 * size_t(phrase.end_tick));  // 44,100 Hz: one sample a tick
    // 44100 is 0x00AC44, so it fits in the three bytes read from offset 24; the fourth byte is
    // zero.
    EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 44100);
    // "tone set 2" in UTF-16LE: each character is followed by a zero byte, except the last, for 19
    // bytes. The literal is split before the 2 so that the zero and the 2 are not read as one
    // octal escape.
    EXPECT_NE(read_file(dir.file("v.vgm")).find(std::string("t\0o\0n\0e\0 \0s\0e\0t\0 \0" "2", 19)),
              std::string::npos);
}

TEST(VoiceFilesCommand, RipListsAVgmOrVgzAndWritesItsBank) {
    ScratchDir dir;
    const Bytes song = vgm_song();
    write_file(dir.file("song.vgm"), text_of(song));
    // The .vgz is the same song gzipped, so both files must give the same report.
    write_gzip(dir.file("song.vgz"), song);
    VgmRip rip;
    ASSERT_EQ(vgm_rip(song.data(), song.size(), &rip), "");
    for (const char* name : {"song.vgm", "song.vgz"}) {
        SCOPED_TRACE(name);
        const ConsoleRun run = run_console(dir.path(), {"rip", name});
        ASSERT_EQ(run.status, 0) << run.err;
        // The bank goes beside the input, named after its stem plus _voices.json. Its comments
        // take the file name as given on the command line.
        EXPECT_EQ(run.out, vgm_rip_report(rip) + "wrote song_voices.json\n");
        EXPECT_EQ(read_file(dir.file("song_voices.json")), bank_to_json(vgm_rip_bank(rip, name)));
    }
    // -o names the bank instead, and an absolute input path is accepted.
    const ConsoleRun run = run_console(dir.path(), {"rip", dir.file("song.vgz"), "-o", "mine.json"});
    EXPECT_EQ(run.status, 0) << run.err;
    // mine.json is added, and the earlier files stay.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"mine.json", "song.vgm", "song.vgz", "song_voices.json"}));
}

TEST(VoiceFilesCommand, AVgmWrittenByVoiceRipsToItsOwnVoice) {
    ScratchDir dir;
    // voice writes v.vgm, and rip writes v_voices.json. That bank's only voice, voice 1, must read
    // back as the voice it started from.
    ASSERT_EQ(run_console(dir.path(), voice_args({"--vgm", "v.vgm"})).status, 0);
    ASSERT_EQ(run_console(dir.path(), {"rip", "v.vgm"}).status, 0);
    const ConsoleRun run = run_console(dir.path(), {"voice", "v_voices.json#voice 1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "name: voice 1\n" + shown_voice());
}

// Every bad input: its message, its status, and no file made or changed.
TEST(VoiceFilesCommand, BadFilesAndUsesAreRefusedAndChangeNothing) {
    ScratchDir dir;
    // Every case must leave this bank unchanged.
    const std::string bank = "{\"voices\": [{\"name\": \"lead\", \"voice\": \"20 21 00 00 F0 F0 00 0F\"}]}";
    write_file(dir.file("b.json"), bank);
    write_file(dir.file("bad.json"), "{\"voices\": [");
    write_file(dir.file("song.vgm"), text_of(vgm_song()));
    // A clock of 0 means the header names no YM2413.
    write_file(dir.file("none.vgm"), text_of(VgmBuilder(0).bytes({0x50, 0x9F}).end()));
    // Five bytes: the FINS tag and one byte more.
    write_file(dir.file("x.fui"), "FINS\xE4");
    // 51 bytes of 11, so the version is 11 and the system is 0x0B.
    write_file(dir.file("x.dmp"), std::string(51, '\x0B'));
    // The song, then 64 MiB of zeros.
    write_gzip(dir.file("bomb.vgz"), vgm_song(), size_t(64) << 20);
    const std::string gzip = read_file(dir.file("bomb.vgz"));
    // The first half of the gzip, so the stream ends early.
    write_file(dir.file("cut.vgz"), gzip.substr(0, gzip.size() / 2));
    // A named pipe, which neither a bank write nor a rip may use as a file.
    ASSERT_EQ(mkfifo(dir.file("fifo.vgm").c_str(), 0600), 0);
    // After every case the directory must still list exactly these entries.
    const std::vector<std::string> before = dir.entries();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    } const cases[] = {
        {{"voice", "piano"}, 2, "not eight voice bytes B0 ... B7, nor a voice file (FILE.fui, FILE.dmp or "
                                "FILE.json#NAME): 'piano'\nUsage: ym2413-vantor voice B0 B1"},
        {{"voice", "20"}, 2, "expected 8 voice bytes B0 ... B7, got '1'\nUsage: "},
        {{"voice", "x.fui"}, 1, "x.fui: truncated: 5 bytes"},
        {{"voice", "x.dmp"}, 1, "x.dmp: a DefleMask preset for system 0x0B"},
        {{"voice", "gone.fui"}, 1, "gone.fui: No such file or directory"},
        {{"voice", "/dev/null.fui"}, 1, "No such file"},
        {{"voice", "b.json#piano"}, 1, "b.json: no voice of this name in the bank: 'piano'"},
        {{"voice", "bad.json#lead"}, 1, "bad.json: not JSON: "},
        {voice_args({"--bank", "b.json"}), 2, "--bank needs the voice's name, --name NAME: 'b.json'"},
        {voice_args({"--bank", "b.json", "--name", "lead"}), 1, "b.json: a voice called \"lead\" is in the bank already"},
        {voice_args({"--bank", "bad.json", "--name", "x"}), 1, "bad.json: not JSON"},
        {voice_args({"--bank", "fifo.vgm", "--name", "x"}), 1, "fifo.vgm: not a regular file"},
        {voice_args({"--bank", "x.fui/b.json", "--name", "x"}), 1, "x.fui/b.json: Not a directory"},
        {voice_args({"--fui", "f.fui", "--name", "a\tb"}), 2, "control characters: 'a\tb'"},
        {voice_args({"--fui", "f.fui", "--bank", "f.fui", "--name", "x"}), 2, "--fui and --bank name the same file"},
        {voice_args({"--wav", "w.wav", "--rate", "22050"}), 2, "--rate must be 49716, 48000 or 44100, not '22050'"},
        {voice_args({"--vgm", "v.vgm", "--rate", "48000"}), 2, "give --wav FILE too"},
        {voice_args({"--wav", "w.wav", "--tone-set", "3"}), 2, "--tone-set must be a whole number from 0 to 2"},
        {{"bank"}, 2, "expected 'FILE.json'\nUsage: ym2413-vantor bank FILE.json"},
        {{"bank", "bad.json"}, 1, "bad.json: not JSON"},
        {{"bank", "."}, 1, ".: not a regular file"},
        {{"rip"}, 2, "expected 'FILE.vgm'"},
        {{"rip", "song.vgm", "--all"}, 2, "unknown option '--all'"},
        {{"rip", "song.vgm", "-o", "song.vgm"}, 2, "-o names the file being ripped: 'song.vgm'"},
        {{"rip", "song.vgm", "-o", "./song.vgm"}, 2, "-o names the file being ripped"},
        {{"rip", "none.vgm"}, 1, "none.vgm: no YM2413 in this VGM file"},
        {{"rip", "b.json"}, 1, "b.json: not a VGM file"},
        {{"rip", "bomb.vgz"}, 1, "bomb.vgz: inflates to more than 67108864 bytes: refused"},
        {{"rip", "cut.vgz"}, 1, "cut.vgz: the gzip data is cut short"},
        {{"rip", "fifo.vgm"}, 1, "fifo.vgm: not a regular file"},
        {{"rip", "/dev/zero"}, 1, "/dev/zero: not a regular file"},
        {{"rip", "gone.vgm"}, 1, "gone.vgm: No such file or directory"},
        {{"lab", "extra"}, 2, "expected 'lab'\nUsage: ym2413-vantor lab\n"},
    };
    // Status 2 is for a wrong use of a command, and 1 for a file that cannot be read, written or
    // used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        // A refusal prints nothing to standard output, and its error starts with the program's
        // name.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("ym2413-vantor: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // No file is made or removed, and the bank's text is untouched.
        EXPECT_EQ(dir.entries(), before);
        EXPECT_EQ(read_file(dir.file("b.json")), bank);
    }
}

TEST(VoiceFilesCommand, HelpSaysHowToUseEachCommand) {
    ScratchDir dir;
    // Each command's help exits with status 0, starts with its usage line and states the exit
    // statuses.
    for (const char* command : {"bank", "rip", "lab", "voice"}) {
        const ConsoleRun run = run_console(dir.path(), {command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind(std::string("Usage: ym2413-vantor ") + command, 0), 0u) << run.out;
        EXPECT_NE(run.out.find("Exit status:"), std::string::npos) << run.out;
        // The program's own --help lists each command, indented two spaces and followed by a
        // space.
        EXPECT_NE(run_console(dir.path(), {"--help"}).out.find(std::string("  ") + command + " "), std::string::npos);
    }
}

}  // namespace
