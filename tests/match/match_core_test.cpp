// The search core through its interface: its arithmetic, the measures of a
// candidate, and the batches a caller drives.
#include "match_search.h"
#include "note_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint8_t ORGAN[VOICE_BYTES] = {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x0F};
constexpr ChipNote C5 = {343, 4};

MatchTarget target_of(const std::vector<int16_t>& samples) {
    MatchTarget target;
    MatchProblem problem = MatchProblem::None;
    EXPECT_TRUE(match_target_analyse(std::vector<float>(samples.begin(), samples.end()), &target, &problem));
    return target;
}

MatchJob job(const uint8_t voice[VOICE_BYTES], uint8_t volume, ChipNote note, uint32_t hold, MatchMeasure m) {
    MatchJob j{};
    std::copy(voice, voice + VOICE_BYTES, j.candidate.voice);
    j.candidate.volume = volume;
    j.candidate.note = note;
    j.candidate.hold = hold;
    j.measure = m;
    j.bound = 1e9;
    return j;
}

TEST(MatchArithmetic, LogsAndSpectraFromPlainOperations) {
    for (double x : {1.0, 2.0, 3.0, 0.001, 1234.5, 65536.0}) {
        EXPECT_NEAR(match_log2(x), std::log2(x), 2e-6) << x;
    }
    EXPECT_EQ(match_log2(0.0), -1000.0);
    // A sine on bin 20 of the frame: its spectrum peaks there and only there.
    float frame[MATCH_FRAME];
    for (uint32_t i = 0; i < MATCH_FRAME; ++i) {
        frame[i] = float(1000 * std::sin(2 * M_PI * 20 * i / MATCH_FRAME));
    }
    float spectrum[MATCH_BINS];
    EXPECT_NEAR(match_frame_spectrum(frame, spectrum), 1000 / std::sqrt(2.0), 1e-3);
    const uint32_t peak = uint32_t(std::max_element(spectrum, spectrum + MATCH_BINS) - spectrum);
    EXPECT_EQ(peak + 1, 20u);  // bin 0 of the spectrum is the first above DC
    EXPECT_LT(spectrum[40], spectrum[peak] / 100);
    EXPECT_NEAR(match_spectrum_distance(spectrum, spectrum), 0.0, 1e-6);
    float other[MATCH_BINS];
    for (uint32_t i = 0; i < MATCH_FRAME; ++i) {
        frame[i] = float(1000 * std::sin(2 * M_PI * 90 * i / MATCH_FRAME));
    }
    match_frame_spectrum(frame, other);
    EXPECT_GT(match_spectrum_distance(spectrum, other), 0.9);
}

TEST(MatchTarget, FindsTheOnsetPitchAndKeyOff) {
    // A release (RR 8) slow enough that its start and its end lie apart.
    static constexpr uint8_t SLOW_RELEASE[VOICE_BYTES] = {0x20, 0x21, 0x00, 0x08, 0xF0, 0xF0, 0x00, 0x08};
    std::vector<int16_t> samples(3000, 0);
    const std::vector<int16_t> note = render_note(SLOW_RELEASE, 0, 0, C5, 49716, 49716);
    samples.insert(samples.end(), note.begin(), note.end());
    const MatchTarget target = target_of(samples);
    EXPECT_GE(target.onset, 3000u);
    EXPECT_LT(target.onset, 3010u);
    // ML 0 on the modulator halves the period's rate: 343@4 is 520.4 Hz.
    EXPECT_NEAR(target.pitch_hz, 260.2, 0.5);
    EXPECT_TRUE(target.released);
    EXPECT_NEAR(double(target.hold) + target.onset, 3000.0 + 49716.0, 512.0);
}

TEST(MatchTarget, RefusesSilenceAndOverlongSounds) {
    MatchTarget target;
    MatchProblem problem = MatchProblem::None;
    EXPECT_FALSE(match_target_analyse(std::vector<float>(5000, 0.5f), &target, &problem));
    EXPECT_EQ(problem, MatchProblem::NoSound);
    EXPECT_FALSE(match_target_analyse(std::vector<float>(match_max_samples() + 1, 100.0f), &target, &problem));
    EXPECT_EQ(problem, MatchProblem::TooLong);
}

