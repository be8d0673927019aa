// ym2413-vantor match TARGET.wav: the voice, instrument, note and volume
// that sound like a recorded note, found by the search in app/match/ on
// every core, with a time or render budget, and written as JSON and as a
// WAV for A/B listening.
#include "commands.h"
#include "input_file.h"
#include "match_search.h"
#include "output_format.h"
#include "parse.h"
#include "platform.h"
#include "sound_read.h"
#include "texts.h"
#include "wav.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int EXIT_WRITE_FAILED = 1;
constexpr int EXIT_BAD_INPUT = 2;
// 130, the status a shell reports for a program ended by Ctrl-C.
constexpr int EXIT_INTERRUPTED = 128 + SIGINT;
constexpr double DEFAULT_SECONDS = 20.0;
constexpr uint32_t DEFAULT_TOP = 5;
constexpr uint32_t MAX_TOP = 100;
// The upper bound accepted for --renders, 10^12.
constexpr uint64_t MAX_RENDERS = 1000000000000ull;
constexpr int64_t MAX_THREADS = 256;
// Files larger than this cannot hold 10 s of any sound libsndfile reads.
constexpr off_t MAX_FILE_BYTES = off_t(1) << 30;
// A quarter second of silence follows each part.
constexpr uint32_t GAP_SAMPLES = OUTPUT_SAMPLE_RATE / 4;  // between the parts of the A/B file
// The progress line is redrawn at most once per half second.
constexpr double PROGRESS_SECONDS = 0.5;

// The first Ctrl-C ends the search with its results; any later stop signal
// ends the program at once, with nothing written. While the files are
// written the signal is kept, and the temporary files go before the exit.
volatile std::sig_atomic_t g_interrupted = 0;
// Set just before the output files are written. A fatal signal is then recorded in g_fatal_signal
// instead of ending the process. write_files checks it before committing.
volatile std::sig_atomic_t g_writing = 0;
volatile std::sig_atomic_t g_fatal_signal = 0;

// The first SIGINT only raises the flag, which the search loop and every worker poll. Any other
// stop signal, or a second SIGINT, leaves at once through _exit with 128 plus the signal, unless
// files are being written.
extern "C" void on_match_signal(int signal_number) {
    if (signal_number == SIGINT && g_interrupted == 0) {
        g_interrupted = 1;
        return;
    }
    if (g_writing != 0) {
        g_fatal_signal = signal_number;
        return;
    }
    _exit(128 + signal_number);
}

struct MatchArguments {
    std::string target;
    std::string output;  // the JSON file
    uint32_t top = DEFAULT_TOP;
    double seconds = DEFAULT_SECONDS;
    // Distinguishes an explicit --seconds from the default, so that only giving it together with
    // --renders is refused.
    bool seconds_given = false;
    MatchSettings settings;
    // Kept in seconds; settings.hold carries the same length in samples.
    double hold_seconds = 0.0;
    // 0 means the count is taken from the hardware after parsing.
    unsigned threads = 0;
    double gain_db = 0.0;
};

// Drops the directory and the last extension: "dir/take.1.wav" becomes "take.1". A name like
// ".wav", whose only dot is first, is kept whole.
std::string stem_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

