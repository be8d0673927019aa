// The lab page's C interface to the search of `match`. One module instance
// holds the search and hands out its batches of jobs as flat arrays of
// doubles; other instances, in the page's workers, hold the same target
// and evaluate slices of a batch; their results go back into the batch
// before the search takes it. Doubles carry every field exactly, the bound
// and the distance included, so a batch split among workers gives the
// search what one thread would.
#include "match_search.h"
#include "output_format.h"
#include "sound_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A candidate as doubles: the voice's eight bytes, instrument, volume,
// F-number, block, hold.
constexpr uint32_t CANDIDATE_WORDS = VOICE_BYTES + 5;
// A job: its candidate, measure and bound.
constexpr uint32_t JOB_WORDS = CANDIDATE_WORDS + 2;
// A job's results: distance, prefix, exact.
constexpr uint32_t OUTCOME_WORDS = 3;
// A result of the search: its candidate, distance, exact.
constexpr uint32_t RESULT_WORDS = CANDIDATE_WORDS + 2;

// What lab_match_target answers; the last two are the page's own refusals.
enum LabTargetProblem : int32_t { TARGET_OK, TARGET_NO_SOUND, TARGET_NO_PITCH, TARGET_TOO_LONG };

MatchTarget target;
bool target_ready = false;
std::unique_ptr<MatchSearch> search;
std::vector<MatchJob> batch;
std::vector<double> words_out;
std::vector<float> sound_out;
std::vector<int16_t> render_out;
// The largest budget the console takes.
constexpr double MAX_RENDERS = 1e12;

void candidate_out(const MatchCandidate& c, double* out) {
    std::copy(c.voice, c.voice + VOICE_BYTES, out);
    out[VOICE_BYTES] = c.instrument;
    out[VOICE_BYTES + 1] = c.volume;
    out[VOICE_BYTES + 2] = c.note.fnum;
    out[VOICE_BYTES + 3] = c.note.block;
    out[VOICE_BYTES + 4] = c.hold;
}

// A whole number from 0 to most.
bool word_in(double word, double most) {
    return word >= 0.0 && word <= most && word == std::floor(word);
}

// The candidate of `in`; false when a field is out of its range.
bool candidate_in(const double* in, MatchCandidate* c) {
    static constexpr double MOST[CANDIDATE_WORDS] = {255, 255, 255, 255, 255, 255, 255, 255, 15, 15, 511, 7, 4294967295.0};
    for (uint32_t i = 0; i < CANDIDATE_WORDS; ++i) {
        if (!word_in(in[i], MOST[i])) {
            return false;
        }
    }
    for (uint32_t i = 0; i < VOICE_BYTES; ++i) {
        c->voice[i] = uint8_t(in[i]);
    }
    c->instrument = uint8_t(in[VOICE_BYTES]);
    c->volume = uint8_t(in[VOICE_BYTES + 1]);
    c->note = {uint16_t(in[VOICE_BYTES + 2]), uint8_t(in[VOICE_BYTES + 3])};
    c->hold = uint32_t(in[VOICE_BYTES + 4]);
    return true;
}

uint16_t little16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t little32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

int32_t give_sound(std::vector<float> samples) {
    sound_scale(&samples, 0.0);
    sound_out = std::move(samples);
    return int32_t(sound_out.size());
}

}  // namespace

extern "C" {

// The layout of the arrays below, into out[0-5]: the doubles of a job, of a
// job's results and of a result of the search; the most samples a target
// may have, and in seconds.
void lab_match_figures(uint32_t* out) {
    const uint32_t figures[] = {JOB_WORDS, OUTCOME_WORDS, RESULT_WORDS, match_max_samples(), MATCH_MAX_SECONDS};
    std::copy(std::begin(figures), std::end(figures), out);
}

// A WAV file of 16-bit PCM at the chip's rate, read as the console reads
// it: each sample over 32768, the channels' mean, on the project's scale.
// The samples' count (lab_match_sound gives them), -1 when the file is not
// such a WAV, -2 when it is longer than a target may be.
int32_t lab_match_wav(const uint8_t* bytes, uint32_t size) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return -1;
    }
    uint32_t channels = 0;
    for (uint32_t at = 12; size - at >= 8;) {
        const uint32_t length = little32(bytes + at + 4);
        const uint8_t* body = bytes + at + 8;
        const uint32_t room = size - at - 8;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0 && length >= 16 && room >= 16) {
            channels = little16(body + 2);
            const bool pcm16 = little16(body) == 1 && little32(body + 4) == OUTPUT_SAMPLE_RATE &&
                               little16(body + 14) == 16 && channels >= 1 && channels <= 8;
            if (!pcm16) {
                return -1;
            }
        } else if (std::memcmp(bytes + at, "data", 4) == 0 && channels != 0) {
            const uint32_t frames = std::min(length, room) / (2 * channels);
            if (frames > match_max_samples()) {
                return -2;
            }
            std::vector<float> interleaved(size_t(frames) * channels);
            for (size_t i = 0; i < interleaved.size(); ++i) {
                interleaved[i] = float(int16_t(little16(body + 2 * i))) / 32768.0f;
            }
            return give_sound(sound_mono(interleaved.data(), frames, int32_t(channels)));
        }
        if (length > room) {
            return -1;
        }
        at += 8 + length + (length & 1);
        if (at > size) {
            return -1;
        }
    }
    return -1;
}

