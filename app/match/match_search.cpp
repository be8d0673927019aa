/*
 * Searches chip settings for a note that sounds like the target, as a staged state machine the
 * caller drives. match_search_next plans a batch of MatchJobs, the caller evaluates them, and
 * match_search_take reads the results back by index into batch_points, which must stay aligned
 * with that batch. The stages run as follows: built-in instruments; a loudness fit of the carrier
 * envelope from three starts; a spectral sweep of multiples, modulator level, feedback and
 * waveforms; then local descents on the full distance from the spectral seeds and from perturbed
 * pool members. For targets marked integral, an exact-sample ascent follows each descent. Every
 * scored candidate competes for a pool of the best 64, and that pool gives the results.
 */
#include "match_search.h"

#include "output_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The multiple of each ML value, doubled so that ML 0 (a half) is whole.
constexpr uint32_t MULTIPLE_X2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Fields the search moves: the voice's fields of each operator (the
// modulator's first, in VOICE_FIELDS order), then the volume, the note and
// the key-off.
constexpr int FIELDS_PER_OPERATOR = int(sizeof VOICE_FIELDS / sizeof VOICE_FIELDS[0]);
// Field numbers: 0-12 are the modulator and 13-25 the carrier, since VOICE_FIELDS has 13 entries;
// 26, 27 and 28 are the volume, note and key-off.
constexpr int FIELD_VOLUME = 2 * FIELDS_PER_OPERATOR;
constexpr int FIELD_NOTE = FIELD_VOLUME + 1;
constexpr int FIELD_HOLD = FIELD_NOTE + 1;
constexpr int MODULATOR = 0;
constexpr int CARRIER = 1;

// The bound for jobs whose distance must be measured in full.
constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();
// The largest batch of spectral points or paired moves planned at once.
constexpr size_t BATCH_JOBS = 2048;
constexpr size_t POOL_SIZE = 64;
// A descent stops after this many improving sweeps.
constexpr int MAX_SWEEPS = 40;
// Spectrum stage: the modulator's level in steps of this, then the best
// ones refined to single steps; the best settings of the spectral fields
// become the starts of the local searches.
constexpr uint32_t LEVEL_STEP = 4;
constexpr size_t SPECTRUM_KEEP = 16;
constexpr size_t SEEDS = 4;
constexpr int PERTURBED_FIELDS = 3;
// The carrier's envelope is fitted from several decays and sustain levels:
// a descent from one shape alone is often caught by another.
constexpr uint32_t ENVELOPE_STARTS = 3;
constexpr uint32_t ENVELOPE_START_DECAY[ENVELOPE_STARTS] = {0, 3, 6};
constexpr uint32_t ENVELOPE_START_LEVEL[ENVELOPE_STARTS] = {0, 6, 12};

// Gives the index of the named field of operator op: field_of(CARRIER, "ML") is 13 + 4 = 17. An
// unknown name gives -1.
int field_of(int op, const char* name) {
    for (int i = 0; i < FIELDS_PER_OPERATOR; ++i) {
        if (std::string(VOICE_FIELDS[i].name) == name) {
            return op * FIELDS_PER_OPERATOR + i;
        }
    }
    return -1;
}

// A candidate in the search's own coordinates; with instrument 1-15, patch is not used by
// candidate_of.
struct Point {
    FmPatch patch[2] = {};  // modulator, carrier
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t note = 0;  // index into the search's notes
    uint32_t hold = 0;
};

struct Change {
    int field;
    uint32_t value;
};

// One to three fields changed together.
struct Move {
    int count = 0;
    Change change[3] = {};
};

struct Scored {
    Point point;
    double distance;
    bool exact;
};

uint32_t field_get(const Point& p, int f) {
    if (f < FIELD_VOLUME) {
        // f / 13 picks the operator and f % 13 the field, reached through the field's pointer to
        // member; f = 17 is the carrier's ML.
        return p.patch[f / FIELDS_PER_OPERATOR].*(VOICE_FIELDS[f % FIELDS_PER_OPERATOR].member);
    }
    return f == FIELD_VOLUME ? p.volume : f == FIELD_NOTE ? p.note : p.hold;
}

void field_set(Point* p, int f, uint32_t v) {
    if (f < FIELD_VOLUME) {
        p->patch[f / FIELDS_PER_OPERATOR].*(VOICE_FIELDS[f % FIELDS_PER_OPERATOR].member) = v;
    } else if (f == FIELD_VOLUME) {
        // Narrowed to 8 bits; the values set here stay within field_max.
        p->volume = uint8_t(v);
    } else if (f == FIELD_NOTE) {
        p->note = uint8_t(v);
    } else {
        p->hold = v;
    }
}