bool ends_with(const std::string& text, const std::string& end) {
    // The text must be strictly longer, so ".json" alone is refused as an output name.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Fills `a`; the exit status of bad usage, or 0.
int parse_arguments(int argc, char** argv, MatchArguments* a) {
    std::vector<std::string> targets;
    bool renders_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Any argument without a leading '-', even an empty one, counts as a target. More than one
        // is refused after the loop.
        if (option.empty() || option[0] != '-') {
            targets.push_back(option);
            continue;
        }
        // Every option this command knows takes a value.
        static const char* const WITH_VALUE[] = {"--top", "-o", "--seconds", "--renders", "--note",
                                                 "--hold", "--threads", "--gain"};
        bool known = false;
        for (const char* name : WITH_VALUE) {
            known = known || option == name;
        }
        if (!known) {
            return console_bad_usage(TEXT_CONSOLE_UNKNOWN_OPTION, option.c_str());
        }
        // Only a missing or empty value is refused. A value starting with '-' is accepted, as
        // "--gain -6" needs.
        if (i + 1 == argc || argv[i + 1][0] == '\0') {
            return console_bad_usage(TEXT_VOICE_NO_VALUE, option.c_str());
        }
        const std::string value = argv[++i];
        int64_t number = 0;
        if (option == "--top") {
            if (!parse_decimal(value, 1, MAX_TOP, &number)) {
                return console_bad_usage(TEXT_MATCH_BAD_TOP, value.c_str());
            }
            a->top = uint32_t(number);
        } else if (option == "-o") {
            if (!ends_with(value, ".json")) {
                return console_bad_usage(TEXT_MATCH_BAD_OUTPUT, value.c_str());
            }
            a->output = value;
        } else if (option == "--seconds") {
            if (!parse_fraction(value, 0.1, 86400, &a->seconds)) {
                return console_bad_usage(TEXT_MATCH_BAD_SECONDS, value.c_str());
            }
            a->seconds_given = true;
        } else if (option == "--renders") {
            if (!parse_decimal(value, 1, int64_t(MAX_RENDERS), &number)) {
                return console_bad_usage(TEXT_MATCH_BAD_RENDERS, value.c_str());
            }
            a->settings.renders = uint64_t(number);
            renders_given = true;
        } else if (option == "--note") {
            if (!note_parse(value, &a->settings.note)) {
                return console_bad_usage(TEXT_MATCH_BAD_NOTE, value.c_str());
            }
            a->settings.note_given = true;
        } else if (option == "--hold") {
            if (!parse_fraction(value, 0, MATCH_MAX_SECONDS, &a->hold_seconds)) {
                return console_bad_usage(TEXT_MATCH_BAD_HOLD, value.c_str());
            }
            a->settings.hold_given = true;
            // Seconds become samples by rounding: 0.5 s at OUTPUT_SAMPLE_RATE gives lround(0.5 ×
            // rate).
            a->settings.hold = uint32_t(std::lround(a->hold_seconds * OUTPUT_SAMPLE_RATE));
        } else if (option == "--threads") {
            if (!parse_decimal(value, 1, MAX_THREADS, &number)) {
                return console_bad_usage(TEXT_MATCH_BAD_THREADS, value.c_str());
            }
            a->threads = unsigned(number);
        } else if (!parse_fraction(value, -100, 100, &a->gain_db)) {
            return console_bad_usage(TEXT_MATCH_BAD_GAIN, value.c_str());
        }
    }
    // The count of targets found, such as "0" or "2", is shown with the message.
    if (targets.size() != 1) {
        return console_bad_usage(TEXT_MATCH_NO_TARGET, std::to_string(targets.size()).c_str());
    }
    // Only one budget may be chosen. --renders alone makes the search count renders instead of
    // watching a deadline.
    if (renders_given && a->seconds_given) {
        return console_bad_usage(TEXT_MATCH_BOTH_BUDGETS, "--seconds");
    }
    a->target = targets[0];
    if (a->output.empty()) {
        // The default JSON goes to the current directory, because stem_of drops the directory:
        // "in/take.wav" gives "take_match.json".
        a->output = stem_of(a->target) + "_match.json";
    }
    if (a->threads == 0) {
        // hardware_concurrency may report 0, so at least one thread is used.
        a->threads = std::max(1u, std::thread::hardware_concurrency());
    }
    return 0;
}

int bad_input(const std::string& target, const std::string& problem) {
    std::fprintf(stderr, "%s: %s %s\n", TEXT_CONSOLE_NAME, target.c_str(), problem.c_str());
    return EXIT_BAD_INPUT;
}

