#include "harmonics.h"

#include "sweep_job.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace {

// Zero padding to twice the step puts the half harmonics on whole bins.
constexpr int TRANSFORM_SIZE = 2 * SWEEP_SAMPLES_PER_STEP;
constexpr int BINS_PER_HALF_HARMONIC = NOTE_PERIODS_PER_STEP * TRANSFORM_SIZE / SWEEP_SAMPLES_PER_STEP / 2;
static_assert(BINS_PER_HALF_HARMONIC * SPECTRUM_BANDS <= TRANSFORM_SIZE / 2,
              "every band lies below half the sample rate");
constexpr double FULL_SCALE = 32768.0;
constexpr int PROGRESS_EVERY = 512;

// One real-to-complex transform of TRANSFORM_SIZE, planned once.
class Transform {
public:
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

}  // namespace

StepSpectra analyse_steps(const int16_t* samples, int steps,
                          const std::function<void(double)>& progress) {
    // A Blackman window keeps a half harmonic's neighbours, 3.5 bins of the
    // unpadded step away, about 58 dB down.
    std::vector<double> window(SWEEP_SAMPLES_PER_STEP);
    double window_sum = 0.0;
    for (int i = 0; i < SWEEP_SAMPLES_PER_STEP; ++i) {
        const double phase = 2.0 * M_PI * (i + 0.5) / SWEEP_SAMPLES_PER_STEP;
        window[size_t(i)] = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
        window_sum += window[size_t(i)];
    }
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
            const double db = 20.0 * std::log10(std::max(amplitude, 1e-12));
            spectra.level_db[size_t(step) * SPECTRUM_BANDS + band] =
                std::max(float(db), SPECTRUM_FLOOR_DB);
        }
        if ((step + 1) % PROGRESS_EVERY == 0 || step + 1 == steps) {
            progress(double(step + 1) / steps);
        }
    }
    return spectra;
}
