/*
 * Converts the chip's internal step rate to the output rate and drives each rendered sample. A
 * render call runs the internal steps that are due, mixing after each one. It then either returns
 * the raw mix or advances a 16-tap windowed-sinc converter and pulls from it. The converter keeps
 * a 16-sample history per channel, a fractional position in [0, 1) and a 2048-entry kernel with
 * 256 entries per sample of distance. rate_converter_create must come before push, advance and
 * pull, and rate_converter_destroy frees everything it allocated.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "internal.h"

double normalized_sinc(double x) {
    if (x == 0.0) return 1.0;
    const double pi_x = 3.141592653589793 * x;
    return std::sin(pi_x) / pi_x;
}

double blackman_window(double t) {
    // This is a Blackman window over t in [0, 1]: it is 0 at both ends and 1 at t = 0.5.
    return (0.42 - 0.5 * std::cos(6.283185307179586 * t)) + 0.08 * std::cos(12.566370614359172 * t);
}

// x in [-8, 8] maps t to [0, 1], so the window falls to 0 eight samples to either side, the reach
// of the 16-sample history.
double windowed_sinc(double x) { return normalized_sinc(x) * blackman_window(0.5 * x / 8.0 + 0.5); }

RateConverter* rate_converter_create(double input_rate, double output_rate, int32_t channel_count) {
    // calloc leaves the position at 0 and every history sample at zero, so a new converter starts
    // from silence.
    auto* converter = static_cast<RateConverter*>(std::calloc(1, sizeof(RateConverter)));
    auto** history = static_cast<int16_t**>(std::calloc(static_cast<size_t>(channel_count), sizeof(int16_t*)));
    auto* kernel = static_cast<int16_t*>(std::calloc(2048, sizeof(int16_t)));
    bool complete = converter != nullptr && history != nullptr && kernel != nullptr;
    for (int32_t c = 0; complete && c < channel_count; ++c) {
        history[c] = static_cast<int16_t*>(std::calloc(16, sizeof(int16_t)));
        complete = history[c] != nullptr;
    }
    if (!complete) {
        // Without a converter the chip renders at its own rate rather than crash.
        for (int32_t c = 0; history != nullptr && c < channel_count; ++c) std::free(history[c]);
        std::free(history);
        std::free(kernel);
        std::free(converter);
        return nullptr;
    }
    converter->channel_count = channel_count;
    converter->ratio = input_rate / output_rate;
    converter->history = history;
    converter->kernel = kernel;
    // When downsampling, the sinc is stretched by the ratio and scaled by 1 / ratio, which lowers
    // its cutoff while keeping its gain; a ratio of 2 gives kernel[0] = 2048.
    const bool narrowed = input_rate > output_rate;
    for (int i = 0; i < 2048; ++i) {
        const double x = i / 256.0;
        const double value = narrowed ? windowed_sinc(x / converter->ratio) * 4096.0 / converter->ratio
                                      : windowed_sinc(x) * 4096.0;
        // Without narrowing, kernel[0] = sinc(0) x window(0.5) x 4096 = 4096, the scale that the
        // >> 12 in rate_converter_pull removes.
        kernel[i] = static_cast<int16_t>(static_cast<int32_t>(value));
    }
    return converter;
}

void rate_converter_reset(RateConverter* converter) {
    // The kernel, ratio and channel count are kept; only the phase and the history are cleared.
    converter->position = 0.0;
    for (int32_t c = 0; c < converter->channel_count; ++c) std::memset(converter->history[c], 0, 16 * sizeof(int16_t));
}

void rate_converter_push(RateConverter* converter, int32_t channel, int16_t sample) {
    int16_t* history = converter->history[channel];
    // The oldest sample, history[0], drops out, and the newest lands at index 15.
    std::memmove(history, history + 1, 15 * sizeof(int16_t));
    history[15] = sample;
}

void rate_converter_advance(RateConverter* converter) {
    converter->position += converter->ratio;
    // Only the fractional part is kept. A ratio of 1.5 takes the position from 0 to 0.5, then to 0
    // (2.0 floors away), then back to 0.5.
    converter->position -= std::floor(converter->position);
}

int16_t kernel_value(const int16_t* kernel, double distance) {
    // The distance in samples times 256 gives the entry, truncated toward zero. The kernel is
    // symmetric, so the sign is dropped, and distances of eight samples or more use the last
    // entry. For example, -1.3 gives -332.8, then -332, then entry 332.
    auto k = static_cast<int16_t>(static_cast<int32_t>(distance * 256.0));
    if (k < 0) k = static_cast<int16_t>(-k);
    return kernel[k > 2047 ? 2047 : k];
}

int32_t rate_converter_pull(const RateConverter* converter, int32_t channel) {
    const int16_t* history = converter->history[channel];
    uint32_t sum = 0;  // 32-bit integer arithmetic, wrapping
    for (int i = 0; i < 16; ++i) {
        // Tap i sits at distance i - 7 - position. At position 0, tap 7 meets kernel[0] and the
        // other taps fall at integer distances where the sinc truncates to 0, so an unnarrowed
        // kernel returns history[7] unchanged.
        const double distance = (i - 7.0) - converter->position;
        sum += static_cast<uint32_t>(history[i] * kernel_value(converter->kernel, distance));
    }
    // The >> 12 removes the kernel's 4096 scale.
    return static_cast<int32_t>(sum) >> 12;
}

void rate_converter_destroy(RateConverter* converter) {
    for (int32_t c = 0; c < converter->channel_count; ++c) std::free(converter->history[c]);
    std::free(converter->history);
    std::free(converter->kernel);
    std::free(converter);
}

// Runs the internal steps due before the next output sample.
template <void (*Step)(Ym2413Chip*), void (*Mix)(Ym2413Chip*)>
static void run_due_steps(Ym2413Chip* chip) {
    // Each internal step adds out_increment, and steps continue while the total is below
    // chip_rate; then chip_rate is subtracted and the remainder carries over. With chip_rate 3 and
    // out_increment 2, starting from 0, successive samples take 2, 1, 2, 1 steps.
    while (chip->chip_rate > chip->time_acc) {
        chip->time_acc += chip->out_increment;
        Step(chip);
        Mix(chip);
    }
    chip->time_acc -= chip->chip_rate;
}

static int16_t deliver_mono(Ym2413Chip* chip) {
    // With a converter, the pulled sample overwrites mix_out[0]; without one, the last mix is
    // returned as it is.
    if (chip->resampler != nullptr) {
        rate_converter_advance(chip->resampler);
        chip->mix_out[0] = static_cast<int16_t>(rate_converter_pull(chip->resampler, 0));
    }
    return chip->mix_out[0];
}

static void deliver_stereo(Ym2413Chip* chip, int32_t out[2]) {
    if (chip->resampler != nullptr) {
        rate_converter_advance(chip->resampler);
        // The converter path leaves mix_out untouched and passes each channel's value through
        // int16_t.
        out[0] = static_cast<int16_t>(rate_converter_pull(chip->resampler, 0));
        out[1] = static_cast<int16_t>(rate_converter_pull(chip->resampler, 1));
    } else {
        out[0] = chip->mix_out[0];
        out[1] = chip->mix_out[1];
    }
}

int16_t chip_render_mono(Ym2413Chip* chip) {
    if (chip == nullptr) return 0;
    // A stale schedule is planned before chip_step_fast runs.
    if (chip->schedule.stale) chip_schedule_plan(chip);
    run_due_steps<chip_step_fast, mix_mono_fast>(chip);
    return deliver_mono(chip);
}

void chip_render_mono_block(Ym2413Chip* chip, int16_t* out, size_t count) {
    if (chip == nullptr || out == nullptr) return;
    if (chip->schedule.stale) chip_schedule_plan(chip);
    // With a converter, each sample goes through chip_render_mono. Without one, each sample is a
    // single chip_step_fast followed by the schedule's track_sum as an int16_t.
    if (chip->resampler != nullptr) {
        for (size_t k = 0; k < count; ++k) out[k] = chip_render_mono(chip);
        return;
    }
    render_unconverted_block(chip, out, count, [chip] {
        chip_step_fast(chip);
        return static_cast<int16_t>(chip->schedule.track_sum);
    });
}

void chip_render_stereo(Ym2413Chip* chip, int32_t out[2]) {
    if (chip == nullptr || out == nullptr) return;
    if (chip->schedule.stale) chip_schedule_plan(chip);
    run_due_steps<chip_step_fast, mix_stereo>(chip);
    deliver_stereo(chip, out);
}

// The model's steps leave the schedule behind: the fast path plans anew.
int16_t chip_render_mono_model(Ym2413Chip* chip) {
    chip_schedule_mark_stale(chip);
    run_due_steps<chip_step, mix_mono>(chip);
    return deliver_mono(chip);
}

void chip_render_stereo_model(Ym2413Chip* chip, int32_t out[2]) {
    chip_schedule_mark_stale(chip);
    run_due_steps<chip_step, mix_stereo>(chip);
    deliver_stereo(chip, out);
}