Point moved(const Point& p, const Move& m) {
    Point q = p;
    for (int i = 0; i < m.count; ++i) {
        // A later change to the same field overwrites an earlier one.
        field_set(&q, m.change[i].field, m.change[i].value);
    }
    return q;
}

// Two moves that share a field are not combined into one pair.
bool touches(const Move& a, const Move& b) {
    for (int i = 0; i < a.count; ++i) {
        for (int j = 0; j < b.count; ++j) {
            if (a.change[i].field == b.change[j].field) {
                return true;
            }
        }
    }
    return false;
}

uint32_t gcd(uint32_t a, uint32_t b) {
    // Euclid's algorithm: gcd(4, 6) steps through (6, 4), (4, 2) and (2, 0), and gives 2.
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Relative frequency of a note: F-number times 2^block.
double note_pitch(ChipNote n) {
    // Shifting keeps the ratio between two notes exact: F-number 300 in block 3 gives 2400, and in
    // block 4 gives 4800.
    return double(uint32_t(n.fnum) << n.block);
}

struct Descent {
    Point point;
    // The distance of point, the best found so far; the measure is Loudness for the envelope fits
    // and Distance for the local searches.
    double distance = UNBOUNDED;
    MatchMeasure measure = MatchMeasure::Distance;
    std::vector<int> fields;
    std::vector<std::pair<int, int>> pairs;  // moved together too
    bool evaluated = false;  // the start's own distance is known
    int sweeps = 0;
    // Aligned with batch_points by index, so take_descent can tell which field each result
    // changed.
    std::vector<Move> moves;
    // Set while the next batch is the single combined point.
    bool combining = false;
    Point best_single;
    double best_single_distance = UNBOUNDED;
};

struct Ascent {
    Point point;
    // The longest run of equal samples that point reaches.
    uint32_t prefix = 0;
    bool evaluated = false;
    // Every single move around point; pairs are drawn from this list.
    std::vector<Move> singles;
    bool pairs = false;
    // The place to resume among pairs of singles across batches; pair_second stays above
    // pair_first.
    size_t pair_first = 0;
    size_t pair_second = 0;
};

enum class Stage { Instruments, Envelope, Spectrum, SpectrumFine, Descent, Ascent, Confirm };

}  // namespace

struct MatchSearchState {
    std::vector<ChipNote> notes;
    uint32_t length = 0;  // samples from the onset to the end
    Stage stage = Stage::Instruments;  // first, so that the list has candidates from the first batch
    std::vector<Scored> pool;
    std::vector<Point> batch_points;
    Descent descent;
    Ascent ascent;
    Point envelope;
    double envelope_distance = UNBOUNDED;
    uint32_t envelope_start = 0;
    std::vector<Point> spectral_all;
    size_t spectral_next = 0;
    std::vector<std::pair<double, Point>> spectral_best;
    std::vector<Point> starts;
    size_t start_next = 0;
    // The xorshift state must not be zero, since zero would stay zero.
    uint64_t random = 0x9E3779B97F4A7C15u;
    // Set once an exact match is known; its distance is then measured in Confirm.
    bool found = false;
    Point exact_point;
};

