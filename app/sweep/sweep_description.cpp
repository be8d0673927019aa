/*
 * Names the fields a sweep can vary and turns a SweepDescription into its steps. field_rules
 * builds one table, once: each voice field that is not modulator-only appears twice, as mod.X and
 * car.X, then the modulator-only fields, then vol, inst and note. A field index is a position in
 * that table, and FIELD_COUNT, VOL_FIELD, INST_FIELD and NOTE_FIELD rely on that order. A step
 * number is a mixed-radix number over the axes, first axis fastest, and a step's program, note and
 * label all come from its decoded indices.
 */
#include "sweep_description.h"

#include "voice_formats.h"
#include "ym2413.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr int MODULATOR = 0;
constexpr int CARRIER = 1;
constexpr int NOT_A_VOICE_FIELD = -1;

// Where a field lives: an operator's member of the decoded user voice, or
// the channel's volume, instrument or note.
struct FieldRule {
    SweepField field;
    // MODULATOR or CARRIER picks which of the two unpacked operators the member belongs to;
    // NOT_A_VOICE_FIELD marks vol, inst and note.
    int op;
    // The FmPatch member this field sets, or null for the channel's own fields.
    uint32_t FmPatch::*member;
};

// Each operator's voice fields as mod.X and car.X, then the modulator's own
// (mod.TL, and FB, which names the channel's feedback), then the channel's.
const std::vector<FieldRule>& field_rules() {
    static const std::vector<FieldRule> rules = [] {
        // Holds the prefixed names; reserved whole, so their texts never move.
        static std::vector<std::string> names;
        names.reserve(2 * std::size(VOICE_FIELDS));
        std::vector<FieldRule> all;
        for (const int op : {MODULATOR, CARRIER}) {
            for (const VoiceField& f : VOICE_FIELDS) {
                if (!f.modulator_only) {
                    names.push_back((op == MODULATOR ? "mod." : "car.") + std::string(f.name));
                    all.push_back({{names.back().c_str(), int(f.max)}, op, f.member});
                }
            }
        }
        for (const VoiceField& f : VOICE_FIELDS) {
            if (f.modulator_only) {
                // Feedback is the modulator-only field named without the mod. prefix, which gives
                // FB.
                const bool feedback = f.member == &FmPatch::feedback;
                names.push_back(feedback ? std::string(f.name) : "mod." + std::string(f.name));
                all.push_back({{names.back().c_str(), int(f.max)}, MODULATOR, f.member});
            }
        }
        all.push_back({{"vol", 15}, NOT_A_VOICE_FIELD, nullptr});
        all.push_back({{"inst", 15}, NOT_A_VOICE_FIELD, nullptr});
        // The note's maximum 0xFFF covers block << 9 | F-number: 9 F-number bits under 3 block
        // bits.
        all.push_back({{"note", 0xFFF}, NOT_A_VOICE_FIELD, nullptr});
        return all;
    }();
    return rules;
}

// Counts the same rows field_rules builds, but at compile time, so the indices of vol, inst and
// note below are constants.
constexpr int count_fields() {
    int count = 3;  // vol, inst, note
    for (const VoiceField& f : VOICE_FIELDS) {
        count += f.modulator_only ? 1 : 2;
    }
    return count;
}

constexpr int FIELD_COUNT = count_fields();
constexpr int VOL_FIELD = FIELD_COUNT - 3;
constexpr int INST_FIELD = FIELD_COUNT - 2;
constexpr int NOTE_FIELD = FIELD_COUNT - 1;

