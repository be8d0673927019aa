/*
 * Measures, for every step of a sweep, the dB level of each of SPECTRUM_BANDS half harmonics of
 * that step's note, choosing one of two methods by whether the sweep is described. Today's steps
 * each hold SWEEP_SAMPLES_PER_STEP samples and seven periods of the note, so one planned FFT of
 * the zero-padded step puts every band on a whole bin. A described step's note may change from
 * step to step, so each band is measured alone with Goertzel's recurrence. Both methods use the
 * same Blackman window and scaling, and both report progress every 512 steps and at the last step.
 */
#include "harmonics.h"

#include "output_format.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace {

// Zero padding to twice the step puts the half harmonics on whole bins.
constexpr int TRANSFORM_SIZE = 2 * SWEEP_SAMPLES_PER_STEP;
// The note sits at 7 cycles per step, which is bin 14 of a transform twice the step's length, so
// half harmonics are 7 bins apart: 7 x 2N / N / 2 = 7. Band b therefore reads bin 7 (b + 1).
constexpr int BINS_PER_HALF_HARMONIC = NOTE_PERIODS_PER_STEP * TRANSFORM_SIZE / SWEEP_SAMPLES_PER_STEP / 2;
// The top band, at 48 x 7 = 336 bins, must lie at or below bin TRANSFORM_SIZE / 2.
static_assert(BINS_PER_HALF_HARMONIC * SPECTRUM_BANDS <= TRANSFORM_SIZE / 2,
              "every band lies below half the sample rate");
constexpr double FULL_SCALE = 32768.0;
constexpr int PROGRESS_EVERY = 512;

