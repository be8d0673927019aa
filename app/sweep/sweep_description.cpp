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
    int op;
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
                const bool feedback = f.member == &FmPatch::feedback;
                names.push_back(feedback ? std::string(f.name) : "mod." + std::string(f.name));
                all.push_back({{names.back().c_str(), int(f.max)}, MODULATOR, f.member});
            }
        }
        all.push_back({{"vol", 15}, NOT_A_VOICE_FIELD, nullptr});
        all.push_back({{"inst", 15}, NOT_A_VOICE_FIELD, nullptr});
        all.push_back({{"note", 0xFFF}, NOT_A_VOICE_FIELD, nullptr});
        return all;
    }();
    return rules;
}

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

constexpr char DESCRIBED_FILE_NAME[] = "ym2413_sweep.wav";

int note_value(ChipNote note) {
    return note.block << 9 | note.fnum;
}

ChipNote note_of_value(int value) {
    return {static_cast<uint16_t>(value & 511), static_cast<uint8_t>(value >> 9)};
}

// A plain decimal number up to `max` (digits only).
bool parse_number(const std::string& text, uint64_t max, uint64_t* out) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const uint64_t value = std::stoull(text);
    if (value > max) {
        return false;
    }
    *out = value;
    return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) {
            return parts;
        }
        from = at + 1;
    }
}

// One item of a list: "5", "0-15", "0-63/4"; for notes "A4", "277@4",
// "C2-C7", "C2-C7/12" (by semitones).
bool parse_item(int field, const std::string& item, SweepAxis* out, std::string* problem) {
    const bool note = field == NOTE_FIELD;
    const size_t slash = item.find('/');
    const std::string range = item.substr(0, slash);
    uint64_t stride = 1;
    if (slash != std::string::npos && (!parse_number(item.substr(slash + 1), 0xFFFF, &stride) || stride == 0)) {
        *problem = "a range's step must be a whole number from 1, not";
        return false;
    }
    int first = 0;
    int last = 0;
    bool is_range = false;
    if (note) {
        ChipNote single{};
        if (slash == std::string::npos && note_parse(range, &single)) {
            out->values.push_back(note_value(single));
            out->texts.push_back(range);
            return true;
        }
        // A name may hold a '-' itself ("C-1"): the range splits where both
        // sides are names.
        for (size_t at = range.find('-', 1); at != std::string::npos && !is_range;
             at = range.find('-', at + 1)) {
            is_range = note_parse_name(range.substr(0, at), &first) &&
                       note_parse_name(range.substr(at + 1), &last);
        }
        if (!is_range) {
            int midi = 0;
            *problem = note_parse_name(range, &midi) ? "note out of the chip's range (up to F#8):"
                                                     : "not a note name (A4, C#3), F-number@block (277@4) or a range of names (C2-C7):";
            return false;
        }
    } else {
        const std::vector<std::string> ends = split(range, '-');
        uint64_t low = 0;
        uint64_t high = 0;
        const uint64_t max = uint64_t(field_rules()[field].field.max);
        if (ends.size() > 2 || !parse_number(ends.front(), max, &low) ||
            !parse_number(ends.back(), max, &high)) {
            *problem = std::string("values must be whole numbers from 0 to ") + std::to_string(max) +
                       " (a list 0,4,8 or a range 0-15 or 0-63/4), not";
            return false;
        }
        first = int(low);
        last = int(high);
        is_range = ends.size() == 2;
    }
    if (!is_range && slash != std::string::npos) {
        *problem = "a step needs a range:";
        return false;
    }
    if (last < first) {
        *problem = "a range must run upwards:";
        return false;
    }
    for (int value = first; value <= last; value += int(stride)) {
        if (!note) {
            out->values.push_back(value);
            out->texts.push_back(std::to_string(value));
            continue;
        }
        ChipNote chip_note{};
        if (!note_from_midi(value, &chip_note)) {
            *problem = "note out of the chip's range (up to F#8):";
            return false;
        }
        out->values.push_back(note_value(chip_note));
        out->texts.push_back(note_name(value));
    }
    return true;
}

bool parse_hex_byte(const char* text, uint8_t* out) {
    if (std::strlen(text) != 2 || std::strspn(text, "0123456789abcdefABCDEF") != 2) {
        return false;
    }
    *out = static_cast<uint8_t>(std::stoul(text, nullptr, 16));
    return true;
}