SweepDescription make_default() {
    SweepDescription d{};
    for (uint32_t FmPatch::*const member : SWEEP_DEFAULT_FIELDS) {
        int field = 0;
        // Takes the first row whose operator is the modulator and whose member matches the default
        // field.
        while (field_rules()[size_t(field)].op != MODULATOR || field_rules()[size_t(field)].member != member) {
            ++field;
        }
        SweepAxis axis{field, {}, {}};
        // Each default axis runs through every value from 0 to the field's max, written as plain
        // numbers.
        for (int value = 0; value <= field_rules()[size_t(field)].field.max; ++value) {
            axis.values.push_back(value);
            axis.texts.push_back(std::to_string(value));
        }
        d.axes.push_back(axis);
    }
    const uint8_t voice[VOICE_BYTES] = {0x20, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
    std::memcpy(d.voice, voice, sizeof voice);
    // The note and its text are kept in step, in the F-number@block form.
    d.note = {277, 4};
    d.note_text = "277@4";
    d.samples_per_step = SWEEP_SAMPLES_PER_STEP;
    d.key = SweepKey::Held;
    // Half a step: 414 samples with the default 828 per step.
    d.hold = d.samples_per_step / 2;
    d.file = SWEEP_FILE_NAME;
    d.cues = false;
    d.described = false;
    return d;
}

}  // namespace

const std::vector<SweepField>& sweep_fields() {
    static const std::vector<SweepField> fields = [] {
        std::vector<SweepField> all;
        for (const FieldRule& rule : field_rules()) {
            all.push_back(rule.field);
        }
        return all;
    }();
    return fields;
}

int sweep_field_index(const std::string& name) {
    for (int i = 0; i < FIELD_COUNT; ++i) {
        // The match is exact and case-sensitive, and the first row with the name wins.
        if (name == field_rules()[i].field.name) {
            return i;
        }
    }
    return -1;
}

int sweep_note_value(ChipNote note) {
    // For example, block 4 and F-number 277 give 4 << 9 | 277 = 2048 + 277 = 2325.
    return note.block << 9 | note.fnum;
}

ChipNote sweep_note_of_value(int value) {
    // The inverse: 2325 & 511 = 277 and 2325 >> 9 = 4.
    return {static_cast<uint16_t>(value & 511), static_cast<uint8_t>(value >> 9)};
}

bool sweep_field_is_note(int field) {
    return field == NOTE_FIELD;
}

const SweepDescription& sweep_default_description() {
    static const SweepDescription description = make_default();
    return description;
}

uint64_t sweep_step_count(const SweepDescription& d) {
    // No axes give one step; an axis with no values makes the count 0.
    uint64_t steps = 1;
    for (const SweepAxis& axis : d.axes) {
        // Past this no file could hold the sweep; the count stays there.
        steps = std::min<uint64_t>(steps * axis.values.size(), uint64_t(1) << 40);
    }
    return steps;
}

std::vector<int> sweep_step_indices(const SweepDescription& d, uint64_t j) {
    std::vector<int> indices;
    for (const SweepAxis& axis : d.axes) {
        // With axes of 16 and 64 values, step 100 gives indices 100 % 16 = 4 and (100 / 16) % 64 =
        // 6.
        indices.push_back(int(j % axis.values.size()));
        j /= axis.values.size();
    }
    return indices;
}

uint64_t sweep_step_at(const SweepDescription& d, const std::vector<int>& indices) {
    uint64_t j = 0;
    // Rebuilds j from the last axis inward, the inverse of sweep_step_indices: indices {4, 6} over
    // 16 and 64 values give 6 * 16 + 4 = 100.
    for (size_t a = d.axes.size(); a-- > 0;) {
        j = j * d.axes[a].values.size() + uint64_t(indices[a]);
    }
    return j;
}

void sweep_describe_program(const SweepDescription& d, uint64_t j, RegisterWrite out[SWEEP_WRITES_PER_STEP]) {
    FmPatch voice[2];
    // Starts from the description's voice, and each axis overwrites its own field, so fields that
    // are not swept keep the voice's values.
    patch_unpack(d.voice, voice);
    const ChipNote note = sweep_step_note(d, j);
    int volume = 0;
    int instrument = 0;
    const std::vector<int> indices = sweep_step_indices(d, j);
    for (size_t a = 0; a < d.axes.size(); ++a) {
        const int value = d.axes[a].values[size_t(indices[a])];
        const FieldRule& rule = field_rules()[d.axes[a].field];
        // A note axis matches none of these branches; its note is picked by sweep_step_note.
        // Volume and instrument stay 0 unless an axis sets them.
        if (rule.op != NOT_A_VOICE_FIELD) {
            voice[rule.op].*rule.member = uint32_t(value);
        } else if (d.axes[a].field == VOL_FIELD) {
            volume = value;
        } else if (d.axes[a].field == INST_FIELD) {
            instrument = value;
        }
    }
    uint8_t bytes[VOICE_BYTES];
    patch_pack(voice, bytes);
    for (int i = 0; i < VOICE_BYTES; ++i) {
        // The voice bytes go to registers 0 through VOICE_BYTES - 1 in order.
        out[i] = {static_cast<uint8_t>(i), bytes[i]};
    }
    out[VOICE_BYTES] = {0x10, note_fnum_low(note)};
    out[VOICE_BYTES + 1] = {0x20, note_block_high(note, true)};
    // The instrument sits in the high nibble and the volume in the low one; both are at most 15,
    // so instrument 1 and volume 15 give 0x1F.
    out[VOICE_BYTES + 2] = {0x30, static_cast<uint8_t>(instrument << 4 | volume)};
}

