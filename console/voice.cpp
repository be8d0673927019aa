// ym2413-vantor voice B0 ... B7 | FILE.fui | FILE.dmp | FILE.json#NAME
// [--notes LIST] [--wav FILE] [--vgm FILE] [--rate HZ] [--tone-set N]
// [--fui FILE] [--name NAME] [--bank FILE.json]: a user voice, given or read
// from a file, played in a phrase and written as WAV and VGM, as a Furnace
// instrument or into a voice bank; when no file is asked for, shown with its
// fields and in the forms it is copied in.
#include "bank_json.h"
#include "commands.h"
#include "dmp.h"
#include "fui.h"
#include "input_file.h"
#include "parse.h"
#include "phrase.h"
#include "phrase_wav.h"
#include "platform.h"
#include "texts.h"
#include "vgm.h"
#include "voice_formats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr char COMMAND[] = "voice";
// Marks the "FILE.json#NAME" form. The file part is cut at ".json" and the voice name is what
// follows '#'.
constexpr char BANK_SUFFIX[] = ".json#";

// Each option field points into argv and stays null when the option is not given. sources collects
// every argument that does not start with '-'.
struct VoiceArguments {
    std::vector<const char*> sources;
    const char* notes = nullptr;
    const char* wav = nullptr;
    const char* vgm = nullptr;
    const char* fui = nullptr;
    const char* bank = nullptr;
    const char* name = nullptr;
    const char* rate = nullptr;
    const char* tone_set = nullptr;
};

// The voice to play and write, and what is known of it.
struct VoiceSource {
    uint8_t voice[VOICE_BYTES];
    std::string name;
    // Stays 0 for raw bytes and for bank voices. It is passed on to fui_write when writing a
    // Furnace instrument.
    uint8_t instrument = 0;  // a built-in instrument read from a tracker's file
    std::vector<std::string> notes;
};

// Pairs an option's name with a pointer to its VoiceArguments field, so one loop can fill and
// check any option.
struct Option {
    const char* name;
    const char* VoiceArguments::*value;
};

// The output options first, in the order they are written.
constexpr Option OPTIONS[] = {
    {"--wav", &VoiceArguments::wav},   {"--vgm", &VoiceArguments::vgm},
    {"--fui", &VoiceArguments::fui},   {"--bank", &VoiceArguments::bank},
    {"--notes", &VoiceArguments::notes}, {"--name", &VoiceArguments::name},
    {"--rate", &VoiceArguments::rate}, {"--tone-set", &VoiceArguments::tone_set},
};
// The first four OPTIONS entries are file targets and are compared pairwise for a repeated path.
constexpr size_t OUTPUT_OPTIONS = 4;