SweepDescription make_default() {
    SweepDescription d{};
    const char* const varied[][2] = {{"mod.ML", "0-15"}, {"mod.TL", "0-63"}, {"FB", "0-7"}, {"mod.WS", "0-1"}};
    for (const auto& v : varied) {
        SweepAxis axis{sweep_field_index(v[0]), {}, {}};
        std::string unused;
        sweep_parse_values(axis.field, v[1], &axis, &unused);
        d.axes.push_back(axis);
    }
    const uint8_t voice[SWEEP_VOICE_BYTES] = {0x20, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x00, 0x0F};
    std::memcpy(d.voice, voice, sizeof voice);
    d.note_text = "277@4";
    note_parse(d.note_text, &d.note);
    d.samples_per_step = 828;
    d.key = SweepKey::Held;
    d.hold = d.samples_per_step / 2;
    d.file = "ym2413_tone.wav";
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
        if (name == field_rules()[i].field.name) {
            return i;
        }
    }
    return -1;
}

bool sweep_field_is_note(int field) {
    return field == NOTE_FIELD;
}

const SweepDescription& sweep_default_description() {
    static const SweepDescription description = make_default();
    return description;
}

bool sweep_parse_values(int field, const std::string& text, SweepAxis* out, std::string* problem) {
    out->field = field;
    out->values.clear();
    out->texts.clear();
    for (const std::string& item : split(text, ',')) {
        if (item.empty()) {
            *problem = "an empty value in the list";
            return false;
        }
        if (!parse_item(field, item, out, problem)) {
            *problem += " '" + item + "' in";
            return false;
        }
    }
    for (size_t i = 0; i < out->values.size(); ++i) {
        for (size_t k = 0; k < i; ++k) {
            if (out->values[k] == out->values[i]) {
                *problem = "the value " + out->texts[i] + " comes twice (as " + out->texts[k] + ") in";
                return false;
            }
        }
    }
    return true;
}

bool sweep_parse_options(int argc, char** argv, SweepDescription* out, SweepOptionError* error) {
    *out = sweep_default_description();
    out->axes.clear();
    out->file = DESCRIBED_FILE_NAME;
    out->described = true;
    bool hold_given = false;
    const auto fail = [error](const std::string& problem, const std::string& argument) {
        *error = {problem, argument};
        return false;
    };
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        static const char* const known[] = {"--vary", "--voice", "--note", "--samples",
                                            "--key",  "--hold",  "-o",     "--cues"};
        if (std::find(std::begin(known), std::end(known), option) == std::end(known)) {
            return fail("unknown option", option);
        }
        const int arguments = option == "--voice" ? SWEEP_VOICE_BYTES : option == "--cues" ? 0 : 1;
        if (i + arguments >= argc) {
            return fail(option + " needs " + (arguments == 1 ? "a value" : "eight register bytes") + " after", option);
        }
        const std::string value = arguments > 0 ? argv[i + 1] : "";
        uint64_t number = 0;
        if (option == "--vary") {
            const size_t equals = value.find('=');
            const int field = sweep_field_index(value.substr(0, equals));
            if (equals == std::string::npos || field < 0) {
                return fail("--vary: expected FIELD=VALUES with a field from --help, not", value);
            }
            for (const SweepAxis& axis : out->axes) {
                if (axis.field == field) {
                    return fail("--vary: the field is given twice:", value);
                }
            }
            SweepAxis axis;
            std::string problem;
            if (!sweep_parse_values(field, value.substr(equals + 1), &axis, &problem)) {
                return fail("--vary " + value.substr(0, equals) + ": " + problem, value);
            }
            out->axes.push_back(axis);
        } else if (option == "--voice") {
            for (int b = 0; b < SWEEP_VOICE_BYTES; ++b) {
                if (!parse_hex_byte(argv[i + 1 + b], &out->voice[b])) {
                    return fail("--voice: each byte as two hex digits (20 21 00 00 F0 F0 00 0F), not",
                                argv[i + 1 + b]);
                }
            }
        } else if (option == "--note") {
            SweepAxis axis;
            std::string problem;
            if (!parse_item(NOTE_FIELD, value, &axis, &problem) || axis.values.size() != 1) {
                return fail("--note: one note name (A4) or F-number@block (277@4), not", value);
            }
            out->note = note_of_value(axis.values[0]);
            out->note_text = value;
        } else if (option == "--samples") {
            if (!parse_number(value, SWEEP_MAX_SAMPLES_PER_STEP, &number) || number == 0) {
                return fail("--samples: a whole number from 1 to " + std::to_string(SWEEP_MAX_SAMPLES_PER_STEP) +
                                ", not",
                            value);
            }
            out->samples_per_step = uint32_t(number);
        } else if (option == "--key") {
            if (value != "held" && value != "each") {
                return fail("--key: held or each, not", value);
            }
            out->key = value == "held" ? SweepKey::Held : SweepKey::Each;
        } else if (option == "--hold") {
            if (!parse_number(value, SWEEP_MAX_SAMPLES_PER_STEP, &number)) {
                return fail("--hold: a whole number of samples, not", value);
            }
            out->hold = uint32_t(number);
            hold_given = true;
        } else if (option == "-o") {
            if (value.empty()) {
                return fail("-o: a file name, not", value);
            }
            out->file = value;
        } else {
            out->cues = true;
        }
        i += arguments;
    }
    if (!hold_given) {
        out->hold = out->samples_per_step / 2;
    } else if (out->key != SweepKey::Each) {
        return fail("--hold: only with --key each", std::to_string(out->hold));
    } else if (out->hold > out->samples_per_step) {
        return fail("--hold: at most the step's " + std::to_string(out->samples_per_step) + " samples, not",
                    std::to_string(out->hold));
    }
    return true;
}

