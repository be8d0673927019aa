// ym2413-vantor bank FILE.json: the voices of a voice bank, one a line.
#include "bank_json.h"
#include "commands.h"
#include "input_file.h"
#include "texts.h"

#include <cstdio>
#include <cstring>

// Lists a voice bank. It takes exactly one path that does not start with '-', reads it up to
// VOICE_FILE_MAX_BYTES and parses it as JSON. It then prints a count line, followed by one
// numbered line per voice.
int run_bank_command(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        return console_command_help("bank", TEXT_BANK_ABOUT);
    }
    // A leading '-' is refused so that a mistyped option is never read as a file name.
    if (argc != 2 || argv[1][0] == '-') {
        return console_bad_command_usage("bank", TEXT_CONSOLE_EXPECTED, TEXT_BANK_ARGUMENTS);
    }
    std::vector<uint8_t> bytes;
    const int status = console_read_file(argv[1], VOICE_FILE_MAX_BYTES, &bytes);
    if (status != 0) {
        return status;
    }
    VoiceBank bank;
    const std::string error = bank_from_json(std::string(bytes.begin(), bytes.end()), &bank);
    if (!error.empty()) {
        return console_file_error(argv[1], error);
    }
    // The singular word is used only when the count is exactly 1, so both 0 and 2 take the plural.
    std::printf("%s: %zu %s\n", argv[1], bank.voices.size(),
                bank.voices.size() == 1 ? TEXT_BANK_VOICE : TEXT_BANK_VOICES);
    for (size_t i = 0; i < bank.voices.size(); ++i) {
        const BankVoice& voice = bank.voices[i];
        // Numbering starts at 1, so the first voice prints as "  1", right-aligned in three
        // columns.
        std::printf("%3zu  %s  %s\n", i + 1, voice_hex(voice.voice).c_str(), voice.name.c_str());
        if (!voice.comment.empty()) {
            std::printf("     %s\n", voice.comment.c_str());
        }
    }
    return 0;
}
