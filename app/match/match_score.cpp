#include "match_score.h"

#include "output_format.h"
#include "ym2413.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t RENDER_BLOCK = 256;
// A candidate that has not reached the onset threshold by then is taken as
// keyed on at the target's onset.
constexpr uint32_t MAX_LEAD = 32768;
// Samples rendered before the frame a Spectrum job measures, so that the
// feedback and the envelopes have settled.
constexpr uint32_t SPECTRUM_WARMUP = 256;

// The chip playing a candidate note: keyed on at sample 0, keyed off `hold`
// samples after its own onset, samples stored as the project's files do.
class CandidateRender {
public:
    CandidateRender(const MatchTarget& target, const MatchCandidate& c)
        : threshold_(target.threshold), hold_(c.hold),
          chip_(chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE)) {
        for (uint32_t r = 0; r < VOICE_BYTES; ++r) {
            chip_write_register(chip_, r, c.voice[r]);
        }
        chip_write_register(chip_, 0x30, uint8_t((c.instrument << 4) | (c.volume & 15)));
        chip_write_register(chip_, 0x10, note_fnum_low(c.note));
        chip_write_register(chip_, 0x20, note_block_high(c.note, true));
        key_block_ = note_block_high(c.note, false);
    }
    CandidateRender(const CandidateRender&) = delete;
    CandidateRender& operator=(const CandidateRender&) = delete;
    ~CandidateRender() { chip_destroy(chip_); }

    // Renders until `count` samples and the onset are known.
    void ensure(size_t count) {
        while (samples_.size() < count || lead_ < 0) {
            const size_t at = samples_.size();
            if (keyed_ && at == key_off_) {
                chip_write_register(chip_, 0x20, key_block_);
                keyed_ = false;
            }
            size_t step = RENDER_BLOCK;
            if (keyed_ && key_off_ > at) {
                step = std::min<size_t>(step, key_off_ - at);
            }
            int16_t block[RENDER_BLOCK];
            chip_render_solo_block(chip_, block, step);
            for (size_t j = 0; j < step; ++j) {
                const int16_t s = output_scale_sample(block[j]);
                samples_.push_back(s);
                if (lead_ < 0 && (s >= threshold_ || -float(s) >= threshold_)) {
                    set_lead(at + j);
                }
            }
            if (lead_ < 0 && samples_.size() >= MAX_LEAD) {
                set_lead(0);
            }
        }
    }

    // The sample where the candidate first reaches the target's threshold.
    uint32_t lead() {
        ensure(0);
        return uint32_t(lead_);
    }
    const std::vector<int16_t>& samples() const { return samples_; }

private:
    void set_lead(size_t at) {
        lead_ = int64_t(at);
        key_off_ = std::max(at + hold_, samples_.size());
    }

    float threshold_;
    uint32_t hold_;
    Ym2413Chip* chip_;
    uint8_t key_block_;
    std::vector<int16_t> samples_;
    int64_t lead_ = -1;
    size_t key_off_ = SIZE_MAX;
    bool keyed_ = true;
};

// The squared level difference in units of 12 dB: even in the level, so
// that a wrong sustain or volume costs the same in loud and quiet frames,
// and held off silence by the floor, so that no candidate gains by fading.
double loudness_term(const MatchTarget& t, double a, double b) {
    const double d = match_log2((a + t.loudness_floor) / (b + t.loudness_floor)) / 2.0;
    return d * d;
}

