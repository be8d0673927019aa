#include "sweep_job.h"

#include "platform.h"
#include "texts.h"
#include "sweep_image.h"
#include "ym2413.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

int32_t g_busy;
int32_t g_cancel;
void* g_progress_wnd;
double g_remaining_seconds;

namespace {

// A UI tick comes when the clock has moved on by more than this.
constexpr long UI_TICK_MS = 100;
// A streamed file goes to disk in pieces of this size.
constexpr uint32_t STREAM_BUFFER_BYTES = 1 << 20;
// An `each` sweep is rendered in batches of about this size, written
// between batches.
constexpr uint64_t BATCH_BYTES = 4 << 20;
// Register 0x20's key bit.
constexpr uint8_t KEY_ON_BIT = 0x10;
// Samples rendered at a time.
constexpr uint32_t PIECE_SAMPLES = 4096;
// The estimate follows the pace over about this long.
constexpr long ESTIMATE_WINDOW_MS = 3000;
// How often the run looks at the user while workers render.
constexpr auto WORKER_WAIT = std::chrono::milliseconds(10);

struct Outcome {
    std::string text;
    SweepMessage kind;
    std::string detail;  // the file and the reason, for a file's failure
};

const Outcome STOPPED = {TEXT_STOPPED, SweepMessage::Stopped, ""};
const Outcome NO_MEMORY = {TEXT_NO_MEMORY, SweepMessage::Error, ""};

Outcome file_failure(const OutputProblem& problem) {
    return {output_failure_text(problem.failure), SweepMessage::Error, problem.text};
}

struct ChipDeleter {
    void operator()(Ym2413Chip* chip) const { chip_destroy(chip); }
};
using ChipPointer = std::unique_ptr<Ym2413Chip, ChipDeleter>;

uint64_t step_bytes(const SweepDescription& d) {
    return uint64_t(d.samples_per_step) * 2;
}

uint64_t data_bytes(const SweepDescription& d) {
    return sweep_step_count(d) * step_bytes(d);
}

WavLabel label_of(const SweepDescription& d) {
    return [&d](uint64_t j) { return sweep_step_label(d, j); };
}

uint64_t tail_bytes(const SweepDescription& d) {
    if (!d.cues) {
        return 0;
    }
    uint64_t label_bytes = 0;
    uint64_t odd_labels = 0;
    sweep_label_sizes(d, &label_bytes, &odd_labels);
    return wav_cue_bytes(sweep_step_count(d), label_bytes, odd_labels);
}

// Makes the writes of step j; returns its register 0x20 byte.
uint8_t write_program(Ym2413Chip* chip, const SweepDescription& d, uint64_t j) {
    RegisterWrite program[SWEEP_WRITES_PER_STEP];
    sweep_describe_program(d, j, program);
    for (const RegisterWrite& write : program) {
        chip_write_register(chip, write.address, write.data);
    }
    return program[SWEEP_WRITES_PER_STEP - 2].data;
}

// Renders count samples as the file stores them, little-endian; false when
// `stop` is seen between pieces.
bool render_scaled(Ym2413Chip* chip, uint32_t count, uint8_t* out, const std::atomic<bool>& stop) {
    int16_t rendered[PIECE_SAMPLES];
    while (count > 0) {
        if (stop) {
            return false;
        }
        const uint32_t piece = std::min(count, PIECE_SAMPLES);
        chip_render_mono_block(chip, rendered, piece);
        for (uint32_t i = 0; i < piece; ++i) {
            const uint16_t sample = static_cast<uint16_t>(output_scale_sample(rendered[i]));
            out[0] = static_cast<uint8_t>(sample);
            out[1] = static_cast<uint8_t>(sample >> 8);
            out += 2;
        }
        count -= piece;
    }
    return true;
}

// Step j of an `each` sweep on a chip of its own; false when there is no
// chip (and *no_chip set) or the step was cut short by `stop`.
bool render_each_step(Ym2413Chip* (*create_chip)(uint32_t, uint32_t), const SweepDescription& d,
                      uint64_t j, uint8_t* out, const std::atomic<bool>& stop, bool* no_chip) {
    const ChipPointer chip(create_chip(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE));
    if (chip == nullptr) {
        *no_chip = true;
        return false;
    }
    chip_reset(chip.get());
    const uint8_t block_high = write_program(chip.get(), d, j);
    if (!render_scaled(chip.get(), d.hold, out, stop)) {
        return false;
    }
    chip_write_register(chip.get(), 0x20, static_cast<uint8_t>(block_high & ~KEY_ON_BIT));
    return render_scaled(chip.get(), d.samples_per_step - d.hold, out + 2 * size_t(d.hold), stop);
}

void add_targets(OutputSet* files, const SweepDescription& d, bool described) {
    files->add(d.file);
    if (described) {
        files->add(sweep_description_path(d.file));
    }
}

// The run's user interface between its start and its end.
class RunUi {
public:
    RunUi(const SweepUiOps* ui, int64_t frequency, int steps)
        : ui_(ui), frequency_(frequency), steps_(steps) {}