ChipNote sweep_step_note(const SweepDescription& d, uint64_t j) {
    const std::vector<int> indices = sweep_step_indices(d, j);
    for (size_t a = 0; a < d.axes.size(); ++a) {
        // The first axis on the note field picks the note; with no such axis every step plays
        // d.note.
        if (d.axes[a].field == NOTE_FIELD) {
            return sweep_note_of_value(d.axes[a].values[size_t(indices[a])]);
        }
    }
    return d.note;
}

std::string sweep_step_label(const SweepDescription& d, uint64_t j) {
    const std::vector<int> indices = sweep_step_indices(d, j);
    std::string label;
    for (size_t a = 0; a < d.axes.size(); ++a) {
        // Axes car.WS and mod.AR at texts "1" and "12" give "car.WS 1 mod.AR 12". The texts are
        // used as written, not the numbers behind them.
        label += (a == 0 ? "" : " ") + std::string(field_rules()[d.axes[a].field].field.name) + " " +
                 d.axes[a].texts[size_t(indices[a])];
    }
    return label;
}

void sweep_label_sizes(const SweepDescription& d, uint64_t* bytes, uint64_t* odd) {
    const uint64_t steps = sweep_step_count(d);
    // A label is each axis's name, a space and its value's text, with a
    // space between axes: a fixed part and the texts of the step's values.
    uint64_t fixed = 0;
    uint64_t total = 0;
    // How many steps so far have labels of even and of odd length.
    uint64_t even_steps = 1;
    uint64_t odd_steps = 0;
    for (size_t a = 0; a < d.axes.size(); ++a) {
        const SweepAxis& axis = d.axes[a];
        // The fixed part of each axis is its name plus one space, plus the joining space for every
        // axis after the first. Axes mod.ML and FB give 7 + 4 = 11, and an odd fixed total flips
        // every label's parity at the end.
        fixed += (a == 0 ? 0 : 1) + std::strlen(field_rules()[axis.field].field.name) + 1;
        uint64_t texts = 0;
        uint64_t odd_texts = 0;
        for (const std::string& text : axis.texts) {
            texts += text.size();
            odd_texts += text.size() % 2;
        }
        // Each value stands in steps / values of the steps.
        total += steps / axis.texts.size() * texts;
        const uint64_t even_texts = axis.texts.size() - odd_texts;
        // A label stays even when an even one so far gets an even text, or an odd one gets an odd
        // text. Two axes, each with 2 even texts and 1 odd, give even 2*2 + 1*1 = 5 and odd 2*1 +
        // 1*2 = 4, which is all 9 steps.
        const uint64_t even = even_steps * even_texts + odd_steps * odd_texts;
        odd_steps = even_steps * odd_texts + odd_steps * even_texts;
        even_steps = even;
    }
    *bytes = total + steps * fixed;
    *odd = fixed % 2 == 0 ? odd_steps : even_steps;
}

std::string sweep_description_path(const std::string& wav_path) {
    // Only a dot after the last slash counts as an extension: dir.v2/out gives dir.v2/out.json,
    // and out.wav gives out.json.
    const size_t dot = wav_path.rfind('.');
    const size_t slash = wav_path.rfind('/');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? wav_path.substr(0, dot) : wav_path) + ".json";
}
