// A candidate sound and how far it is from the target: rendered as the
// project renders a note, aligned on the target's onset, then measured.
#ifndef VANTOR_MATCH_SCORE_H
#define VANTOR_MATCH_SCORE_H

#include "match_target.h"
#include "notes.h"
#include "voice_formats.h"

#include <cstdint>
#include <vector>

struct MatchCandidate {
    uint8_t voice[VOICE_BYTES];  // the user voice; for an instrument, its bytes
    uint8_t instrument;          // 0 the user voice, 1-15 a built-in one
    uint8_t volume;              // 0 loudest, 15 quietest
    ChipNote note;
    uint32_t hold;               // samples from the onset to the key-off
};

bool match_same_candidate(const MatchCandidate& a, const MatchCandidate& b);

enum class MatchMeasure : uint8_t {
    Distance,  // the distance, over the whole sound
    Loudness,  // its loudness term alone
    Spectrum,  // the spectrum of a short render against the target's loudest frame
    Exact,     // how many samples from the key-on equal the target's
};

struct MatchJob {
    MatchCandidate candidate;
    MatchMeasure measure;
    double bound;       // Distance and Loudness stop once the distance must exceed it
    double distance;    // out: above bound when stopped early
    uint32_t prefix;    // out, Exact: the target's samples from its start that the candidate equals
    bool exact;         // out, Exact: every sample equal
};

// Fills the job's results. Safe to call from many threads at once.
void match_evaluate(const MatchTarget& target, MatchJob* job);

// The candidate as it sounds against the target: sample i of the result
// lies under sample i of the target (as the project's files store them).
std::vector<int16_t> match_render(const MatchTarget& target, const MatchCandidate& candidate);

#endif