    void phase(const char* name) const {
        if (ui_->enter_phase != nullptr) {
            ui_->enter_phase(ui_->context, name);
        }
    }

    // A phase after the rendering begins with a look at the user: false
    // when a stop was asked for, however recently.
    bool enter(const char* name) const {
        phase(name);
        return !stop_asked();
    }

    void start() {
        last_tick_ = ui_->clock_ms(ui_->context);
        readings_.push_back({last_tick_, 0, 0});
        g_progress_wnd = ui_->open_progress(ui_->context);
        g_cancel = 0;
        g_busy = 1;
    }

    double microseconds(int64_t counts) const { return double(counts * 1000000 / frequency_); }

    // When the clock has moved on: false when the run is to stop, else the
    // estimate after `done` steps, rendered in `counts` of the counter, the
    // view redrawn and the user heard. The estimate follows the pace of the
    // last few seconds, so that neither the start nor one slow step sways it.
    bool tick(uint64_t done, int64_t counts) {
        const long now = ui_->clock_ms(ui_->context);
        if (now <= last_tick_ + UI_TICK_MS) {
            return true;
        }
        if (g_cancel) {
            // Whoever asked for the stop has closed the progress view.
            return false;
        }
        readings_.push_back({now, done, counts});
        while (readings_.size() > 2 && readings_[1].ms <= now - ESTIMATE_WINDOW_MS) {
            readings_.pop_front();
        }
        const Reading& first = readings_.front();
        if (done > first.done) {
            step_microseconds_ = microseconds(counts - first.counts) / double(done - first.done);
        }
        g_remaining_seconds = sweep_estimate_seconds(int(done - 1), step_microseconds_, steps_);
        if (g_progress_wnd != nullptr) {
            ui_->refresh_progress(ui_->context, g_progress_wnd, int(done), steps_);
        }
        ui_->pump_events(ui_->context);
        last_tick_ = ui_->clock_ms(ui_->context);
        return true;
    }

    // The same between steps or after them: false when the run is to stop.
    bool poll() {
        const long now = ui_->clock_ms(ui_->context);
        if (now <= last_tick_ + UI_TICK_MS) {
            return true;
        }
        if (g_cancel) {
            return false;
        }
        ui_->pump_events(ui_->context);
        last_tick_ = ui_->clock_ms(ui_->context);
        return true;
    }

    // The last word before the files are put in place: a stop asked for
    // until now wins, however recent.
    bool stop_asked() const {
        ui_->pump_events(ui_->context);
        return g_cancel != 0;
    }

private:
    struct Reading {
        long ms;
        uint64_t done;
        int64_t counts;
    };