namespace {

MatchCandidate candidate_of(const MatchSearchState& s, const Point& p) {
    MatchCandidate c{};
    // A user voice is packed from the patch; a built-in instrument carries the bytes of tone set
    // 0's instrument as its voice.
    if (p.instrument == 0) {
        patch_pack(p.patch, c.voice);
    } else {
        FmPatch builtin[2];
        patch_unpack_builtin(0, p.instrument, builtin);
        patch_pack(builtin, c.voice);
    }
    c.instrument = p.instrument;
    c.volume = p.volume;
    c.note = s.notes[p.note];
    c.hold = p.hold;
    return c;
}

uint32_t field_max(const MatchSearchState& s, int f) {
    if (f < FIELD_VOLUME) {
        return VOICE_FIELDS[f % FIELDS_PER_OPERATOR].max;
    }
    // The key-off may lie anywhere up to the whole length from the onset to the end.
    return f == FIELD_VOLUME ? 15 : f == FIELD_NOTE ? uint32_t(s.notes.size() - 1) : s.length;
}

std::vector<int> all_fields(bool with_hold) {
    std::vector<int> fields;
    for (int f = 0; f < FIELD_VOLUME; ++f) {
        // The carrier's TL and FB are left out, because the user voice has them for the modulator
        // only: 13 + 11 voice fields.
        if (f < FIELDS_PER_OPERATOR || !VOICE_FIELDS[f % FIELDS_PER_OPERATOR].modulator_only) {
            fields.push_back(f);
        }
    }
    fields.push_back(FIELD_VOLUME);
    fields.push_back(FIELD_NOTE);
    if (with_hold) {
        fields.push_back(FIELD_HOLD);
    }
    return fields;
}

// Every other value of each field, and of both fields of each pair; the key-off by powers of two either way;
// and each other note with both multiples changed to keep the operators'
// frequencies (the octave below with both multiples doubled sounds alike).
std::vector<Move> moves_of(const MatchSearchState& s, const Point& p, const std::vector<int>& fields,
                           const std::vector<std::pair<int, int>>& pairs = {}) {
    std::vector<Move> moves;
    for (const auto& pair : pairs) {
        // Every pair of values with both fields changed: DR and SL, with 16 values each, give 15 x
        // 15 = 225 moves.
        for (uint32_t a = 0; a <= field_max(s, pair.first); ++a) {
            for (uint32_t b = 0; b <= field_max(s, pair.second); ++b) {
                if (a != field_get(p, pair.first) && b != field_get(p, pair.second)) {
                    moves.push_back({2, {{pair.first, a}, {pair.second, b}}});
                }
            }
        }
    }
    for (int f : fields) {
        const uint32_t current = field_get(p, f);
        if (f == FIELD_HOLD) {
            // Steps of 1, 2, 4 and so on in each direction: from 100 with a length of 1000, the
            // moves go down to 99 through 36 and up to 101 through 612.
            for (uint32_t d = 1; d <= s.length; d *= 2) {
                if (current > d) {
                    moves.push_back({1, {{f, current - d}}});
                }
                if (current + d <= s.length) {
                    moves.push_back({1, {{f, current + d}}});
                }
            }
            continue;
        }
        for (uint32_t v = 0; v <= field_max(s, f); ++v) {
            if (v != current) {
                moves.push_back({1, {{f, v}}});
            }
        }
        if (f != FIELD_NOTE) {
            continue;
        }
        const int ml[2] = {field_of(MODULATOR, "ML"), field_of(CARRIER, "ML")};
        for (uint32_t n = 0; n < s.notes.size(); ++n) {
            // How much higher note n is than the current note.
            const double ratio = note_pitch(s.notes[n]) / note_pitch(s.notes[p.note]);
            Move m{1, {{FIELD_NOTE, n}}};
            for (int op = 0; op < 2; ++op) {
                // The doubled multiple that keeps this operator's frequency: an octave down (ratio
                // 0.5) from ML 1 (2) wants 4, which is ML 2.
                const double wanted = MULTIPLE_X2[field_get(p, ml[op])] / ratio;
                for (uint32_t v = 0; v < 16; ++v) {
                    // Matches within 2%, and the first matching value wins, so 20 picks ML 10
                    // rather than 11.
                    if (std::fabs(MULTIPLE_X2[v] - wanted) < 0.02 * wanted) {
                        m.change[m.count++] = {ml[op], v};
                        break;
                    }
                }
            }
            // Kept only when both multiples found a match: a count of 3 is the note plus the two
            // MLs.
            if (n != p.note && m.count == 3) {
                moves.push_back(m);
            }
        }
    }
    return moves;
}

void pool_add(MatchSearchState* s, const Point& p, double distance, bool exact) {
    const MatchCandidate candidate = candidate_of(*s, p);
    // Duplicates are found by the candidate they render, so points that differ only in unused
    // fields count as one.
    const auto known = std::find_if(s->pool.begin(), s->pool.end(), [&](const Scored& k) {
        return match_same_candidate(candidate_of(*s, k.point), candidate);
    });
    // A repeated non-exact candidate keeps its first score; an exact one replaces it.
    if (known != s->pool.end() && !exact) {
        return;
    }
    if (known != s->pool.end()) {
        s->pool.erase(known);
    }
    s->pool.push_back({p, distance, exact});
    std::stable_sort(s->pool.begin(), s->pool.end(), [](const Scored& a, const Scored& b) {
        // Exact matches come first, then ascending distance; the stable sort leaves equal entries
        // in the order they arrived.
        return a.exact != b.exact ? a.exact : a.distance < b.distance;
    });
    if (s->pool.size() > POOL_SIZE) {
        // One entry is added per call, so dropping the last keeps the pool at 64.
        s->pool.pop_back();
    }
}

MatchJob job_of(const MatchSearchState& s, const Point& p, MatchMeasure measure, double bound) {
    MatchJob job{};
    job.candidate = candidate_of(s, p);
    job.measure = measure;
    job.bound = bound;
    return job;
}

uint64_t next_random(MatchSearchState* s) {
    // Xorshift with the shifts 13, 7 and 17.
    s->random ^= s->random << 13;
    s->random ^= s->random >> 7;
    s->random ^= s->random << 17;
    return s->random;
}

void start_descent(MatchSearchState* s, const Point& p, MatchMeasure measure, std::vector<int> fields) {
    // Clears the previous descent's moves, sweeps and best single move.
    s->descent = Descent{};
    s->descent.point = p;
    s->descent.measure = measure;
    s->descent.fields = std::move(fields);
    s->stage = Stage::Descent;
}

// The next local search: the spectral seeds first, then the best results
// so far with a few fields changed at random.
void start_next(MatchSearch* search) {
    MatchSearchState* s = search->state.get();
    Point p;
    if (s->start_next < s->starts.size()) {
        p = s->starts[s->start_next++];
    } else {
        // Picks from the best results, at most four; the Instruments stage fills the pool before
        // any descent starts.
        const size_t from = std::min<size_t>(s->pool.size(), 4);
        p = s->pool[next_random(s) % from].point;
        // Set to the user voice, so the descent moves the point's own patch fields.
        p.instrument = 0;
        const std::vector<int> fields = all_fields(false);
        for (int i = 0; i < PERTURBED_FIELDS; ++i) {
            const int f = fields[next_random(s) % fields.size()];
            // Three draws, which may hit the same field, each set it to any value from 0 to the
            // field's max; the key-off is never drawn.
            field_set(&p, f, uint32_t(next_random(s) % (field_max(*s, f) + 1)));
        }
    }
    // The key-off moves only when it was not given.
    start_descent(s, p, MatchMeasure::Distance, all_fields(!search->settings.hold_given));
    for (int op : {MODULATOR, CARRIER}) {
        // Pairs DR with SL for both operators, and the modulator's TL with its KSL.
        s->descent.pairs.push_back({field_of(op, "DR"), field_of(op, "SL")});
    }
    s->descent.pairs.push_back({field_of(MODULATOR, "TL"), field_of(MODULATOR, "KSL")});
}

void start_ascent(MatchSearch* search, const Point& p) {
    MatchSearchState* s = search->state.get();
    s->ascent = Ascent{};
    s->ascent.point = p;
    s->stage = Stage::Ascent;
}

// A flat envelope: full level at once and held, so that a short render
// shows the spectral fields alone.
void flatten(FmPatch* patch) {
    patch->attack = 15;
    patch->decay = 0;
    patch->sustain_level = 0;
    patch->sustained = 1;
    patch->key_scale_rate = 0;
    patch->key_scale_level = 0;
    patch->tremolo = 0;
    patch->vibrato = 0;
}

void plan_spectrum(MatchSearch* search) {
    MatchSearchState* s = search->state.get();
    Point base = s->envelope;
    // Both envelopes are flattened, so that the short Spectrum renders compare tone, not level
    // over time.
    flatten(&base.patch[MODULATOR]);
    flatten(&base.patch[CARRIER]);
    base.patch[MODULATOR].release = base.patch[CARRIER].release;
    // The period found is 1 / pitch, so at a note of pitch x ratio the two
    // multiples have the greatest common divisor 1 / ratio (ML 11, 13 and
    // 15 repeat 10, 12 and 14). A given note may have any multiples.
    struct Hypothesis {
        uint8_t note;
        uint32_t divisor_x2;  // of the doubled multiples; 0: any
    };
    std::vector<Hypothesis> hypotheses;
    // With a given note there is one note, at index 0, and any multiples are allowed.
    if (search->settings.note_given) {
        hypotheses.push_back({0, 0});
    }
    // Each ratio pairs the note at that multiple of the pitch with the doubled divisor its
    // multiples must share: at half the pitch they share 2 (doubled 4), and at twice the pitch
    // they share 1/2 (doubled 1).
    for (const auto& ratio : {std::pair<double, uint32_t>{1.0, 2}, {0.5, 4}, {2.0, 1}}) {
        ChipNote n;
        if (search->settings.note_given || !note_from_frequency(search->target->pitch_hz * ratio.first, &n)) {
            continue;
        }
        for (uint8_t i = 0; i < s->notes.size(); ++i) {
            // A hypothesis is kept only where its note is among the search's notes.
            if (s->notes[i].fnum == n.fnum && s->notes[i].block == n.block) {
                hypotheses.push_back({i, ratio.second});
                break;
            }
        }
    }
    for (const Hypothesis& h : hypotheses) {
        base.note = h.note;
        for (uint32_t mm = 0; mm < 16; ++mm) {
            for (uint32_t mc = 0; mc < 16; ++mc) {
                // ML 11, 13 and 15 have the same doubled multiples as 10, 12 and 14, so they are
                // skipped.
                if (mm == 11 || mm == 13 || mm == 15 || mc == 11 || mc == 13 || mc == 15) {
                    continue;
                }
                // Ratio 1 needs a gcd of 2: ML 2 and 3 (4 and 6) give 2 and pass, while ML 2 and 4
                // (4 and 8) give 4 and are skipped.
                if (h.divisor_x2 != 0 && gcd(MULTIPLE_X2[mm], MULTIPLE_X2[mc]) != h.divisor_x2) {
                    continue;
                }
                // 16 levels x 8 feedbacks x 4 waveform pairs make 512 points per pair of
                // multiples; with no divisor, 13 x 13 pairs give 86528 points, in 43 batches.
                for (uint32_t level = 0; level < 64; level += LEVEL_STEP) {
                    for (uint32_t fb = 0; fb < 8; ++fb) {
                        for (uint32_t waves = 0; waves < 4; ++waves) {
                            Point p = base;
                            p.patch[MODULATOR].multiple = mm;
                            p.patch[CARRIER].multiple = mc;
                            p.patch[MODULATOR].total_level = level;
                            p.patch[MODULATOR].feedback = fb;
                            p.patch[MODULATOR].half_wave = waves & 1;
                            // Bit 0 of waves is the modulator's half_wave, and bit 1 the
                            // carrier's.
                            p.patch[CARRIER].half_wave = waves >> 1;
                            s->spectral_all.push_back(p);
                        }
                    }
                }
            }
        }
    }
}

void keep_spectral(MatchSearchState* s, const std::vector<MatchJob>& batch) {
    for (size_t i = 0; i < batch.size(); ++i) {
        s->spectral_best.push_back({batch[i].distance, s->batch_points[i]});
    }
    std::stable_sort(s->spectral_best.begin(), s->spectral_best.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (s->spectral_best.size() > SPECTRUM_KEEP) {
        s->spectral_best.resize(SPECTRUM_KEEP);
    }
}

// The spectral winners as starts: the envelope found for the carrier, the
// spectral fields, and a modulator held at the level the spectrum showed.
void make_starts(MatchSearchState* s) {
    for (const auto& entry : s->spectral_best) {
        const Point& sp = entry.second;
        bool known = false;
        for (const Point& start : s->starts) {
            // Points that differ only in modulator level count as one, so the seeds differ in
            // note, multiples, feedback or waveforms.
            known = known || (start.note == sp.note && start.patch[MODULATOR].multiple == sp.patch[MODULATOR].multiple &&
                              start.patch[CARRIER].multiple == sp.patch[CARRIER].multiple &&
                              start.patch[MODULATOR].feedback == sp.patch[MODULATOR].feedback &&
                              start.patch[MODULATOR].half_wave == sp.patch[MODULATOR].half_wave &&
                              start.patch[CARRIER].half_wave == sp.patch[CARRIER].half_wave);
        }
        if (known || s->starts.size() == SEEDS) {
            continue;
        }
        // The envelope point gives the carrier's envelope, the volume and the key-off; the
        // spectral point gives the whole modulator, with its flat envelope, and the carrier's ML
        // and WS.
        Point p = s->envelope;
        p.patch[MODULATOR] = sp.patch[MODULATOR];
        p.patch[CARRIER].multiple = sp.patch[CARRIER].multiple;
        p.patch[CARRIER].half_wave = sp.patch[CARRIER].half_wave;
        p.note = sp.note;
        s->starts.push_back(p);
    }
}

void plan_descent(MatchSearch* search, std::vector<MatchJob>* batch) {
    MatchSearchState* s = search->state.get();
    Descent& d = s->descent;
    if (!d.evaluated) {
        // The start is measured alone and unbounded, so its distance is known before any move is
        // compared with it.
        s->batch_points = {d.point};
    } else if (!d.combining) {  // else the combined move, set by take_descent
        // The moves are rebuilt each sweep, because they depend on the current point.
        d.moves = moves_of(*s, d.point, d.fields, d.pairs);
        s->batch_points.clear();
        for (const Move& m : d.moves) {
            s->batch_points.push_back(moved(d.point, m));
        }
    }
    for (const Point& p : s->batch_points) {
        // Bounded by the current distance, so measure_distance can stop once a move cannot win.
        batch->push_back(job_of(*s, p, d.measure, d.evaluated ? d.distance : UNBOUNDED));
    }
}

// The key-off as given, or as the target shows it.
uint32_t first_hold(const MatchSearch& search) {
    const MatchSettings& settings = search.settings;
    // A given key-off is clamped to the length.
    return settings.hold_given ? std::min(settings.hold, search.state->length) : search.target->hold;
}

void start_envelope(MatchSearch* search) {
    MatchSearchState* s = search->state.get();
    const MatchSettings& settings = search->settings;
    Point start;
    // The carrier starts from the envelope_start-th entry of the decay and sustain-level tables.
    start.patch[CARRIER] = {0, 0, 1, 1, 15, ENVELOPE_START_DECAY[s->envelope_start],
                            ENVELOPE_START_LEVEL[s->envelope_start], 7, 0, 0, 0, 0, 0};
    start.patch[MODULATOR] = {63, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // AR 0: silent
    start.hold = first_hold(*search);
    std::vector<int> fields;
    // The carrier's envelope and level fields; its multiple and vibrato stay as they are.
    for (const char* name : {"AM", "EG", "KSR", "KSL", "AR", "DR", "SL", "RR", "WS"}) {
        fields.push_back(field_of(CARRIER, name));
    }
    fields.push_back(FIELD_VOLUME);
    if (!settings.hold_given) {
        fields.push_back(FIELD_HOLD);
    }
    start_descent(s, start, MatchMeasure::Loudness, fields);
    // The volume trades level with the envelope's fields, and a decay
    // shows only with a sustain level below the top.
    for (const char* name : {"SL", "KSL", "AR", "DR"}) {
        s->descent.pairs.push_back({FIELD_VOLUME, field_of(CARRIER, name)});
    }
    s->descent.pairs.push_back({field_of(CARRIER, "DR"), field_of(CARRIER, "SL")});
    // Planned and taken as a descent; descent_ended tells it apart by its Loudness measure.
    s->stage = Stage::Envelope;
}

void descent_ended(MatchSearch* search) {
    MatchSearchState* s = search->state.get();
    if (s->descent.measure == MatchMeasure::Loudness) {
        // Keeps the best of the three envelope fits.
        if (s->descent.distance < s->envelope_distance) {
            s->envelope = s->descent.point;
            s->envelope_distance = s->descent.distance;
        }
        if (++s->envelope_start < ENVELOPE_STARTS) {
            start_envelope(search);
        } else {
            s->stage = Stage::Spectrum;
        }
        return;
    }
    // With target->integral set, the descent's end point goes on to the exact ascent; otherwise
    // the next local search starts.
    if (search->target->integral) {
        start_ascent(search, s->descent.point);
    } else {
        start_next(search);
    }
}

void take_descent(MatchSearch* search, const std::vector<MatchJob>& batch) {
    MatchSearchState* s = search->state.get();
    Descent& d = s->descent;
    if (d.measure == MatchMeasure::Distance) {
        for (size_t i = 0; i < batch.size(); ++i) {
            // Jobs stopped early report a distance above their bound and are not pooled; only
            // Distance descents feed the pool.
            if (batch[i].distance <= batch[i].bound) {
                pool_add(s, s->batch_points[i], batch[i].distance, false);
            }
        }
    }
    if (!d.evaluated) {
        d.evaluated = true;
        // The first batch holds only the start's own distance.
        d.distance = batch[0].distance;
        return;
    }
    if (d.combining) {
        d.combining = false;
        // The combined point replaces the best single move only if it is strictly better.
        d.point = batch[0].distance < d.best_single_distance ? s->batch_points[0] : d.best_single;
        d.distance = std::min(batch[0].distance, d.best_single_distance);
        return;
    }
    size_t best = 0;
    for (size_t i = 1; i < batch.size(); ++i) {
        if (batch[i].distance < batch[best].distance) {
            best = i;
        }
    }
    // The descent ends when no move improves strictly, or on the 41st improving sweep.
    if (batch.empty() || !(batch[best].distance < d.distance) || ++d.sweeps > MAX_SWEEPS) {
        descent_ended(search);
        return;
    }
    // Every field's best improving value at once, tried against the best
    // single move.
    Point combined = d.point;
    // For each field, the lowest distance seen below the current one.
    std::vector<double> field_best(FIELD_HOLD + 1, d.distance);
    int improved = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        const Move& m = d.moves[i];
        const int f = m.change[0].field;
        // Only one-field moves are combined; pair and note moves can win only as the best single
        // move.
        if (m.count == 1 && batch[i].distance < field_best[size_t(f)]) {
            // Counts each field once, at its first improvement.
            improved += field_best[size_t(f)] == d.distance;
            field_best[size_t(f)] = batch[i].distance;
            field_set(&combined, f, m.change[0].value);
        }
    }
    d.best_single = s->batch_points[best];
    d.best_single_distance = batch[best].distance;
    // With a single improved field, the combination would just repeat the best single move.
    if (improved < 2) {
        d.point = d.best_single;
        d.distance = d.best_single_distance;
        return;
    }
    d.combining = true;
    // The next planned batch is this point alone.
    s->batch_points = {combined};
}

void plan_ascent(MatchSearch* search, std::vector<MatchJob>* batch) {
    MatchSearchState* s = search->state.get();
    Ascent& a = s->ascent;
    s->batch_points.clear();
    if (!a.evaluated) {
        s->batch_points.push_back(a.point);
    } else if (!a.pairs) {
        // Single moves of every field, the key-off included when it was not given; no paired moves
        // here.
        a.singles = moves_of(*s, a.point, all_fields(!search->settings.hold_given));
        for (const Move& m : a.singles) {
            s->batch_points.push_back(moved(a.point, m));
        }
    } else {
        while (s->batch_points.size() < BATCH_JOBS && a.pair_first < a.singles.size()) {
            // pair_second advances first; past the end, the next first move is paired from the one
            // after it, so each unordered pair comes once.
            if (++a.pair_second >= a.singles.size()) {
                ++a.pair_first;
                a.pair_second = a.pair_first;
                continue;
            }
            const Move& first = a.singles[a.pair_first];
            const Move& second = a.singles[a.pair_second];
            // Moves on a shared field would overwrite each other.
            if (!touches(first, second)) {
                s->batch_points.push_back(moved(moved(a.point, first), second));
            }
        }
    }
    for (const Point& p : s->batch_points) {
        // Unbounded, since Exact measures compare samples and ignore the bound.
        batch->push_back(job_of(*s, p, MatchMeasure::Exact, UNBOUNDED));
    }
}

// Longer runs of equal samples win: the fields that act earliest are
// settled first, and settings alike to the ear are told apart exactly.
void take_ascent(MatchSearch* search, const std::vector<MatchJob>& batch) {
    MatchSearchState* s = search->state.get();
    Ascent& a = s->ascent;
    size_t best = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        // The first exact candidate ends the ascent; Confirm then measures its distance.
        if (batch[i].exact) {
            s->found = true;
            s->exact_point = s->batch_points[i];
            s->stage = Stage::Confirm;
            return;
        }
        if (batch[i].prefix > batch[best].prefix) {
            best = i;
        }
    }
    if (!a.evaluated) {
        a.evaluated = true;
        a.prefix = batch[0].prefix;
        return;
    }
    // A longer run is taken, and the ascent goes back to single moves around it.
    if (!batch.empty() && batch[best].prefix > a.prefix) {
        a.point = s->batch_points[best];
        a.prefix = batch[best].prefix;
        a.pairs = false;
        return;
    }
    // No single move helped, so pairs are tried next, starting from the first.
    if (!a.pairs) {
        a.pairs = true;
        a.pair_first = 0;
        a.pair_second = 0;
        return;
    }
    // Only once every pair has been tried without a gain does the next local search begin; a chunk
    // without a gain keeps the position for the next batch.
    if (a.pair_first >= a.singles.size()) {
        start_next(search);
    }
}

}  // namespace