// The target measured, or the exit status of why it cannot be.
int read_target(const MatchArguments& a, MatchTarget* target) {
    InputFile in;
    if (!in.open(a.target)) {
        return bad_input(a.target, in.reason());
    }
    // An oversized file is refused before its bytes are loaded into memory.
    if (in.size() > MAX_FILE_BYTES) {
        return bad_input(a.target, std::string(TEXT_MATCH_TOO_LONG_BEFORE) + "over " +
                                       std::to_string(MATCH_MAX_SECONDS) + TEXT_MATCH_TOO_LONG_AFTER);
    }
    std::string bytes(size_t(in.size()), '\0');
    if (!bytes.empty() && !in.read(&bytes[0], bytes.size())) {
        return bad_input(a.target, in.reason());
    }
    SoundRead sound = sound_read(bytes, MATCH_MAX_SECONDS, a.gain_db);
    switch (sound.problem) {
    case SoundProblem::None:
        break;
    case SoundProblem::NotSound:
        return bad_input(a.target, std::string(TEXT_MATCH_NOT_SOUND) + " (" + sound.detail + ")");
    case SoundProblem::TooLong: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", sound.seconds);
        return bad_input(a.target, TEXT_MATCH_TOO_LONG_BEFORE + std::string(seconds) + TEXT_MATCH_TOO_LONG_AFTER);
    }
    case SoundProblem::Resampling:
        return bad_input(a.target, std::string(TEXT_MATCH_RESAMPLING) + " " + sound.detail);
    }
    // The samples are trimmed to the most a match takes.
    if (sound.samples.size() > match_max_samples()) {
        sound.samples.resize(match_max_samples());
    }
    MatchProblem problem = MatchProblem::None;
    if (!match_target_analyse(std::move(sound.samples), target, &problem)) {
        return bad_input(a.target, TEXT_MATCH_NO_SOUND);
    }
    // A target with no measured pitch is still matched when --note supplies the note.
    if (target->pitch_hz <= 0.0 && !a.settings.note_given) {
        return bad_input(a.target, TEXT_MATCH_NO_PITCH);
    }
    return 0;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Evaluates the batch on `threads` threads; false when it was cut short by
// the deadline or a stop.
bool evaluate_batch(const MatchTarget& target, std::vector<MatchJob>* batch, unsigned threads,
                    Clock::time_point deadline, bool timed) {
    // next hands out job indices. Every thread takes next++, so each job is evaluated by exactly
    // one thread unless the batch is cut.
    std::atomic<size_t> next{0};
    std::atomic<bool> cut{false};
    auto work = [&] {
        for (size_t i = next++; i < batch->size(); i = next++) {
            // Checked before every job. Once cut, the batch's results are not taken: the caller
            // breaks before match_search_take.
            if (g_interrupted != 0 || (timed && Clock::now() >= deadline)) {
                cut = true;
                return;
            }
            match_evaluate(target, &(*batch)[i]);
        }
    };
    std::vector<std::thread> workers;
    // k starts at 1 because the calling thread works too. No more threads are started than there
    // are jobs.
    for (unsigned k = 1; k < threads && k < batch->size(); ++k) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    return !cut;
}

std::string format_distance(double distance) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", distance);
    return text;
}

std::string note_text(ChipNote note) {
    // midi = 69 + 12·log2(f/440): 440 Hz gives 69 and 880 Hz gives 81. A negative number prints as
    // "-".
    const int midi = int(std::lround(69 + 12 * std::log2(note_hz(note) / 440.0)));
    return (midi >= 0 ? note_name(midi) : std::string("-")) + " " + std::to_string(note.fnum) + "@" +
           std::to_string(note.block);
}

void print_results(const std::vector<MatchResult>& results) {
    std::printf("%s\n", TEXT_MATCH_HEADING);
    for (size_t i = 0; i < results.size(); ++i) {
        const MatchResult& r = results[i];
        std::printf("%4zu  %s  %5u  %-16s  %3u  %s%s%s\n", i + 1, voice_hex(r.candidate.voice).c_str(),
                    unsigned(r.candidate.instrument), note_text(r.candidate.note).c_str(),
                    unsigned(r.candidate.volume), format_distance(r.distance).c_str(), r.exact ? " " : "",
                    r.exact ? TEXT_MATCH_EXACT : "");
    }
}

std::string result_json(const MatchArguments& a, const MatchTarget& target, const MatchSearch& search,
                        const std::vector<MatchResult>& results, double seconds) {
    nlohmann::ordered_json json;
    json["target"] = a.target;
    // A note given with --note takes the place of the measured pitch.
    json["pitch_hz"] = a.settings.note_given ? note_hz(a.settings.note) : target.pitch_hz;
    json["onset_seconds"] = double(target.onset) / OUTPUT_SAMPLE_RATE;
    const uint32_t length = uint32_t(target.samples.size() - target.onset);
    // A key-off time is written only when the best candidate's hold ends before the target's sound
    // does; otherwise it is null.
    if (!results.empty() && results[0].candidate.hold < length) {
        json["key_off_seconds"] = double(target.onset + results[0].candidate.hold) / OUTPUT_SAMPLE_RATE;
    } else {
        json["key_off_seconds"] = nullptr;
    }
    json["renders"] = search.renders;
    // Rounded to hundredths: 12.344 s is written as 12.34.
    json["seconds"] = std::round(seconds * 100) / 100;
    json["candidates"] = nlohmann::ordered_json::array();
    for (const MatchResult& r : results) {
        nlohmann::ordered_json c;
        c["voice"] = voice_hex(r.candidate.voice);
        c["instrument"] = r.candidate.instrument;
        c["volume"] = r.candidate.volume;
        c["fnum"] = r.candidate.note.fnum;
        c["block"] = r.candidate.note.block;
        c["distance"] = r.distance;
        json["candidates"].push_back(c);
    }
    return json.dump(2) + "\n";
}