uint64_t sweep_step_count(const SweepDescription& d) {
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
        indices.push_back(int(j % axis.values.size()));
        j /= axis.values.size();
    }
    return indices;
}

uint64_t sweep_step_at(const SweepDescription& d, const std::vector<int>& indices) {
    uint64_t j = 0;
    for (size_t a = d.axes.size(); a-- > 0;) {
        j = j * d.axes[a].values.size() + uint64_t(indices[a]);
    }
    return j;
}

void sweep_describe_program(const SweepDescription& d, uint64_t j, RegisterWrite out[SWEEP_WRITES_PER_STEP]) {
    FmPatch voice[2];
    patch_unpack(d.voice, voice);
    const ChipNote note = sweep_step_note(d, j);
    int volume = 0;
    int instrument = 0;
    const std::vector<int> indices = sweep_step_indices(d, j);
    for (size_t a = 0; a < d.axes.size(); ++a) {
        const int value = d.axes[a].values[size_t(indices[a])];
        const FieldRule& rule = field_rules()[d.axes[a].field];
        if (rule.op != NOT_A_VOICE_FIELD) {
            voice[rule.op].*rule.member = uint32_t(value);
        } else if (d.axes[a].field == VOL_FIELD) {
            volume = value;
        } else if (d.axes[a].field == INST_FIELD) {
            instrument = value;
        }
    }
    uint8_t bytes[SWEEP_VOICE_BYTES];
    patch_pack(voice, bytes);
    for (int i = 0; i < SWEEP_VOICE_BYTES; ++i) {
        out[i] = {static_cast<uint8_t>(i), bytes[i]};
    }
    out[8] = {0x10, note_fnum_low(note)};
    out[9] = {0x20, note_block_high(note, true)};
    out[10] = {0x30, static_cast<uint8_t>(instrument << 4 | volume)};
}

ChipNote sweep_step_note(const SweepDescription& d, uint64_t j) {
    const std::vector<int> indices = sweep_step_indices(d, j);
    for (size_t a = 0; a < d.axes.size(); ++a) {
        if (d.axes[a].field == NOTE_FIELD) {
            return note_of_value(d.axes[a].values[size_t(indices[a])]);
        }
    }
    return d.note;
}

std::string sweep_step_label(const SweepDescription& d, uint64_t j) {
    const std::vector<int> indices = sweep_step_indices(d, j);
    std::string label;
    for (size_t a = 0; a < d.axes.size(); ++a) {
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
        const uint64_t even = even_steps * even_texts + odd_steps * odd_texts;
        odd_steps = even_steps * odd_texts + odd_steps * even_texts;
        even_steps = even;
    }
    *bytes = total + steps * fixed;
    *odd = fixed % 2 == 0 ? odd_steps : even_steps;
}

std::string sweep_description_path(const std::string& wav_path) {
    const size_t dot = wav_path.rfind('.');
    const size_t slash = wav_path.rfind('/');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? wav_path.substr(0, dot) : wav_path) + ".json";
}