    const SweepUiOps* ui_;
    int64_t frequency_;
    int steps_;
    long last_tick_ = 0;
    std::deque<Reading> readings_;
    double step_microseconds_ = 0;
};

// Where the file's bytes go: WavImage when the whole file fits in it,
// written at the end; else a buffer that goes to the temporary file
// whenever it fills, so that no sweep is held whole in memory.
class SweepOutput {
public:
    // The sweep's file and its description, checked before any work.
    bool check(const SweepDescription& d, bool described, Outcome* failure) {
        add_targets(&files_, d, described);
        if (!files_.check()) {
            *failure = this->failure();
            return false;
        }
        return true;
    }

    // Stores the header; a streamed file is created at once. Returns false
    // with the outcome to report.
    bool open(const SweepDescription& d, Outcome* failure) {
        const uint64_t data = data_bytes(d);
        const uint64_t tail = tail_bytes(d);
        if (data + tail > WAV_DATA_BYTES) {
            buffer_ = static_cast<uint8_t*>(tracked_global_alloc(STREAM_BUFFER_BYTES));
            capacity_ = STREAM_BUFFER_BYTES;
            if (buffer_ == nullptr) {
                *failure = NO_MEMORY;
                return false;
            }
            if (!files_.create(SWEEP_WAV)) {
                *failure = this->failure();
                return false;
            }
            created_ = true;
        } else {
            buffer_ = WavImage;
            capacity_ = WAV_IMAGE_BYTES;
        }
        wav_header(buffer_, uint32_t(data), uint32_t(tail));
        used_ = WAV_HEADER_BYTES;
        return true;
    }

    bool write(const uint8_t* bytes, uint64_t size) {
        while (size > 0) {
            if (used_ == capacity_ && !flush()) {
                return false;
            }
            const uint64_t piece = std::min<uint64_t>(size, capacity_ - used_);
            std::memcpy(buffer_ + used_, bytes, piece);
            used_ += uint32_t(piece);
            bytes += piece;
            size -= piece;
        }
        return true;
    }

    Outcome failure() const { return file_failure(files_.problem()); }

    // The cue chunks, the description beside the file, and both put in
    // place; an existing file is replaced only now, unless a stop came first.
    Outcome finish(const SweepDescription& d, const std::string& description, RunUi& run) {
        if ((!created_ && !files_.create(SWEEP_WAV)) ||
            (!description.empty() && !files_.create(SWEEP_DESCRIPTION))) {
            return failure();
        }
        created_ = true;
        if (!run.enter("labels")) {
            return STOPPED;
        }
        bool stopped = false;
        const auto put = [this, &run, &stopped](const uint8_t* bytes, uint32_t size) {
            stopped = !run.poll();
            return !stopped && write(bytes, size);
        };
        if (d.cues && !wav_write_cues(sweep_step_count(d), d.samples_per_step, label_of(d), put)) {
            return stopped ? STOPPED : failure();
        }
        if (!run.enter("writing")) {
            return STOPPED;
        }
        if (!flush() || !files_.close(SWEEP_WAV) ||
            (!description.empty() && (!files_.write(SWEEP_DESCRIPTION, description.data(),
                                                    uint32_t(description.size())) ||
                                      !files_.close(SWEEP_DESCRIPTION)))) {
            return failure();
        }
        if (!run.enter("replacing")) {
            return STOPPED;
        }
        if (!files_.commit()) {
            return failure();
        }
        return {TEXT_ENDED, SweepMessage::Ended, ""};
    }

private:
    static constexpr size_t SWEEP_WAV = 0;
    static constexpr size_t SWEEP_DESCRIPTION = 1;

    // The in-memory file is created only at the end, and flushed then.
    bool flush() {
        if (!created_) {
            return used_ < capacity_;
        }
        const bool written = files_.write(SWEEP_WAV, buffer_, used_);
        used_ = 0;
        return written;
    }