// Channels the page decoded at the chip's rate, interleaved, full scale
// +-1: their mean on the project's scale, as lab_match_wav's.
int32_t lab_match_mono(const float* interleaved, uint32_t frames, uint32_t channels) {
    if (frames > match_max_samples()) {
        return -2;
    }
    return give_sound(sound_mono(interleaved, frames, int32_t(channels)));
}

// The samples lab_match_wav or lab_match_mono made.
const float* lab_match_sound() {
    return sound_out.data();
}

// Measures the target, which this instance's search and evaluations use from
// then on; a LabTargetProblem. A target without a pitch is refused, as the
// console refuses one without a note given.
int32_t lab_match_target(const float* samples, uint32_t count) {
    search.reset();
    target_ready = false;
    MatchProblem problem = MatchProblem::None;
    if (!match_target_analyse(std::vector<float>(samples, samples + count), &target, &problem)) {
        return problem == MatchProblem::TooLong ? TARGET_TOO_LONG : TARGET_NO_SOUND;
    }
    if (target.pitch_hz <= 0.0) {
        return TARGET_NO_PITCH;
    }
    target_ready = true;
    return TARGET_OK;
}

// The target's pitch in Hz.
double lab_match_pitch() {
    return target.pitch_hz;
}

// A search of `renders` evaluated jobs (0: until the page stops asking).
bool lab_match_start(double renders) {
    if (!target_ready || !(renders >= 0.0 && renders <= MAX_RENDERS)) {
        return false;
    }
    search = std::make_unique<MatchSearch>();
    MatchSettings settings;
    settings.renders = uint64_t(renders);
    match_search_start(search.get(), &target, settings);
    return true;
}

// The next batch's job count, its jobs at lab_match_words(); -1 when the
// search is over.
int32_t lab_match_next() {
    if (search == nullptr || !match_search_next(search.get(), &batch)) {
        return -1;
    }
    words_out.assign(batch.size() * JOB_WORDS, 0.0);
    for (size_t i = 0; i < batch.size(); ++i) {
        double* out = &words_out[i * JOB_WORDS];
        candidate_out(batch[i].candidate, out);
        out[CANDIDATE_WORDS] = double(batch[i].measure);
        out[CANDIDATE_WORDS + 1] = batch[i].bound;
    }
    return int32_t(batch.size());
}

const double* lab_match_words() {
    return words_out.data();
}

// Evaluates `count` jobs against this instance's target, their results into
// `outcomes`; false, with none evaluated, without a target or with a job out
// of range.
bool lab_match_evaluate(const double* jobs, uint32_t count, double* outcomes) {
    std::vector<MatchJob> taken(count);
    for (uint32_t i = 0; i < count; ++i) {
        const double* in = jobs + size_t(i) * JOB_WORDS;
        if (!candidate_in(in, &taken[i].candidate) || !word_in(in[CANDIDATE_WORDS], double(MatchMeasure::Exact))) {
            return false;
        }
        taken[i].measure = MatchMeasure(uint8_t(in[CANDIDATE_WORDS]));
        taken[i].bound = in[CANDIDATE_WORDS + 1];
    }
    if (!target_ready) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        MatchJob& job = taken[i];
        match_evaluate(target, &job);
        double* out = outcomes + size_t(i) * OUTCOME_WORDS;
        out[0] = job.distance;
        out[1] = job.prefix;
        out[2] = job.exact ? 1.0 : 0.0;
    }
    return true;
}

// The last batch's results, in its order, handed to the search; the jobs
// handed back so far.
double lab_match_take(const double* outcomes) {
    if (search == nullptr) {
        return -1.0;
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        const double* in = outcomes + i * OUTCOME_WORDS;
        batch[i].distance = in[0];
        batch[i].prefix = uint32_t(in[1]);
        batch[i].exact = in[2] != 0.0;
    }
    match_search_take(search.get(), batch);
    return double(search->renders);
}

// The best `top` candidates so far, best first, at lab_match_words(); their count.
int32_t lab_match_results(uint32_t top) {
    if (search == nullptr) {
        return 0;
    }
    const std::vector<MatchResult> results = match_search_results(*search, top);
    words_out.assign(results.size() * RESULT_WORDS, 0.0);
    for (size_t i = 0; i < results.size(); ++i) {
        double* out = &words_out[i * RESULT_WORDS];
        candidate_out(results[i].candidate, out);
        out[CANDIDATE_WORDS] = results[i].distance;
        out[CANDIDATE_WORDS + 1] = results[i].exact ? 1.0 : 0.0;
    }
    return int32_t(results.size());
}

// The candidate (as in a result) as it sounds against the target, on the
// target's samples; their count into *count, none without a target or with
// a field out of range.
const int16_t* lab_match_render(const double* candidate, uint32_t* count) {
    MatchCandidate c{};
    render_out = target_ready && candidate_in(candidate, &c) ? match_render(target, c) : std::vector<int16_t>();
    *count = uint32_t(render_out.size());
    return render_out.data();
}

}  // extern "C"