TEST(MatchMeasures, TheTargetsOwnVoiceIsExactAndAtNoDistance) {
    const std::vector<int16_t> samples = render_note(ORGAN, 0, 2, C5, 20000, 10000);
    const MatchTarget target = target_of(samples);
    const uint32_t hold = 20000 - target.onset;

    MatchJob exact = job(ORGAN, 2, C5, hold, MatchMeasure::Exact);
    match_evaluate(target, &exact);
    EXPECT_TRUE(exact.exact);
    EXPECT_EQ(exact.prefix, samples.size());
    MatchJob near = job(ORGAN, 2, C5, hold, MatchMeasure::Distance);
    match_evaluate(target, &near);
    EXPECT_LT(near.distance, 1e-6);

    // The wrong volume: the first sample that differs ends the exact check,
    // and the distance grows.
    MatchJob louder = job(ORGAN, 1, C5, hold, MatchMeasure::Exact);
    match_evaluate(target, &louder);
    EXPECT_FALSE(louder.exact);
    EXPECT_LT(louder.prefix, 100u);
    louder.measure = MatchMeasure::Distance;
    match_evaluate(target, &louder);
    EXPECT_GT(louder.distance, 1e-3);
    // An early key-off shows only after it.
    MatchJob early = job(ORGAN, 2, C5, hold - 5000, MatchMeasure::Exact);
    match_evaluate(target, &early);
    EXPECT_FALSE(early.exact);
    EXPECT_GT(early.prefix, 14000u);
    // A distance bound ends a far candidate early, above the bound.
    MatchJob bounded = job(ORGAN, 12, C5, hold, MatchMeasure::Distance);
    bounded.bound = 0.01;
    match_evaluate(target, &bounded);
    EXPECT_GT(bounded.distance, 0.01);
}

// A caller that stops after some batches keeps the best found until then,
// and the same batches give the same results.
TEST(MatchSearch, AStopKeepsTheBestSoFarAndBatchesAreRepeatable) {
    const MatchTarget target = target_of(render_note(ORGAN, 0, 0, C5, 20000, 10000));
    std::vector<MatchResult> runs[2];
    for (std::vector<MatchResult>& results : runs) {
        MatchSearch search;
        match_search_start(&search, &target, MatchSettings{});
        std::vector<MatchJob> batch;
        int after_first = 0;
        while (after_first < 3 && match_search_next(&search, &batch)) {
            for (MatchJob& j : batch) {
                match_evaluate(target, &j);
            }
            match_search_take(&search, batch);
            after_first += !match_search_results(search, 1).empty();
        }
        results = match_search_results(search, 5);
        ASSERT_EQ(results.size(), 5u);
        for (size_t i = 1; i < results.size(); ++i) {
            EXPECT_LE(results[i - 1].distance, results[i].distance);
        }
    }
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_TRUE(match_same_candidate(runs[0][i].candidate, runs[1][i].candidate));
        EXPECT_EQ(runs[0][i].distance, runs[1][i].distance);
    }
}

TEST(MatchSearch, NotesForAPitchStartWithTheNoteRulesOwn) {
    const std::vector<ChipNote> notes = match_pitch_notes(440.0);
    ChipNote a4;
    ASSERT_TRUE(note_from_frequency(440.0, &a4));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].fnum, a4.fnum);
    EXPECT_EQ(notes[0].block, a4.block);
    // The octave below is among them.
    ChipNote a3;
    ASSERT_TRUE(note_from_frequency(220.0, &a3));
    EXPECT_NE(std::find_if(notes.begin(), notes.end(),
                           [&](ChipNote n) { return n.fnum == a3.fnum && n.block == a3.block; }),
              notes.end());
    EXPECT_TRUE(match_pitch_notes(0.0).empty());
}

}  // namespace