// The target, then each candidate, each part followed by a gap, with a
// labelled cue at the start of every part.
std::vector<uint8_t> listening_wav(const MatchTarget& target, const std::vector<MatchResult>& results) {
    // The target part plus its gap is spacing samples long. wav_write_cues also uses spacing to
    // place the cues.
    const uint32_t spacing = uint32_t(target.samples.size()) + GAP_SAMPLES;
    std::vector<int16_t> samples;
    for (float s : target.samples) {
        // Clamped to the 16-bit range before rounding, so a loud float sample saturates instead of
        // wrapping.
        samples.push_back(int16_t(std::lround(std::max(-32768.0f, std::min(32767.0f, s)))));
    }
    samples.resize(spacing, 0);
    for (const MatchResult& r : results) {
        const std::vector<int16_t> part = match_render(target, r.candidate);
        samples.insert(samples.end(), part.begin(), part.end());
        samples.resize(samples.size() + GAP_SAMPLES, 0);
    }
    // Cue 0 is the target. Cue k is the k-th candidate, labelled "k" followed by its voice in hex.
    const WavLabel label = [&](uint64_t point) {
        return point == 0 ? std::string(TEXT_MATCH_TARGET_LABEL)
                          : std::to_string(point) + " " + voice_hex(results[point - 1].candidate.voice);
    };
    const uint64_t points = results.size() + 1;
    uint64_t label_bytes = 0;
    uint64_t odd_labels = 0;
    // The header needs the cue chunk's size before any samples, so the label bytes and the count
    // of odd-length labels are summed first.
    for (uint64_t point = 0; point < points; ++point) {
        const uint64_t size = label(point).size();
        label_bytes += size;
        odd_labels += size & 1;
    }
    std::vector<uint8_t> bytes(WAV_HEADER_BYTES);
    const uint32_t data_bytes = uint32_t(samples.size() * 2);
    wav_header(bytes.data(), data_bytes, uint32_t(wav_cue_bytes(points, label_bytes, odd_labels)));
    for (int16_t s : samples) {
        // Samples are stored as 16-bit little-endian, low byte first.
        bytes.push_back(uint8_t(uint16_t(s) & 0xFF));
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
    }
    wav_write_cues(points, spacing, label, [&](const uint8_t* data, uint32_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    });
    return bytes;
}

// Both files complete under temporary names before either target is
// replaced; a stop before the renames writes nothing.
int write_files(const std::string& json_path, const std::string& json, const std::string& wav_path,
                const std::vector<uint8_t>& wav) {
    // Both paths are added before check, so they are checked together before either is created.
    OutputSet files;
    const size_t json_file = files.add(json_path);
    const size_t wav_file = files.add(wav_path);
    bool done = files.check() && files.create(json_file) &&
                files.write(json_file, json.data(), uint32_t(json.size())) && files.close(json_file) &&
                files.create(wav_file) && files.write(wav_file, wav.data(), uint32_t(wav.size())) &&
                files.close(wav_file);
    // A signal that arrived while writing returns 128 plus its number before the commit, so
    // neither target is replaced.
    if (done && g_fatal_signal != 0) {
        return 128 + g_fatal_signal;
    }
    done = done && files.commit();
    if (!done) {
        return console_output_problem(files.problem());
    }
    std::printf("%s %s\n%s %s\n", TEXT_ATLAS_WROTE, json_path.c_str(), TEXT_ATLAS_WROTE, wav_path.c_str());
    return 0;
}