// Marked finished until match_search_start, so match_search_next returns false at once.
MatchSearch::MatchSearch() : target(nullptr), renders(0), finished(true) {}
MatchSearch::~MatchSearch() = default;

std::vector<ChipNote> match_pitch_notes(double pitch_hz) {
    std::vector<ChipNote> notes;
    if (!(pitch_hz > 0.0)) {
        return notes;
    }
    // Notes at the pitch, an octave down, an octave up, a twelfth down and two octaves down, so
    // that multiples can carry the pitch.
    static constexpr double RATIOS[] = {1.0, 0.5, 2.0, 1.0 / 3, 0.25};
    for (double ratio : RATIOS) {
        ChipNote centre;
        if (!note_from_frequency(pitch_hz * ratio, &centre)) {
            continue;
        }
        // Around each centre, F-numbers within two steps in the same block, the centre first;
        // duplicates are dropped, so there are at most 25 notes.
        for (int step : {0, -1, 1, -2, 2}) {
            const int fnum = centre.fnum + step;
            // F-numbers outside 1-511 are skipped.
            if (fnum < 1 || fnum > 511) {
                continue;
            }
            const ChipNote n{uint16_t(fnum), centre.block};
            bool known = false;
            for (const ChipNote& k : notes) {
                known = known || (k.fnum == n.fnum && k.block == n.block);
            }
            if (!known) {
                notes.push_back(n);
            }
        }
    }
    return notes;
}

