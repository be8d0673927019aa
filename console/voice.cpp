// ym2413-vantor voice B0 ... B7 [--notes LIST] [--wav FILE] [--vgm FILE]: a
// user voice played in a phrase and written as WAV and VGM, or, when no file
// is asked for, shown with its fields and in the forms it is copied in.
#include "commands.h"
#include "phrase.h"
#include "phrase_wav.h"
#include "platform.h"
#include "texts.h"
#include "vgm.h"
#include "voice_formats.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct VoiceArguments {
    uint8_t voice[VOICE_BYTES];
    const char* notes = nullptr;
    const char* wav = nullptr;
    const char* vgm = nullptr;
};

// Fills `arguments`; the exit status of bad usage, or 0.
int parse_arguments(int argc, char** argv, VoiceArguments* arguments) {
    struct Option {
        const char* name;
        const char* VoiceArguments::*value;
    };
    static constexpr Option options[] = {
        {"--notes", &VoiceArguments::notes},
        {"--wav", &VoiceArguments::wav},
        {"--vgm", &VoiceArguments::vgm},
    };
    std::vector<const char*> bytes;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            bytes.push_back(argument);
            continue;
        }
        const Option* option = nullptr;
        for (const Option& candidate : options) {
            if (std::strcmp(argument, candidate.name) == 0) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            return console_bad_usage(TEXT_CONSOLE_UNKNOWN_OPTION, argument);
        }
        if (i + 1 == argc || argv[i + 1][0] == '\0') {
            return console_bad_usage(TEXT_VOICE_NO_VALUE, argument);
        }
        if (arguments->*option->value != nullptr) {
            return console_bad_usage(TEXT_VOICE_TWICE, argument);
        }
        arguments->*option->value = argv[++i];
    }
    if (bytes.size() != VOICE_BYTES) {
        return console_bad_usage(TEXT_VOICE_BYTE_COUNT, std::to_string(bytes.size()).c_str());
    }
    for (int i = 0; i < VOICE_BYTES; ++i) {
        if (!voice_parse_byte(bytes[i], &arguments->voice[i])) {
            const std::string problem = "B" + std::to_string(i) + " " + TEXT_VOICE_BAD_BYTE;
            return console_bad_usage(problem.c_str(), bytes[i]);
        }
    }
    if (arguments->wav != nullptr && arguments->vgm != nullptr
        && std::strcmp(arguments->wav, arguments->vgm) == 0) {
        return console_bad_usage(TEXT_VOICE_SAME_FILE, arguments->wav);
    }
    return 0;
}

void print_voice(const uint8_t voice[VOICE_BYTES]) {
    std::printf("%s %s\n%s\n%s\n%s\n%s\n%s", TEXT_VOICE_REGISTERS, voice_hex(voice).c_str(),
                voice_fields(voice).c_str(), TEXT_VOICE_C_ARRAY, voice_c_array(voice).c_str(),
                TEXT_VOICE_ASSEMBLER, voice_db_lines(voice).c_str());
}

// Every file complete under its temporary name before any target is
// replaced, so a failure leaves all targets as they were.
int write_outputs(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& outputs) {
    std::vector<OutputFile> files;
    for (const auto& output : outputs) {
        files.push_back({output.first, output.second.data(), uint32_t(output.second.size())});
    }
    const OutputProblem problem = output_write_files(files);
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    for (const auto& output : outputs) {
        std::printf("%s %s\n", TEXT_ATLAS_WROTE, output.first);
    }
    return 0;
}

}  // namespace

int run_voice_command(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s%s voice %s\n\n%s", TEXT_CONSOLE_USAGE, TEXT_CONSOLE_NAME,
                    TEXT_VOICE_ARGUMENTS, TEXT_VOICE_ABOUT);
        return 0;
    }
    VoiceArguments arguments;
    const int usage = parse_arguments(argc, argv, &arguments);
    if (usage != 0) {
        return usage;
    }
    std::vector<ChipNote> notes;
    std::string bad_note;
    if (arguments.notes != nullptr && !phrase_parse_notes(arguments.notes, &notes, &bad_note)) {
        return console_bad_usage(TEXT_VOICE_BAD_NOTE, bad_note.c_str());
    }
    if (arguments.wav == nullptr && arguments.vgm == nullptr) {
        print_voice(arguments.voice);
        return 0;
    }
    std::vector<std::string> targets;
    for (const char* target : {arguments.wav, arguments.vgm}) {
        if (target != nullptr) {
            targets.push_back(target);
        }
    }
    const OutputProblem problem = output_check(targets);
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    const Phrase phrase = arguments.notes != nullptr ? phrase_of_notes(arguments.voice, notes)
                                                     : phrase_default(arguments.voice);
    std::vector<std::pair<const char*, std::vector<uint8_t>>> outputs;
    if (arguments.wav != nullptr) {
        outputs.push_back({arguments.wav, {}});
        if (!phrase_wav(phrase, &outputs.back().second)) {
            std::fprintf(stderr, "%s: %s\n", TEXT_CONSOLE_NAME, TEXT_NO_MEMORY);
            return 1;
        }
    }
    if (arguments.vgm != nullptr) {
        outputs.push_back({arguments.vgm, phrase_vgm(phrase)});
    }
    return write_outputs(outputs);
}