void show_search_progress(bool bar, const MatchArguments& a, const MatchSearch& search, double elapsed) {
    const std::vector<MatchResult> best = match_search_results(search, 1);
    if (best.empty()) {
        return;
    }
    const std::string distance = format_distance(best[0].distance);
    if (a.settings.renders != 0) {
        // Progress in thousandths: 250 renders of a 1000-render budget gives 250. done is clamped
        // because a batch can pass the budget.
        const uint64_t done = std::min(search.renders, a.settings.renders);
        show_progress(bar, int(done * 1000 / a.settings.renders), 1000,
                      std::to_string(search.renders) + TEXT_MATCH_PROGRESS_RENDERS + distance);
    } else {
        const double left = std::max(0.0, a.seconds - elapsed);
        // With a 20 s budget and 5 s elapsed, this shows 250 thousandths and "15" seconds left.
        show_progress(bar, int(std::min(elapsed, a.seconds) * 1000 / a.seconds), 1000,
                      std::to_string(int(std::ceil(left))) + TEXT_MATCH_PROGRESS_LEFT + distance);
    }
}

}  // namespace

int run_match_command(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s%s match %s\n\n%s", TEXT_CONSOLE_USAGE, TEXT_CONSOLE_NAME, TEXT_MATCH_ARGUMENTS,
                    TEXT_MATCH_ABOUT);
        return 0;
    }
    MatchArguments a;
    const int usage = parse_arguments(argc, argv, &a);
    if (usage != 0) {
        return usage;
    }
    struct sigaction stop = {};
    stop.sa_handler = on_match_signal;
    sigemptyset(&stop.sa_mask);
    // Installed before the target is read, so a stop at any later point follows on_match_signal's
    // rules.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal_number, &stop, nullptr);
    }
    // Parsing ensured the output ends in ".json", so cutting five characters and adding ".wav"
    // turns "x.json" into "x.wav".
    const std::string wav_path = a.output.substr(0, a.output.size() - 5) + ".wav";
    // Refused so that writing the listening file can never replace the recording being matched.
    if (console_same_file(a.target, wav_path)) {
        return console_bad_usage(TEXT_MATCH_OUTPUT_IS_TARGET, wav_path.c_str());
    }
    // Both outputs are checked before the search, so a long search is never wasted on paths that
    // cannot be written.
    const OutputProblem problem = output_check({a.output, wav_path});
    if (problem.failure != OutputFailure::None) {
        return console_output_problem(problem);
    }
    MatchTarget target;
    const int unreadable = read_target(a, &target);
    if (unreadable != 0) {
        return unreadable;
    }
    MatchSearch search;
    match_search_start(&search, &target, a.settings);
    // With a render budget there is no deadline; the search itself stops at the count.
    const bool timed = a.settings.renders == 0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(a.seconds));
    const bool bar = isatty(STDERR_FILENO) != 0;
    double shown = 0.0;
    std::vector<MatchJob> batch;
    // The loop ends on Ctrl-C, at the deadline, or when the search has no further batch to offer.
    while (g_interrupted == 0 && !(timed && Clock::now() >= deadline) && match_search_next(&search, &batch)) {
        // A batch cut by the deadline or a stop is not taken into the results.
        if (!evaluate_batch(target, &batch, a.threads, deadline, timed)) {
            break;
        }
        match_search_take(&search, batch);
        const double elapsed = seconds_since(start);
        if (elapsed - shown >= PROGRESS_SECONDS) {
            shown = elapsed;
            show_search_progress(bar, a, search, elapsed);
        }
    }
    clear_progress(bar);
    const double elapsed = seconds_since(start);
    const std::vector<MatchResult> results = match_search_results(search, a.top);
    // Only the case where nothing was ever taken; a stop is not reported as an error.
    if (results.empty()) {  // stopped within the first batch: nothing to keep
        if (g_interrupted == 0) {
            std::fprintf(stderr, "%s: %s\n", TEXT_CONSOLE_NAME, TEXT_MATCH_NONE);
        }
        return g_interrupted != 0 ? EXIT_INTERRUPTED : EXIT_FAILURE;
    }
    print_results(results);
    std::fflush(stdout);
    // From here on, a second signal is held until the files are closed.
    g_writing = 1;
    const int written = write_files(a.output, result_json(a, target, search, results, elapsed), wav_path,
                                    listening_wav(target, results));
    if (written != 0) {
        return written;
    }
    // A search ended early by Ctrl-C still writes its results but exits with 130.
    return g_interrupted != 0 ? EXIT_INTERRUPTED : 0;
}
