// The emulator's workloads, in nanoseconds per output sample.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "busy_program.h"
#include "contrived_voices.h"
#include "internal.h"
#include "sweep_support.h"
#include "sweep_job.h"
#include "texts.h"
#include "ym2413.h"

using Render = int16_t (*)(Ym2413Chip*);

// The sweep's register program one sample a call: through chip_render_mono,
// and through the direct reading of the model that the fast path must match.
template <Render render>
static void BM_SweepRender(benchmark::State& state) {
    // Every rendered sample is added to checksum and passed to DoNotOptimize, so the renders
    // cannot be optimised away.
    int64_t checksum = 0;
    for (auto _ : state) {
        // Each iteration creates, resets and destroys its own chip. Every pass therefore starts
        // from the same state, and the time of creating the chip is counted too.
        Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE);
        chip_reset(chip);
        RegisterWrite program[SWEEP_WRITES_PER_STEP];
        for (int j = 0; j < SWEEP_STEPS; ++j) {
            // The step's whole register program is written before any of its
            // SWEEP_SAMPLES_PER_STEP samples are rendered, as in the sweep.
            sweep_describe_program(sweep_default_description(), uint64_t(j), program);
            for (const RegisterWrite& w : program) chip_write_register(chip, w.address, w.data);
            for (int i = 0; i < SWEEP_SAMPLES_PER_STEP; ++i) checksum += render(chip);
        }
        chip_destroy(chip);
    }
    benchmark::DoNotOptimize(checksum);
    // kIsRate divides the value by the elapsed seconds, and kInvert turns that result over, which
    // gives nanoseconds per sample. For example, if one iteration of 13,565,952 samples takes 0.5
    // s, the counter reads 0.5 / 0.013565952, about 36.9.
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * SWEEP_SAMPLES * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Both instantiations run the same program, so the fast render path and the direct reading of the
// model can be compared side by side.
BENCHMARK_TEMPLATE(BM_SweepRender, chip_render_mono)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_SweepRender, chip_render_mono_model)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same through the block render the sweep job uses.
static void BM_SweepRenderBlock(benchmark::State& state) {
    int64_t checksum = 0;
    for (auto _ : state) {
        Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE);
        chip_reset(chip);
        RegisterWrite program[SWEEP_WRITES_PER_STEP];
        int16_t samples[SWEEP_SAMPLES_PER_STEP];
        for (int j = 0; j < SWEEP_STEPS; ++j) {
            sweep_describe_program(sweep_default_description(), uint64_t(j), program);
            for (const RegisterWrite& w : program) chip_write_register(chip, w.address, w.data);
            chip_render_mono_block(chip, samples, SWEEP_SAMPLES_PER_STEP);
            // Only one sample per step goes into the checksum. Its place moves with j, and that is
            // enough to keep each block render in use.
            checksum += samples[j % SWEEP_SAMPLES_PER_STEP];
        }
        chip_destroy(chip);
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * SWEEP_SAMPLES * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SweepRenderBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole sweep job: render and write ym2413_tone.wav (into a scratch
// directory), as the programs run it.
static void BM_SweepJob(benchmark::State& state) {
    // mkdtemp needs a writable array ending in XXXXXX. The chdir makes the job write its file
    // inside the scratch directory.
    char dir[] = "/tmp/vantor-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        state.SkipWithError("no scratch directory");
        return;
    }
    std::string message;
    // The quiet ops keep the job's last message in `message`, so it can be checked after the timed
    // loop.
    const SweepUiOps ops = quiet_sweep_ops(&message);
    for (auto _ : state) tone_sweep_run(&ops);
    // The file is removed first, because rmdir only removes an empty directory.
    std::remove(SWEEP_FILE_NAME);
    rmdir(dir);
    if (message != TEXT_ENDED) state.SkipWithError(message.c_str());
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * SWEEP_SAMPLES * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SweepJob)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Described sweeps of today's size (16,384 steps of 828 samples), written
// to a scratch directory: held ones (today's fields through the general
// job, and the carrier's attack), and an `each` one on one and on two
// workers.
static void BM_DescribedSweep(benchmark::State& state, std::vector<std::string> args, int workers) {
    char dir[] = "/tmp/vantor-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        state.SkipWithError("no scratch directory");
        return;
    }
    // The options are parsed once, outside the timed loop, so parsing is not measured.
    const SweepDescription d = sweep_from_options(args);
    std::string message;
    SweepUiOps ops = quiet_sweep_ops(&message);
    ops.workers = workers;
    // Each iteration writes d.file again and overwrites the previous run's file.
    for (auto _ : state) sweep_run(&ops, d, "");
    std::remove(d.file.c_str());
    rmdir(dir);
    if (message != TEXT_ENDED) state.SkipWithError(message.c_str());
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * SWEEP_SAMPLES * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 16 × 64 × 8 × 2 values give 16,384 steps, the same count as today's sweep.
BENCHMARK_CAPTURE(BM_DescribedSweep, held_todays_fields,
                  {"--vary", "mod.ML=0-15", "--vary", "mod.TL=0-63", "--vary", "FB=0-7", "--vary", "mod.WS=0-1"}, 1)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
// 16 × 16 × 64 values also give 16,384 steps.
BENCHMARK_CAPTURE(BM_DescribedSweep, held_carrier_attack,
                  {"--vary", "car.AR=0-15", "--vary", "mod.ML=0-15", "--vary", "mod.TL=0-63"}, 1)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The work is spread across worker threads, so wall-clock time is measured rather than the main
// thread's CPU time.
BENCHMARK_CAPTURE(BM_DescribedSweep, each_one_worker,
                  {"--vary", "mod.AR=0-15", "--vary", "mod.DR=0-15", "--vary", "mod.TL=0-63", "--key", "each"}, 1)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_DescribedSweep, each_two_workers,
                  {"--vary", "mod.AR=0-15", "--vary", "mod.DR=0-15", "--vary", "mod.TL=0-63", "--key", "each"}, 2)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A busy chip: every channel sounding, vibrato and tremolo, rhythm mode.
