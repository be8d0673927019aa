// The voice bank: its edits, its names, and its JSON file.
#include "bank_json.h"
#include "voice_bank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Byte 3 is given as 0x28 and kept by the bank as 0x08. The comment is empty.
BankVoice voice_named(const std::string& name) {
    return BankVoice{name, {0x20, 0x21, 0, 0x28, 0xF0, 0xF0, 0, 0x0F}, ""};
}

// The names in bank order, for comparing a whole bank at once.
std::vector<std::string> names(const VoiceBank& bank) {
    std::vector<std::string> out;
    for (const BankVoice& voice : bank.voices) {
        out.push_back(voice.name);
    }
    return out;
}

TEST(VoiceBank, EditsKeepNamesUniqueAndTheOrderGiven) {
    VoiceBank bank;
    for (const char* name : {"lead", "bass", "pad"}) {
        ASSERT_EQ(bank_add(&bank, voice_named(name)), "");
    }
    EXPECT_EQ(voice_hex(bank.voices[0].voice), "20 21 00 08 F0 F0 00 0F");  // bit 5 of byte 3 unused
    EXPECT_EQ(bank_add(&bank, voice_named("bass")), "a voice called \"bass\" is in the bank already");
    // A copy goes right after its original and takes the lowest free number. The first copy
    // becomes lead 2 at place 1. The second becomes lead 3 at place 1, which pushes lead 2 to
    // place 2.
    ASSERT_EQ(bank_duplicate(&bank, 0), "");
    ASSERT_EQ(bank_duplicate(&bank, 0), "");
    EXPECT_EQ(names(bank), (std::vector<std::string>{"lead", "lead 3", "lead 2", "bass", "pad"}));
    // A rename to a name another voice holds is refused, as an add is.
    EXPECT_EQ(bank_rename(&bank, 1, "bass"), "a voice called \"bass\" is in the bank already");
    EXPECT_EQ(bank_rename(&bank, 1, ""), "a voice's name cannot be empty");
    ASSERT_EQ(bank_rename(&bank, 1, "bell"), "");
    // Renaming a voice to the name it already has is no clash.
    ASSERT_EQ(bank_rename(&bank, 1, "bell"), "");
    // move takes the voice out, then puts it at the index in the shortened list. Moving pad to the
    // front gives pad, lead, bell, lead 2, bass. Moving lead from 1 to 3 then gives pad, bell,
    // lead 2, lead, bass.
    ASSERT_EQ(bank_move(&bank, 4, 0), "");
    ASSERT_EQ(bank_move(&bank, 1, 3), "");
    EXPECT_EQ(names(bank), (std::vector<std::string>{"pad", "bell", "lead 2", "lead", "bass"}));
    ASSERT_EQ(bank_delete(&bank, 2), "");
    EXPECT_EQ(names(bank), (std::vector<std::string>{"pad", "bell", "lead", "bass"}));
    // find gives the index counted from 0, or -1 for a name not in the bank.
    EXPECT_EQ(bank_find(bank, "lead"), 2);
    EXPECT_EQ(bank_find(bank, "lead 2"), -1);
    // Index 4 is one past the last of four voices. The message counts from 1, and none of the five
    // calls changes the bank.
    for (const std::string& error : {bank_delete(&bank, 4), bank_rename(&bank, 4, "x"), bank_duplicate(&bank, 4),
                                     bank_move(&bank, 0, 4), bank_move(&bank, 4, 0)}) {
        EXPECT_EQ(error, "no voice 5 in the bank");
    }
    EXPECT_EQ(names(bank), (std::vector<std::string>{"pad", "bell", "lead", "bass"}));
}