    OutputSet files_;
    bool created_ = false;
    uint8_t* buffer_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;
};

// One chip for the whole run, the note keyed on once: each step's writes
// change the sound under it.
Outcome render_held(const SweepUiOps* ui, const SweepDescription& d, RunUi& run, SweepOutput& out) {
    const ChipPointer chip(ui->create_chip(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE));
    if (chip == nullptr) {
        return NO_MEMORY;
    }
    chip_reset(chip.get());
    run.start();
    const std::atomic<bool> never{false};
    const uint64_t steps = sweep_step_count(d);
    int64_t busy = 0;
    uint8_t piece[2 * PIECE_SAMPLES];
    for (uint64_t j = 0; j < steps; ++j) {
        const int64_t start = ui->counter(ui->context);
        write_program(chip.get(), d, j);
        for (uint32_t left = d.samples_per_step; left > 0;) {
            const uint32_t count = std::min(left, PIECE_SAMPLES);
            render_scaled(chip.get(), count, piece, never);
            if (!out.write(piece, 2 * count)) {
                return out.failure();
            }
            left -= count;
            // A long step listens between its pieces too.
            if (left > 0 && !run.poll()) {
                return STOPPED;
            }
        }
        busy += ui->counter(ui->context) - start;
        if (!run.tick(j + 1, busy)) {
            return STOPPED;
        }
    }
    return {};
}

// Every step on a new chip, so the steps are independent: rendered by
// several workers into a batch, which is written in step order while the
// workers render the next batch into the other buffer.
Outcome render_each(const SweepUiOps* ui, const SweepDescription& d, RunUi& run, SweepOutput& out) {
    const uint64_t steps = sweep_step_count(d);
    const unsigned workers = ui->workers > 0 ? unsigned(ui->workers)
                                             : std::max(1u, std::thread::hardware_concurrency());
    const uint64_t batch_steps = std::max<uint64_t>(workers, BATCH_BYTES / step_bytes(d));
    uint8_t* const buffers[2] = {
        static_cast<uint8_t*>(tracked_global_alloc(uint32_t(batch_steps * step_bytes(d)))),
        static_cast<uint8_t*>(tracked_global_alloc(uint32_t(batch_steps * step_bytes(d))))};
    if (buffers[0] == nullptr || buffers[1] == nullptr) {
        return NO_MEMORY;
    }
    run.start();
    const int64_t run_start = ui->counter(ui->context);
    std::atomic<uint64_t> rendered{0};
    std::atomic<bool> stop{false};
    const uint8_t* written_next = nullptr;  // the batch rendered last, not yet written
    uint64_t written_bytes = 0;
    for (uint64_t first = 0; first < steps; first += batch_steps) {
        const uint64_t end = std::min(steps, first + batch_steps);
        uint8_t* const batch = buffers[first / batch_steps % 2];
        std::atomic<uint64_t> next{first};
        std::atomic<bool> no_chip{false};
        std::mutex mutex;
        std::condition_variable finished;
        unsigned running = workers;
        const auto work = [&] {
            for (uint64_t j = next++; j < end && !stop && !no_chip; j = next++) {
                bool chip_missing = false;
                if (render_each_step(ui->create_chip, d, j, batch + (j - first) * step_bytes(d), stop,
                                     &chip_missing)) {
                    ++rendered;
                }
                if (chip_missing) {
                    no_chip = true;
                }
            }
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
            finished.notify_one();
        };
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back(work);
        }
        const bool wrote = written_next == nullptr || out.write(written_next, written_bytes);
        if (!wrote) {
            stop = true;
        }
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, WORKER_WAIT);
            const uint64_t done = std::max<uint64_t>(rendered, 1);
            lock.unlock();
            if (!stop && !run.tick(done, ui->counter(ui->context) - run_start)) {
                stop = true;
            }
            lock.lock();
        }
        lock.unlock();
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (!wrote) {
            return out.failure();
        }
        if (stop) {
            return STOPPED;
        }
        if (no_chip) {
            return NO_MEMORY;
        }
        written_next = batch;
        written_bytes = (end - first) * step_bytes(d);
    }
    if (!out.write(written_next, written_bytes)) {
        return out.failure();
    }
    return {};
}