template <Render render>
static void BM_BusyRender(benchmark::State& state) {
    // The program is built once. Every iteration replays the same list of writes.
    const std::vector<TimedWrite> writes = busy_program();
    int64_t checksum = 0;
    for (auto _ : state) {
        Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, BUSY_RATE);
        size_t next = 0;
        for (uint32_t s = 0; s < BUSY_SAMPLES; ++s) {
            // The writes are in nondecreasing sample order, so this loop applies every write due
            // at sample s before s is rendered and leaves next at the first later write.
            while (next < writes.size() && writes[next].sample == s) {
                chip_write_register(chip, writes[next].address, writes[next].data);
                ++next;
            }
            checksum += render(chip);
        }
        chip_destroy(chip);
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * BUSY_SAMPLES * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_BusyRender, chip_render_mono)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_BusyRender, chip_render_mono_model)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Full renders of random voices, one note each on a fresh chip, as a search
// for a voice renders its candidates (no early exit): through the block
// render, and through the one-channel render.
using BlockRender = void (*)(Ym2413Chip*, int16_t*, size_t);

template <BlockRender render>
static void BM_ContrivedRenders(benchmark::State& state) {
    // A fixed seed draws the same 64 notes on every run, and iterations cycle through them.
    std::mt19937 rng(2413);
    std::vector<ContrivedNote> notes(64);
    for (ContrivedNote& n : notes) n = contrived_draw(rng);
    std::vector<int16_t> samples(CONTRIVED_KEYED + CONTRIVED_RELEASED);
    int64_t checksum = 0;
    size_t next = 0;
    for (auto _ : state) {
        const ContrivedNote& n = notes[next++ % notes.size()];
        Ym2413Chip* chip = contrived_start(n);
        // The keyed part and the released part fill consecutive stretches of one buffer. A single
        // write to register 0x20 with the note's block_high byte falls between the two renders.
        render(chip, samples.data(), CONTRIVED_KEYED);
        chip_write_register(chip, 0x20, n.block_high);
        render(chip, samples.data() + CONTRIVED_KEYED, CONTRIVED_RELEASED);
        chip_destroy(chip);
        checksum += samples[next % samples.size()];
    }
    benchmark::DoNotOptimize(checksum);
    // One iteration is one full render, so the iteration rate gives renders per second.
    state.counters["renders_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (CONTRIVED_KEYED + CONTRIVED_RELEASED) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Both instantiations render the same notes, so the mixed block render and the one-channel render
// can be compared.
BENCHMARK_TEMPLATE(BM_ContrivedRenders, chip_render_mono_block)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_TEMPLATE(BM_ContrivedRenders, chip_render_solo_block)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The library supplies main, which parses its flags and runs every benchmark registered above.
BENCHMARK_MAIN();