// One real-to-complex transform of TRANSFORM_SIZE, planned once.
class Transform {
public:
    // The members are declared in this order, so the plan is made after both buffers exist, and
    // the destructor frees in reverse. The input is zeroed once; each step rewrites only the first
    // half, so the second half stays the zero padding.
    Transform()
        : in_(fftw_alloc_real(TRANSFORM_SIZE)),
          out_(fftw_alloc_complex(TRANSFORM_SIZE / 2 + 1)),
          plan_(fftw_plan_dft_r2c_1d(TRANSFORM_SIZE, in_, out_, FFTW_ESTIMATE)) {
        std::fill(in_, in_ + TRANSFORM_SIZE, 0.0);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    ~Transform() {
        fftw_destroy_plan(plan_);
        fftw_free(out_);
        fftw_free(in_);
    }

    double* input() { return in_; }
    double magnitude(int bin) const { return std::hypot(out_[bin][0], out_[bin][1]); }
    void run() { fftw_execute(plan_); }

private:
    double* in_;
    fftw_complex* out_;
    fftw_plan plan_;
};

// A Blackman window of `length` samples; its sum goes to `sum`.
std::vector<double> blackman(uint32_t length, double* sum) {
    std::vector<double> window(length);
    *sum = 0.0;
    for (uint32_t i = 0; i < length; ++i) {
        // Sampling at i + 0.5 keeps the window symmetric with no zero end samples, so every sample
        // of the step carries some weight.
        const double phase = 2.0 * M_PI * (i + 0.5) / length;
        window[i] = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
        *sum += window[i];
    }
    return window;
}

float level_of(double amplitude) {
    // Amplitude is held at 1e-12 or more, so a silent band gives a finite log, and the result is
    // then raised to the floor. Example: 0.5 gives about -6.02 dB; 0 gives -240 dB, then the
    // floor.
    return std::max(float(20.0 * std::log10(std::max(amplitude, 1e-12))), SPECTRUM_FLOOR_DB);
}

// Today's steps, on the bins of one transform.
StepSpectra analyse_bin_aligned(const int16_t* samples, int steps, const std::function<void(double)>& progress) {
    // A Blackman window keeps a half harmonic's neighbours, 3.5 bins of the
    // unpadded step away, about 58 dB down.
    double window_sum = 0.0;
    const std::vector<double> window = blackman(SWEEP_SAMPLES_PER_STEP, &window_sum);
    // A sine of amplitude A on a bin gives a magnitude of A/2 times the window's sum.
    const double to_amplitude = 2.0 / window_sum / FULL_SCALE;

    StepSpectra spectra;
    spectra.steps = steps;
    spectra.level_db.resize(size_t(steps) * SPECTRUM_BANDS);
    Transform transform;
    for (int step = 0; step < steps; ++step) {
        const int16_t* step_samples = samples + size_t(step) * SWEEP_SAMPLES_PER_STEP;
        for (int i = 0; i < SWEEP_SAMPLES_PER_STEP; ++i) {
            transform.input()[i] = window[size_t(i)] * step_samples[i];
        }
        transform.run();
        for (int band = 0; band < SPECTRUM_BANDS; ++band) {
            const double amplitude = transform.magnitude((band + 1) * BINS_PER_HALF_HARMONIC) * to_amplitude;
            spectra.level_db[size_t(step) * SPECTRUM_BANDS + band] = level_of(amplitude);
        }
        if ((step + 1) % PROGRESS_EVERY == 0 || step + 1 == steps) {
            progress(double(step + 1) / steps);
        }
    }
    return spectra;
}

// Described steps, each band on its own by Goertzel's recurrence.
StepSpectra analyse_exact(const int16_t* samples, const SweepDescription& d,
                          const std::function<void(double)>& progress) {
    const uint32_t length = d.samples_per_step;
    double window_sum = 0.0;
    const std::vector<double> window = blackman(length, &window_sum);
    // Example: a full-scale sine on a band gives 32768 / 2 x window_sum, which this factor turns
    // into 1, or 0 dB, as in the bin-aligned path.
    const double to_amplitude = 2.0 / window_sum / FULL_SCALE;
    const int steps = int(sweep_step_count(d));
    StepSpectra spectra;
    spectra.steps = steps;
    // Filled with the floor first, so bands skipped at or above half the sample rate keep it.
    spectra.level_db.assign(size_t(steps) * SPECTRUM_BANDS, SPECTRUM_FLOOR_DB);
    std::vector<double> windowed(length);
    for (int step = 0; step < steps; ++step) {
        const int16_t* step_samples = samples + size_t(step) * length;
        for (uint32_t i = 0; i < length; ++i) {
            windowed[i] = window[i] * step_samples[i];
        }
        const ChipNote note = sweep_step_note(d, uint64_t(step));
        const double note_cycles = note_hz(note) / OUTPUT_SAMPLE_RATE;  // per file sample
        for (int band = 0; band < SPECTRUM_BANDS; ++band) {
            const double cycles = note_cycles * (band + 1) / 2.0;
            // Band frequencies rise with the band, so the first band at or above half a cycle per
            // sample ends the loop. Example: at 0.03 cycles per sample, band 32 is at 0.495 and
            // band 33 at 0.51, so bands 33 to 47 stay at the floor.
            if (cycles >= 0.5) {
                break;
            }
            // Goertzel's recurrence: the transform at one exact frequency.
            const double coefficient = 2.0 * std::cos(2.0 * M_PI * cycles);
            double s1 = 0.0;
            double s2 = 0.0;
            for (uint32_t i = 0; i < length; ++i) {
                const double s0 = windowed[i] + coefficient * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            // The squared magnitude at that frequency, taken from the last two states; the clamp
            // keeps a rounding error from giving a negative under the square root.
            const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
            spectra.level_db[size_t(step) * SPECTRUM_BANDS + band] =
                level_of(std::sqrt(std::max(power, 0.0)) * to_amplitude);
        }
        if ((step + 1) % PROGRESS_EVERY == 0 || step + 1 == steps) {
            progress(double(step + 1) / steps);
        }
    }
    return spectra;
}

}  // namespace

StepSpectra analyse_sweep(const int16_t* samples, const SweepDescription& d,
                          const std::function<void(double)>& progress) {
    // Described sweeps may vary the note and the step length, so only they take the per-band path.
    return d.described ? analyse_exact(samples, d, progress)
                       : analyse_bin_aligned(samples, int(sweep_step_count(d)), progress);
}