TEST(VoiceBank, NamesAreShortUtf8TextAndCopiesKeepThemWhole) {
    // The limit counts bytes, not characters; the message gives it as 64.
    const std::string longest(VOICE_NAME_BYTES, 'x');
    struct Case {
        std::string name;
        std::string error;
    } const cases[] = {
        {"Flöte 音", ""},
        {longest, ""},
        {longest + "x", "at most 64 bytes"},
        {"", "cannot be empty"},
        {"a\tb", "control characters"},
        {"a\x7F", "control characters"},
        {"\xC3", "UTF-8"},
        {"\xC0\xAF", "UTF-8"},          // an overlong '/'
        {"\xED\xA0\x80", "UTF-8"},      // a surrogate
        {"\xF4\x90\x80\x80", "UTF-8"},  // past U+10FFFF
        {"\xFF", "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = bank_check_name(c.name);
        // For a good name c.error is empty, and find of an empty string gives 0, so only the first
        // check tests anything. For a bad name, both checks must hold.
        EXPECT_EQ(error.empty(), c.error.empty()) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A copy's number replaces the end of a name that would grow too long,
    // never half a character.
    VoiceBank bank;
    // Adding " 2" would make 65 bytes, one too many. Cutting to 62 would split é, so the cut goes
    // back to 61 and the copy's name is 63 bytes.
    const std::string wide = std::string(61, 'x') + "é";  // 63 bytes, é at 61-62
    ASSERT_EQ(bank_add(&bank, voice_named(wide)), "");
    ASSERT_EQ(bank_duplicate(&bank, 0), "");
    EXPECT_EQ(bank.voices[1].name, std::string(61, 'x') + " 2");
    ASSERT_EQ(bank_add(&bank, voice_named(longest)), "");
    // From 64 plain bytes the name is cut to 62, and the copy's name is 64 bytes, the most
    // allowed.
    ASSERT_EQ(bank_duplicate(&bank, 2), "");
    EXPECT_EQ(bank.voices[3].name, std::string(62, 'x') + " 2");
}

TEST(VoiceBank, TheFileKeepsItsOtherKeysWhenAVoiceIsAdded) {
    const std::string text =
        "{\"title\": \"mine\", \"voices\": [{\"name\": \"lead\", \"voice\": \"0x20 21 00 00 f0 F0 00 0F\", "
        "\"colour\": \"red\"}]}";
    std::string added;
    // The voice already there, and the keys the bank does not use, stay as written, including the
    // 0x prefix and the small letters. The new voice is written in capitals with byte 3 at 08 and
    // no comment key. The whole text is laid out again with two-space indents and a final newline.
    ASSERT_EQ(bank_json_add(text, voice_named("bass"), &added), "");
    EXPECT_EQ(added,
              "{\n"
              "  \"title\": \"mine\",\n"
              "  \"voices\": [\n"
              "    {\n"
              "      \"name\": \"lead\",\n"
              "      \"voice\": \"0x20 21 00 00 f0 F0 00 0F\",\n"
              "      \"colour\": \"red\"\n"
              "    },\n"
              "    {\n"
              "      \"name\": \"bass\",\n"
              "      \"voice\": \"20 21 00 08 F0 F0 00 0F\"\n"
              "    }\n"
              "  ]\n"
              "}\n");
    // added is both the input and the output of this call; only the error is checked.
    EXPECT_NE(bank_json_add(added, voice_named("lead"), &added).find("\"lead\" is in the bank already"),
              std::string::npos);
    std::string empty;
    // The new voice joins a bank with no voices.
    ASSERT_EQ(bank_json_add(BANK_EMPTY_JSON, voice_named("pad"), &empty), "");
    VoiceBank bank;
    ASSERT_EQ(bank_from_json(empty, &bank), "");
    EXPECT_EQ(names(bank), std::vector<std::string>{"pad"});
}

TEST(VoiceBank, BadFilesAreRefusedWithWhatIsWrong) {
    // Wraps a text in a bank's voices list: one entry, or several separated by commas.
    const auto one = [](const std::string& entry) { return "{\"voices\": [" + entry + "]}"; };
    struct Case {
        std::string text;
        std::string error;
    } const cases[] = {
        {"", "not JSON: "},
        {"{\"voices\": [", "not JSON: "},
        {"666e166666", "not JSON: number overflow"},
        {"[]", "not a voice bank: no \"voices\" list"},
        {"{\"voice\": []}", "not a voice bank"},
        {"{\"voices\": {}}", "not a voice bank"},
        {one("3"), "voice 1 in the bank: is not an object"},
        {one("{\"voice\": \"20 21 00 00 F0 F0 00 0F\"}"), "voice 1 in the bank: has no \"name\""},
        {one("{\"name\": \"a\"}"), "has no \"voice\""},
        {one("{\"name\": 5, \"voice\": \"20 21 00 00 F0 F0 00 0F\"}"), "\"name\" is not a string"},
        {one("{\"name\": \"a\", \"voice\": [32]}"), "\"voice\" is not a string"},
        {one("{\"name\": \"a\", \"voice\": \"20 21 00 00 F0 F0 00 0F\", \"comment\": 1}"),
         "\"comment\" is not a string"},
        {one("{\"name\": \"a\", \"voice\": \"20 21 00 00 F0 F0 00\"}"), "not eight hex bytes"},
        {one("{\"name\": \"a\", \"voice\": \"20 21 00 00 F0 F0 00 0F 00\"}"), "not eight hex bytes"},
        {one("{\"name\": \"a\", \"voice\": \"20 21 00 00 F0 F0 00 0G\"}"), "not eight hex bytes"},
        {one("{\"name\": \"a\", \"voice\": \"2021 00 00 F0 F0 00 0F\"}"), "not eight hex bytes"},
        {one("{\"name\": \"\", \"voice\": \"20 21 00 00 F0 F0 00 0F\"}"), "name cannot be empty"},
        {one("{\"name\": \"a\", \"voice\": \"20 21 00 00 F0 F0 00 0F\"}, "
             "{\"name\": \"a\", \"voice\": \"20 21 00 00 F0 F0 00 0F\"}"),
         "voice 2 in the bank: a voice called \"a\" is in the bank already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VoiceBank bank;
        const std::string error = bank_from_json(c.text, &bank);
        // Voices are counted from 1 in the messages.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        std::string added;
        // bank_json_add refuses each bad text with the very message bank_from_json gives.
        EXPECT_EQ(bank_json_add(c.text, voice_named("x"), &added), error);
    }
}

}  // namespace
