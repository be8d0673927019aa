// ym2413-vantor rip FILE.vgm|FILE.vgz [-o FILE.json]: the voices a VGM
// file's YM2413 plays, listed, and its user voices saved as a voice bank.
#include "bank_json.h"
#include "commands.h"
#include "input_file.h"
#include "platform.h"
#include "texts.h"
#include "vgm_rip.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char COMMAND[] = "rip";

// "song" of "music/song.vgz", the bank's default name made of it.
std::string default_bank(const std::string& path) {
    // Keeps what follows the last '/', or the whole path when it has none; "music/song.vgz" gives
    // "song.vgz". The directory is dropped, so the default bank lands in the current directory.
    std::string stem = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = stem.rfind('.');
    // A dot at position 0 is kept, so ".vgz" becomes ".vgz_voices.json" and not the bare
    // "_voices.json". "song.vgz" has its dot at 4 and becomes "song", then "song_voices.json".
    if (dot != std::string::npos && dot > 0) {
        stem.erase(dot);
    }
    return stem + "_voices.json";
}

// Prints the "wrote" line and returns 0 only when creation and every later step succeed. Any
// failure returns the file-error status.
int write_bank(const std::string& target, const std::string& text) {
    ReplacingFile file;
    if (!file.create(target)) {
        return console_file_error(target, TEXT_CANNOT_CREATE);
    }
    // The || chain stops at the first failure, so close and commit are not attempted after a
    // failed write.
    if (!file.write(text.data(), uint32_t(text.size())) || !file.close() || !file.commit()) {
        return console_file_error(target, TEXT_CANNOT_WRITE);
    }
    std::printf("%s %s\n", TEXT_ATLAS_WROTE, target.c_str());
    return 0;
}

}  // namespace

int run_rip_command(int argc, char** argv) {
    // "--help" counts as help only when it is the sole argument; anywhere else it falls through as
    // an unknown option.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        return console_command_help(COMMAND, TEXT_RIP_ABOUT);
    }
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        // "-o" is accepted once and needs a following non-empty value. A second "-o", a trailing
        // "-o", an empty value, a second input or any other dash argument ends in the
        // unknown-option usage error.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && output == nullptr && argv[i + 1][0] != '\0') {
            output = argv[++i];
        } else if (argv[i][0] != '-' && input == nullptr) {
            input = argv[i];
        } else {
            return console_bad_command_usage(COMMAND, TEXT_CONSOLE_UNKNOWN_OPTION, argv[i]);
        }
    }
    if (input == nullptr) {
        return console_bad_command_usage(COMMAND, TEXT_CONSOLE_EXPECTED, "FILE.vgm");
    }
    const std::string target = output != nullptr ? output : default_bank(input);
    // Checked before the input is read, so an output naming the input is refused before any work
    // starts.
    if (target == input || console_same_file(target, input)) {
        return console_bad_usage(TEXT_RIP_OUTPUT_IS_INPUT, target.c_str());
    }
    std::vector<uint8_t> bytes;
    const int status = console_read_gzip_file(input, VGM_MAX_BYTES, &bytes);
    if (status != 0) {
        return status;
    }
    VgmRip rip;
    const std::string error = vgm_rip(bytes.data(), bytes.size(), &rip);
    if (!error.empty()) {
        return console_file_error(input, error);
    }
    std::printf("%s", vgm_rip_report(rip).c_str());
    // The report is printed even when there are no user voices; in that case no bank is written
    // and the exit status is still 0.
    if (rip.voices.empty()) {
        std::printf("%s\n", TEXT_RIP_NO_VOICES);
        return 0;
    }
    // When the input has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole input
    // becomes the source name.
    const std::string source = std::string(input).substr(std::string(input).rfind('/') + 1);
    return write_bank(target, bank_to_json(vgm_rip_bank(rip, source)));
}