// Only the text is lowercased, so suffix must be written in lowercase. "SONG.FUI" matches ".fui".
bool ends_with(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    if (text.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(uint8_t(text[text.size() - length + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

bool is_voice_file(const std::string& text) {
    // The bank form is found anywhere in the text and case-sensitively, unlike the two lowercased
    // extensions.
    return ends_with(text, ".fui") || ends_with(text, ".dmp") || text.find(BANK_SUFFIX) != std::string::npos;
}

// Fills `arguments`; the exit status of bad usage, or 0.
int parse_arguments(int argc, char** argv, VoiceArguments* arguments, uint8_t voice[VOICE_BYTES]) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // An option's value is consumed by the ++i below, so a value may itself start with '-'.
        if (argument[0] != '-') {
            arguments->sources.push_back(argument);
            continue;
        }
        const Option* option = nullptr;
        // No break is needed because option names are distinct, so at most one candidate matches.
        for (const Option& candidate : OPTIONS) {
            if (std::strcmp(argument, candidate.name) == 0) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            return console_bad_usage(TEXT_CONSOLE_UNKNOWN_OPTION, argument);
        }
        // Every option takes a value, and an empty value counts as missing.
        if (i + 1 == argc || argv[i + 1][0] == '\0') {
            return console_bad_usage(TEXT_VOICE_NO_VALUE, argument);
        }
        // An option given twice is refused rather than overwritten.
        if (arguments->*option->value != nullptr) {
            return console_bad_usage(TEXT_VOICE_TWICE, argument);
        }
        arguments->*option->value = argv[++i];
    }
    const std::vector<const char*>& sources = arguments->sources;
    uint8_t byte;
    // A lone argument that is neither a byte nor a voice file gets its own message. A lone valid
    // byte goes on to the byte-count check below.
    if (sources.size() == 1 && !voice_parse_byte(sources[0], &byte) && !is_voice_file(sources[0])) {
        return console_bad_command_usage(COMMAND, TEXT_VOICE_NOT_A_SOURCE, sources[0]);
    }
    // Sources must be exactly VOICE_BYTES bytes or a single voice file. With no sources at all,
    // the error reports the count "0".
    if (sources.size() != VOICE_BYTES && !(sources.size() == 1 && is_voice_file(sources[0]))) {
        return console_bad_command_usage(COMMAND, TEXT_VOICE_BYTE_COUNT, std::to_string(sources.size()).c_str());
    }
    // Runs only when sources.size() == VOICE_BYTES. A bad byte is named by its index, as in "B3".
    for (size_t i = 0; sources.size() == VOICE_BYTES && i < VOICE_BYTES; ++i) {
        if (!voice_parse_byte(sources[i], &voice[i])) {
            const std::string problem = "B" + std::to_string(i) + " " + TEXT_VOICE_BAD_BYTE;
            return console_bad_usage(problem.c_str(), sources[i]);
        }
    }
    // Compares only the exact spelling of each pair of output paths.
    for (size_t a = 0; a < OUTPUT_OPTIONS; ++a) {
        for (size_t b = a + 1; b < OUTPUT_OPTIONS; ++b) {
            const char* first = arguments->*OPTIONS[a].value;
            const char* second = arguments->*OPTIONS[b].value;
            if (first != nullptr && second != nullptr && std::strcmp(first, second) == 0) {
                const std::string problem =
                    std::string(OPTIONS[a].name) + " and " + OPTIONS[b].name + " " + TEXT_VOICE_SAME_FILE;
                return console_bad_usage(problem.c_str(), first);
            }
        }
    }
    return 0;
}

// The rate and tone set asked for: 0, or the exit status of bad usage.
int parse_numbers(const VoiceArguments& arguments, uint32_t* rate, uint8_t* tone_set) {
    int64_t value = 0;
    if (arguments.rate != nullptr) {
        // The rate must parse within 0 to OUTPUT_SAMPLE_RATE and also be one of PHRASE_WAV_RATES.
        // A bad value is reported before a missing --wav.
        bool known = parse_decimal(arguments.rate, 0, OUTPUT_SAMPLE_RATE, &value);
        known = known && std::find(std::begin(PHRASE_WAV_RATES), std::end(PHRASE_WAV_RATES), uint32_t(value))
                            != std::end(PHRASE_WAV_RATES);
        if (!known) {
            return console_bad_usage(TEXT_VOICE_BAD_RATE, arguments.rate);
        }
        if (arguments.wav == nullptr) {
            return console_bad_usage(TEXT_VOICE_RATE_WITHOUT_WAV, arguments.rate);
        }
        *rate = uint32_t(value);
    }
    if (arguments.tone_set != nullptr) {
        // Accepted tone sets run from 0 to TONE_SETS - 1.
        if (!parse_decimal(arguments.tone_set, 0, TONE_SETS - 1, &value)) {
            return console_bad_number("--tone-set", TONE_SETS - 1, arguments.tone_set);
        }
        *tone_set = uint8_t(value);
    }
    return 0;
}

// The voice from FILE.fui, FILE.dmp or FILE.json#NAME: 0, or the exit
// status after the error is shown.
int read_source(const std::string& argument, VoiceSource* source) {
    const size_t bank_at = argument.find(BANK_SUFFIX);
    // bank_at + 5 keeps ".json" and drops the '#'. "lib/b.json#Bell" gives the path "lib/b.json"
    // and the name "Bell".
    const std::string path = bank_at != std::string::npos ? argument.substr(0, bank_at + 5) : argument;
    std::vector<uint8_t> bytes;
    const int status = console_read_file(path, VOICE_FILE_MAX_BYTES, &bytes);
    if (status != 0) {
        return status;
    }
    if (bank_at == std::string::npos) {
        InstrumentFile file;
        // A non-bank source reaching here ends in ".fui" or ".dmp" because of is_voice_file.
        // Anything not ending in ".fui" is therefore read as DMP.
        const std::string error = ends_with(path, ".fui") ? fui_read(bytes.data(), bytes.size(), &file)
                                                          : dmp_read(bytes.data(), bytes.size(), &file);
        if (!error.empty()) {
            return console_file_error(path, error);
        }
        std::memcpy(source->voice, file.voice, VOICE_BYTES);
        source->name = file.name;
        source->instrument = file.instrument;
        source->notes = file.notes;
        return 0;
    }
    VoiceBank bank;
    const std::string error = bank_from_json(std::string(bytes.begin(), bytes.end()), &bank);
    if (!error.empty()) {
        return console_file_error(path, error);
    }
    // The name is everything after '#', and may be empty.
    source->name = argument.substr(bank_at + std::strlen(BANK_SUFFIX));
    // A negative index means no voice in the bank has that name.
    const int index = bank_find(bank, source->name);
    if (index < 0) {
        return console_file_error(path, std::string(TEXT_VOICE_NOT_IN_BANK) + " '" + source->name + "'");
    }
    // A bank voice supplies only its bytes and name. instrument stays 0 and notes stays empty.
    std::memcpy(source->voice, bank.voices[size_t(index)].voice, VOICE_BYTES);
    return 0;
}

void print_voice(const uint8_t voice[VOICE_BYTES]) {
    std::printf("%s %s\n%s\n%s\n%s\n%s\n%s", TEXT_VOICE_REGISTERS, voice_hex(voice).c_str(),
                voice_fields(voice).c_str(), TEXT_VOICE_C_ARRAY, voice_c_array(voice).c_str(),
                TEXT_VOICE_ASSEMBLER, voice_db_lines(voice).c_str());
}

// The bank's new text, the voice added: 0, or the exit status after the
// error is shown.
int bank_with_voice(const char* path, const BankVoice& voice, std::vector<uint8_t>* out) {
    // A bank file that does not exist yet starts from the empty bank text.
    std::string text = BANK_EMPTY_JSON;
    struct stat status = {};
    // Only a missing file (ENOENT) starts a new bank. Any other stat failure still goes to
    // console_read_file, so that error is shown rather than the bank being silently replaced.
    if (::stat(path, &status) == 0 || errno != ENOENT) {
        std::vector<uint8_t> bytes;
        const int read = console_read_file(path, VOICE_FILE_MAX_BYTES, &bytes);
        if (read != 0) {
            return read;
        }
        text.assign(bytes.begin(), bytes.end());
    }
    std::string added;
    const std::string error = bank_json_add(text, voice, &added);
    if (!error.empty()) {
        return console_file_error(path, error);
    }
    out->assign(added.begin(), added.end());
    return 0;
}

// Every file complete under its temporary name before any target is
// replaced, so a failure leaves all targets as they were.
int write_outputs(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& outputs) {
    // Each OutputFile points into a buffer owned by outputs, which outlives the call.
    std::vector<OutputFile> files;
    for (const auto& output : outputs) {
        files.push_back({output.first, output.second.data(), uint32_t(output.second.size())});
    }
    const OutputProblem problem = output_write_files(files);
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    // The "wrote" lines are printed only after every file has been written.
    for (const auto& output : outputs) {
        std::printf("%s %s\n", TEXT_ATLAS_WROTE, output.first);
    }
    return 0;
}

}  // namespace

int run_voice_command(int argc, char** argv) {
    // "--help" counts as help only when it is the sole argument.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        return console_command_help(COMMAND, TEXT_VOICE_ABOUT);
    }
    VoiceArguments arguments;
    VoiceSource source;
    uint32_t rate = OUTPUT_SAMPLE_RATE;
    uint8_t tone_set = 0;
    // Byte sources are parsed straight into source.voice; a file source fills it later in
    // read_source.
    int status = parse_arguments(argc, argv, &arguments, source.voice);
    if (status == 0) {
        // The numbers are checked only when the arguments themselves parsed.
        status = parse_numbers(arguments, &rate, &tone_set);
    }
    if (status != 0) {
        return status;
    }
    std::vector<ChipNote> notes;
    std::string bad_note;
    // The notes and the name are checked before any file is read, so usage errors come first.
    // bad_note names the offending note.
    if (arguments.notes != nullptr && !phrase_parse_notes(arguments.notes, &notes, &bad_note)) {
        return console_bad_usage(TEXT_VOICE_BAD_NOTE, bad_note.c_str());
    }
    if (arguments.name != nullptr) {
        const std::string error = bank_check_name(arguments.name);
        if (!error.empty()) {
            return console_bad_usage((error + ":").c_str(), arguments.name);
        }
    }
    // parse_arguments already ensures that a single source is a voice file.
    if (arguments.sources.size() == 1) {
        status = read_source(arguments.sources[0], &source);
        if (status != 0) {
            return status;
        }
        if (!source.name.empty()) {
            std::printf("%s %s\n", TEXT_VOICE_NAME, source.name.c_str());
        }
        for (const std::string& note : source.notes) {
            std::printf("%s %s\n", TEXT_VOICE_NOTE, note.c_str());
        }
    }
    // --name overrides the name read from the file. Raw bytes have no name unless --name is given.
    const std::string name = arguments.name != nullptr ? arguments.name : source.name;
    if (arguments.bank != nullptr && name.empty()) {
        return console_bad_usage(TEXT_VOICE_BANK_WITHOUT_NAME, arguments.bank);
    }
    // Without any output file the voice is only printed; --notes, --name and --tone-set are then
    // accepted but unused.
    if (arguments.wav == nullptr && arguments.vgm == nullptr && arguments.fui == nullptr
        && arguments.bank == nullptr) {
        print_voice(source.voice);
        return 0;
    }
    std::vector<std::string> targets;
    for (const char* target : {arguments.wav, arguments.vgm, arguments.fui, arguments.bank}) {
        if (target != nullptr) {
            targets.push_back(target);
        }
    }
    // All targets are checked before any phrase is rendered or any bank is read.
    const OutputProblem problem = output_check(targets);
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    Phrase phrase = arguments.notes != nullptr ? phrase_of_notes(source.voice, notes) : phrase_default(source.voice);
    phrase.tone_set = tone_set;
    std::vector<std::pair<const char*, std::vector<uint8_t>>> outputs;
    if (arguments.wav != nullptr) {
        // The entry is pushed first and then rendered in place into back().second. A render
        // failure is reported as lack of memory, before anything is written.
        outputs.push_back({arguments.wav, {}});
        if (!phrase_wav(phrase, &outputs.back().second, rate)) {
            std::fprintf(stderr, "%s: %s\n", TEXT_CONSOLE_NAME, TEXT_NO_MEMORY);
            return 1;
        }
    }
    if (arguments.vgm != nullptr) {
        outputs.push_back({arguments.vgm, phrase_vgm(phrase)});
    }
    if (arguments.fui != nullptr) {
        outputs.push_back({arguments.fui, fui_write(name, 0, source.instrument, source.voice)});
    }
    if (arguments.bank != nullptr) {
        // Only the name and voice bytes are filled; the other two fields are left empty.
        BankVoice voice{name, {}, {}};
        std::memcpy(voice.voice, source.voice, VOICE_BYTES);
        outputs.push_back({arguments.bank, {}});
        // The bank's current text is read and the voice merged into it in memory. If this fails,
        // no target has been written yet.
        status = bank_with_voice(arguments.bank, voice, &outputs.back().second);
        if (status != 0) {
            return status;
        }
    }
    // All outputs go to write_outputs together, in the order wav, vgm, fui, bank.
    return write_outputs(outputs);
}
