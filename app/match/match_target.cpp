#include "match_target.h"

#include "output_format.h"

#include <algorithm>
#include <cmath>

namespace {

// The onset is where the sound first reaches this fraction of its peak.
constexpr double ONSET_FRACTION = 1.0 / 200;
constexpr double LOUDNESS_FLOOR = 1e-3;  // of the loudest frame's RMS
constexpr double SPECTRUM_FLOOR = 1e-2;

// Pitch by the cumulative mean normalised difference of the waveform with
// itself (de Cheveigné and Kawahara's YIN), from 24 Hz up.
constexpr uint32_t PITCH_WINDOW = 4096;
constexpr uint32_t PITCH_MIN_LAG = 8;
constexpr uint32_t PITCH_MAX_LAG = 2048;
constexpr double PITCH_ACCEPT = 0.35;
constexpr double PITCH_NEAR = 2.0;
constexpr double PITCH_SLACK = 0.0005;

double find_pitch(const std::vector<float>& x, uint32_t start) {
    const size_t n = x.size();
    if (start + PITCH_MAX_LAG + 2 >= n) {
        start = n > PITCH_MAX_LAG + 512 ? uint32_t(n - PITCH_MAX_LAG - 512) : 0;
    }
    if (start + PITCH_MAX_LAG + 512 > n) {
        return 0.0;
    }
    const uint32_t window = uint32_t(std::min<size_t>(PITCH_WINDOW, n - start - PITCH_MAX_LAG - 1));
    std::vector<double> d(PITCH_MAX_LAG + 2, 0.0);
    for (uint32_t lag = 1; lag <= PITCH_MAX_LAG + 1; ++lag) {
        double sum = 0.0;
        for (uint32_t j = 0; j < window; ++j) {
            const double e = double(x[start + j]) - double(x[start + j + lag]);
            sum += e * e;
        }
        d[lag] = sum;
    }
    std::vector<double> c(PITCH_MAX_LAG + 2, 1.0);
    double running = 0.0;
    for (uint32_t lag = 1; lag <= PITCH_MAX_LAG + 1; ++lag) {
        running += d[lag];
        c[lag] = running > 0.0 ? d[lag] * lag / running : 1.0;
    }
    // The shortest lag about as periodic as the most periodic one: its
    // multiples are as periodic as it, and a lag of the carrier alone, with
    // the modulator's period longer, is less so.
    double lowest = PITCH_ACCEPT;
    for (uint32_t lag = PITCH_MIN_LAG; lag <= PITCH_MAX_LAG; ++lag) {
        lowest = std::min(lowest, c[lag]);
    }
    if (!(lowest < PITCH_ACCEPT)) {
        return 0.0;
    }
    uint32_t best = 0;
    for (uint32_t lag = PITCH_MIN_LAG; lag <= PITCH_MAX_LAG && best == 0; ++lag) {
        if (c[lag] <= lowest * PITCH_NEAR + PITCH_SLACK && c[lag] <= c[lag - 1] && c[lag] <= c[lag + 1]) {
            best = lag;
        }
    }
    const double before = c[best - 1];
    const double at = c[best];
    const double after = c[best + 1];
    const double curve = before - 2.0 * at + after;
    const double shift = curve > 0.0 ? (before - after) / (2.0 * curve) : 0.0;
    return double(OUTPUT_SAMPLE_RATE) / (best + shift);
}

// Where the level starts falling faster than before: the key-off, if any.
constexpr uint32_t ENVELOPE_HOP = 256;
constexpr uint32_t ENVELOPE_SPAN = 8;  // hops on each side of a bend
constexpr double ENVELOPE_RANGE = 10;  // log2 units below the peak that still count
constexpr double BEND_MIN = 0.02;      // log2 units per hop

uint32_t find_key_off(const std::vector<float>& x, uint32_t onset, bool* released) {
    std::vector<double> level;
    for (size_t at = onset; at + ENVELOPE_HOP <= x.size(); at += ENVELOPE_HOP) {
        double power = 0.0;
        for (uint32_t j = 0; j < ENVELOPE_HOP; ++j) {
            power += double(x[at + j]) * x[at + j];
        }
        level.push_back(match_log2(std::sqrt(power / ENVELOPE_HOP) + 1e-3));
    }
    const uint32_t length = uint32_t(x.size() - onset);
    *released = false;
    if (level.size() < 2 * ENVELOPE_SPAN + 2) {
        return length;
    }
    const size_t peak = size_t(std::max_element(level.begin(), level.end()) - level.begin());
    double best_bend = BEND_MIN * ENVELOPE_SPAN;
    uint32_t hold = length;
    // Levels far below the peak are noise or nothing: held at a floor.
    const double floor = level[peak] - ENVELOPE_RANGE;
    for (double& l : level) {
        l = std::max(l, floor);
    }
    for (size_t i = std::max(peak, size_t(ENVELOPE_SPAN)); i + ENVELOPE_SPAN < level.size(); ++i) {
        const double before = level[i] - level[i - ENVELOPE_SPAN];
        const double after = level[i + ENVELOPE_SPAN] - level[i];
        if (before - after > best_bend) {
            best_bend = before - after;
            hold = uint32_t(i * ENVELOPE_HOP);
            *released = true;
        }
    }
    return hold;
}

}  // namespace

uint32_t match_max_samples() {
    return MATCH_MAX_SECONDS * OUTPUT_SAMPLE_RATE;
}

bool match_target_analyse(std::vector<float> samples, MatchTarget* out, MatchProblem* problem) {
    if (samples.size() > match_max_samples()) {
        *problem = MatchProblem::TooLong;
        return false;
    }
    float peak = 0.0f;
    bool integral = true;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
        integral = integral && s == std::floor(s);
    }
    if (!(peak >= 1.0f)) {
        *problem = MatchProblem::NoSound;
        return false;
    }
    MatchTarget& t = *out;
    t.samples = std::move(samples);
    t.integral = integral;
    t.threshold = std::max(1.0f, float(peak * ONSET_FRACTION));
    t.onset = 0;
    while (std::fabs(t.samples[t.onset]) < t.threshold) {
        ++t.onset;
    }
    const uint32_t length = uint32_t(t.samples.size() - t.onset);
    t.frames = (length + MATCH_FRAME - 1) / MATCH_FRAME;
    t.frame_rms.assign(t.frames, 0.0f);
    t.frame_spectra.assign(size_t(t.frames) * MATCH_BINS, 0.0f);
    float frame[MATCH_FRAME];
    double loudest = 0.0;
    t.reference_frame = 0;
    for (uint32_t f = 0; f < t.frames; ++f) {
        for (uint32_t j = 0; j < MATCH_FRAME; ++j) {
            const size_t at = size_t(t.onset) + size_t(f) * MATCH_FRAME + j;
            frame[j] = at < t.samples.size() ? t.samples[at] : 0.0f;
        }
        const double rms = match_frame_spectrum(frame, &t.frame_spectra[size_t(f) * MATCH_BINS]);
        t.frame_rms[f] = float(rms);
        if (rms > loudest) {
            loudest = rms;
            t.reference_frame = f;
        }
    }
    t.loudness_floor = loudest * LOUDNESS_FLOOR;
    t.spectrum_floor = (loudest * SPECTRUM_FLOOR) * (loudest * SPECTRUM_FLOOR);
    // From the frame after the loudest: an attack still under way is less
    // periodic at long lags than at short ones.
    t.pitch_hz = find_pitch(t.samples, t.onset + (t.reference_frame + 1) * MATCH_FRAME);
    t.hold = find_key_off(t.samples, t.onset, &t.released);
    *problem = MatchProblem::None;
    return true;
}