// Everything between the checks and the end; resources go when it returns.
Outcome render_and_write(const SweepUiOps* ui, const SweepDescription& d, const std::string& description,
                         int64_t frequency) {
    SweepOutput out;
    Outcome failure;
    if (!out.check(d, !description.empty(), &failure) || !out.open(d, &failure)) {
        return failure;
    }
    RunUi run(ui, frequency, int(sweep_step_count(d)));
    run.phase("rendering");
    const Outcome rendered = d.key == SweepKey::Held ? render_held(ui, d, run, out) : render_each(ui, d, run, out);
    if (!rendered.text.empty()) {
        return rendered;
    }
    return out.finish(d, description, run);
}

// The one end of every run that has begun: the view closed if it is still
// open, the memory blocks freed, the outcome shown, the run no longer busy.
void end_run(const SweepUiOps* ui, const Outcome& outcome) {
    if (g_progress_wnd != nullptr) {
        ui->close_progress(ui->context, g_progress_wnd);
        g_progress_wnd = nullptr;
    }
    tracked_global_alloc(0);
    if (!outcome.detail.empty() && ui->show_detail != nullptr) {
        ui->show_detail(ui->context, outcome.detail.c_str());
    }
    ui->show_message(ui->context, outcome.text.c_str(), outcome.kind);
    g_busy = 0;
}

std::string too_large_text(uint64_t bytes) {
    return std::string(TEXT_SWEEP_TOO_LARGE_BEFORE) + std::to_string(bytes) + TEXT_SWEEP_TOO_LARGE_AFTER;
}

}  // namespace

double sweep_estimate_seconds(int j, double step_microseconds, int steps) {
    return (double(steps - j) * step_microseconds + 999999.0) / 1000000.0;
}

std::string progress_text(double seconds) {
    return std::string(TEXT_REMAINING_BEFORE) +
           std::to_string(static_cast<long long>(seconds)) + TEXT_REMAINING_AFTER;
}

SweepUiOps sweep_platform_ops() {
    SweepUiOps ops = {};
    ops.counter_frequency = [](void*, int64_t* counts_per_second) {
        return platform_counter_frequency(counts_per_second);
    };
    ops.counter = [](void*) { return platform_counter(); };
    ops.clock_ms = [](void*) { return platform_clock_ms(); };
    ops.create_chip = chip_create;
    return ops;
}

void sweep_request_stop(void* context, void (*close_progress)(void* context, void* progress)) {
    g_cancel = 1;
    if (g_progress_wnd != nullptr) {
        void* view = g_progress_wnd;
        g_progress_wnd = nullptr;
        close_progress(context, view);
    }
}

uint64_t sweep_file_bytes(const SweepDescription& d) {
    const uint64_t bytes = WAV_HEADER_BYTES + data_bytes(d);
    // The labels are not counted for a file already too large without them.
    return bytes - 8 > WAV_MAX_RIFF_BYTES ? bytes : bytes + tail_bytes(d);
}

void tone_sweep_run(const SweepUiOps* ui) {
    sweep_run(ui, sweep_default_description(), std::string());
}

OutputProblem sweep_check_outputs(const SweepDescription& d, bool described) {
    std::vector<std::string> targets = {d.file};
    if (described) {
        targets.push_back(sweep_description_path(d.file));
    }
    return output_check(targets);
}

void sweep_run(const SweepUiOps* ui, const SweepDescription& d, const std::string& description) {
    if (g_busy) {
        return;
    }
    if (ui->enter_phase != nullptr) {
        ui->enter_phase(ui->context, "planning");
    }
    const uint64_t file_bytes = sweep_file_bytes(d);
    if (file_bytes - 8 > WAV_MAX_RIFF_BYTES) {
        end_run(ui, {too_large_text(file_bytes), SweepMessage::Error, ""});
        return;
    }
    int64_t frequency = 0;
    if (!ui->counter_frequency(ui->context, &frequency)) {
        end_run(ui, {TEXT_NO_COUNTER, SweepMessage::Warning, ""});
        return;
    }
    end_run(ui, render_and_write(ui, d, description, frequency));
}