void match_search_start(MatchSearch* search, const MatchTarget* target, const MatchSettings& settings) {
    search->target = target;
    search->settings = settings;
    search->renders = 0;
    search->state = std::make_unique<MatchSearchState>();
    MatchSearchState* s = search->state.get();
    // A given note makes the list that one note, at index 0.
    s->notes = settings.note_given ? std::vector<ChipNote>{settings.note} : match_pitch_notes(target->pitch_hz);
    // With no notes (pitch not positive, or no note found) the search is finished at once.
    search->finished = s->notes.empty();
    // The onset must not exceed the sample count.
    s->length = uint32_t(target->samples.size() - target->onset);
}

bool match_search_next(MatchSearch* search, std::vector<MatchJob>* batch) {
    batch->clear();
    MatchSearchState* s = search->state.get();
    if (search->finished) {
        return false;
    }
    // A renders setting of 0 means no limit; once an exact match is found the limit no longer
    // applies, so Confirm still runs.
    if (!s->found && search->settings.renders != 0 && search->renders >= search->settings.renders) {
        search->finished = true;
        return false;
    }
    switch (s->stage) {
    case Stage::Envelope:
    case Stage::Descent:
        plan_descent(search, batch);
        break;
    case Stage::Instruments: {
        const uint32_t hold = first_hold(*search);
        s->batch_points.clear();
        // All 15 instruments at all 16 volumes, 240 jobs, at note index 0 and the first key-off.
        for (uint8_t instrument = 1; instrument < 16; ++instrument) {
            for (uint8_t volume = 0; volume < 16; ++volume) {
                Point p;
                p.hold = hold;
                p.instrument = instrument;
                p.volume = volume;
                s->batch_points.push_back(p);
                batch->push_back(job_of(*s, p, MatchMeasure::Distance, UNBOUNDED));
            }
        }
        break;
    }
    case Stage::Spectrum:
        if (s->spectral_all.empty()) {
            // Planned once, on the first Spectrum batch.
            plan_spectrum(search);
        }
        s->batch_points.assign(s->spectral_all.begin() + long(s->spectral_next),
                               s->spectral_all.begin() +
                                   long(std::min(s->spectral_all.size(), s->spectral_next + BATCH_JOBS)));
        s->spectral_next += s->batch_points.size();
        for (const Point& p : s->batch_points) {
            batch->push_back(job_of(*s, p, MatchMeasure::Spectrum, UNBOUNDED));
        }
        break;
    case Stage::SpectrumFine:
        s->batch_points.clear();
        for (const auto& entry : s->spectral_best) {
            const uint32_t level = entry.second.patch[MODULATOR].total_level;
            // Levels within 3 of each kept point, skipping the multiples of 4 already measured:
            // level 8 gives 5-7 and 9-11, and level 0 gives 1-3.
            for (uint32_t v = level < 3 ? 0 : level - 3; v <= std::min(63u, level + 3); ++v) {
                if (v % LEVEL_STEP != 0) {
                    Point p = entry.second;
                    p.patch[MODULATOR].total_level = v;
                    s->batch_points.push_back(p);
                    batch->push_back(job_of(*s, p, MatchMeasure::Spectrum, UNBOUNDED));
                }
            }
        }
        break;
    case Stage::Ascent:
        plan_ascent(search, batch);
        break;
    case Stage::Confirm:
        // The exact point's full distance is measured so it can be pooled with a score.
        s->batch_points = {s->exact_point};
        batch->push_back(job_of(*s, s->exact_point, MatchMeasure::Distance, UNBOUNDED));
        break;
    }
    return true;
}