void measure_distance(const MatchTarget& t, MatchJob* job) {
    CandidateRender render(t, job->candidate);
    const bool spectra = job->measure == MatchMeasure::Distance;
    const double stop = job->bound * t.frames;
    double sum = 0.0;
    float frame[MATCH_FRAME];
    float spectrum[MATCH_BINS];
    for (uint32_t f = 0; f < t.frames && sum <= stop; ++f) {
        render.ensure(render.lead() + size_t(f + 1) * MATCH_FRAME);
        const int16_t* s = render.samples().data() + render.lead() + size_t(f) * MATCH_FRAME;
        double b = 0.0;
        if (spectra) {
            for (uint32_t j = 0; j < MATCH_FRAME; ++j) {
                frame[j] = s[j];
            }
            b = match_frame_spectrum(frame, spectrum);
        } else {
            double power = 0.0;
            for (uint32_t j = 0; j < MATCH_FRAME; ++j) {
                power += double(s[j]) * s[j];
            }
            b = std::sqrt(power / MATCH_FRAME);
        }
        const double a = t.frame_rms[f];
        sum += loudness_term(t, a, b);
        if (spectra) {
            const double weight = a * a / (a * a + t.spectrum_floor);
            sum += weight * match_spectrum_distance(&t.frame_spectra[size_t(f) * MATCH_BINS], spectrum);
        }
    }
    job->distance = sum / t.frames;
}

void measure_spectrum(const MatchTarget& t, MatchJob* job) {
    CandidateRender render(t, job->candidate);
    render.ensure(SPECTRUM_WARMUP + MATCH_FRAME);
    float frame[MATCH_FRAME];
    float spectrum[MATCH_BINS];
    const int16_t* s = render.samples().data() + SPECTRUM_WARMUP;
    for (uint32_t j = 0; j < MATCH_FRAME; ++j) {
        frame[j] = s[j];
    }
    match_frame_spectrum(frame, spectrum);
    job->distance =
        match_spectrum_distance(&t.frame_spectra[size_t(t.reference_frame) * MATCH_BINS], spectrum);
}

// Sample t of the target against the candidate's sample t - onset + lead:
// the run of equal samples counts from the target's start, so a candidate
// cannot gain by starting later.
void measure_exact(const MatchTarget& t, MatchJob* job) {
    CandidateRender render(t, job->candidate);
    const int64_t shift = int64_t(render.lead()) - int64_t(t.onset);
    const size_t length = t.samples.size();
    size_t at = 0;
    while (at < length) {
        const size_t end = std::min(length, at + RENDER_BLOCK);
        if (int64_t(end) + shift > 0) {
            render.ensure(size_t(int64_t(end) + shift));
        }
        const std::vector<int16_t>& s = render.samples();
        for (; at < end; ++at) {
            const int64_t j = int64_t(at) + shift;
            if (float(j >= 0 ? s[size_t(j)] : 0) != t.samples[at]) {
                break;
            }
        }
        if (at < end) {
            break;
        }
    }
    job->prefix = uint32_t(at);
    job->exact = at == length;
    job->distance = job->exact ? 0.0 : 1.0;
}

}  // namespace

bool match_same_candidate(const MatchCandidate& a, const MatchCandidate& b) {
    return std::memcmp(a.voice, b.voice, VOICE_BYTES) == 0 && a.instrument == b.instrument &&
           a.volume == b.volume && a.note.fnum == b.note.fnum && a.note.block == b.note.block &&
           a.hold == b.hold;
}

void match_evaluate(const MatchTarget& target, MatchJob* job) {
    job->prefix = 0;
    job->exact = false;
    switch (job->measure) {
    case MatchMeasure::Distance:
    case MatchMeasure::Loudness:
        measure_distance(target, job);
        break;
    case MatchMeasure::Spectrum:
        measure_spectrum(target, job);
        break;
    case MatchMeasure::Exact:
        measure_exact(target, job);
        break;
    }
}

std::vector<int16_t> match_render(const MatchTarget& target, const MatchCandidate& candidate) {
    CandidateRender render(target, candidate);
    const size_t length = target.samples.size();
    const size_t lead = render.lead();
    render.ensure(lead + length);
    std::vector<int16_t> out(length, 0);
    const int64_t shift = int64_t(render.lead()) - int64_t(target.onset);
    for (size_t i = 0; i < length; ++i) {
        const int64_t at = int64_t(i) + shift;
        out[i] = at >= 0 ? render.samples()[size_t(at)] : 0;
    }
    return out;
}
