// The search for the voice, volume, note and key-off that sound like the
// target. It runs in batches: the caller takes a batch of jobs, evaluates
// them (match_evaluate) in any order on any number of threads, and hands the
// batch back. The search holds no clock and no thread, so the same budget of
// renders gives the same answer everywhere.
#ifndef VANTOR_MATCH_SEARCH_H
#define VANTOR_MATCH_SEARCH_H

#include "match_score.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct MatchSettings {
    uint64_t renders = 0;      // budget in evaluated jobs; 0: until the caller stops
    bool note_given = false;   // take `note` as the note
    ChipNote note = {0, 0};
    bool hold_given = false;   // take `hold` as the key-off, samples from the onset
    uint32_t hold = 0;
};

struct MatchResult {
    MatchCandidate candidate;
    double distance;
    bool exact;  // renders to exactly the target's samples
};

struct MatchSearchState;

struct MatchSearch {
    const MatchTarget* target;
    MatchSettings settings;
    uint64_t renders;       // jobs handed back so far
    bool finished;
    std::unique_ptr<MatchSearchState> state;
    MatchSearch();
    ~MatchSearch();
};

// The notes a target's pitch may be played at: the note rule's note for it,
// then the octaves and multiples around it. Empty without a pitch.
std::vector<ChipNote> match_pitch_notes(double pitch_hz);

void match_search_start(MatchSearch* search, const MatchTarget* target, const MatchSettings& settings);
// The next batch to evaluate; false when the search is over.
bool match_search_next(MatchSearch* search, std::vector<MatchJob>* batch);
// The batch given by the last match_search_next, evaluated.
void match_search_take(MatchSearch* search, const std::vector<MatchJob>& batch);
// The best candidates found so far, best first: an exact one, then by distance.
std::vector<MatchResult> match_search_results(const MatchSearch& search, uint32_t top);

#endif