void match_search_take(MatchSearch* search, const std::vector<MatchJob>& batch) {
    MatchSearchState* s = search->state.get();
    // Every job counts toward the limit, however early it stopped.
    search->renders += batch.size();
    switch (s->stage) {
    case Stage::Envelope:
    case Stage::Descent:
        take_descent(search, batch);
        break;
    case Stage::Instruments:
        for (size_t i = 0; i < batch.size(); ++i) {
            pool_add(s, s->batch_points[i], batch[i].distance, false);
        }
        start_envelope(search);
        break;
    case Stage::Spectrum:
        keep_spectral(s, batch);
        // Moves on once every planned point has been measured.
        if (s->spectral_next == s->spectral_all.size()) {
            s->stage = Stage::SpectrumFine;
        }
        break;
    case Stage::SpectrumFine:
        keep_spectral(s, batch);
        // The refined list gives the seeds, then the first local search starts.
        make_starts(s);
        start_next(search);
        break;
    case Stage::Ascent:
        take_ascent(search, batch);
        break;
    case Stage::Confirm:
        // Pooled as exact, so it ranks ahead of every distance.
        pool_add(s, s->exact_point, batch[0].distance, true);
        search->finished = true;
        break;
    }
}

std::vector<MatchResult> match_search_results(const MatchSearch& search, uint32_t top) {
    std::vector<MatchResult> results;
    if (!search.state) {
        return results;
    }
    for (const Scored& scored : search.state->pool) {
        // The pool is already ordered exact first, then by distance; a top of 0 gives nothing.
        if (results.size() == top) {
            break;
        }
        results.push_back({candidate_of(*search.state, scored.point), scored.distance, scored.exact});
    }
    return results;
}
