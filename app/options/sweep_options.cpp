/*
 * Turns the sweep's command-line words into a SweepDescription. sweep_parse_options walks argv one
 * option at a time, and each --vary FIELD=VALUES or --note passes through sweep_parse_values or
 * note_item to parse_item, which expands one list item into values and their texts on a SweepAxis.
 * Numbers and notes are read only through the parse.h readers. Checks that tie options together,
 * such as --hold against --key and --samples, run only after the whole list is read.
 */
#include "sweep_options.h"

#include "parse.h"
#include "voice_formats.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// A decimal number from 0 to `max`.
bool parse_number(const std::string& text, uint64_t max, uint64_t* out) {
    // parse_decimal is given a low of 0, so a '-' is refused and the value fits uint64_t
    // unchanged.
    int64_t value = 0;
    if (!parse_decimal(text, 0, int64_t(max), &value)) {
        return false;
    }
    *out = uint64_t(value);
    return true;
}

// Always yields at least one part: "" gives {""}, "a,,b" gives {"a", "", "b"}, and a trailing
// separator gives an empty last part; the last substr runs to the end because at - from is huge
// when at is npos.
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
    const bool note = sweep_field_is_note(field);
    const size_t slash = item.find('/');
    // Without a '/', slash is npos, so range is the whole item and stride stays 1; a given step
    // must read 1 to 65535.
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
        // A single note, name or F-number@block, is taken whole only when no step is given, and
        // its text is kept as typed.
        if (slash == std::string::npos && note_parse(range, &single)) {
            out->values.push_back(sweep_note_value(single));
            out->texts.push_back(range);
            return true;
        }
        // A name may hold a '-' itself ("C-1"): the range splits where both
        // sides are names.
        for (size_t at = range.find('-', 1); at != std::string::npos && !is_range;
             at = range.find('-', at + 1)) {
            // The search starts at 1 so a leading '-' is never a split point. For "C-1-C2" the '-'
            // at 1 leaves "C", which is no name, so the next one at 3 gives "C-1" and "C2": first
            // 0, last 36.
            is_range = note_parse_name(range.substr(0, at), &first) &&
                       note_parse_name(range.substr(at + 1), &last);
        }
        // When the whole text still reads as a name, note_parse refused it for its range, so the
        // message speaks of the chip's range.
        if (!is_range) {
            int midi = 0;
            *problem = note_parse_name(range, &midi) ? "note out of the chip's range (up to F#8):"
                                                     : "not a note name (A4, C#3), F-number@block (277@4) or a range of names (C2-C7):";
            return false;
        }
    } else {
        // An item with no '-' gives one end, read as both low and high, so "5" is the single value
        // 5; "-5" splits into "" and "5" and fails on the empty end, and "1-2-3" fails on the
        // count.
        const std::vector<std::string> ends = split(range, '-');
        uint64_t low = 0;
        uint64_t high = 0;
        const uint64_t max = uint64_t(sweep_fields()[size_t(field)].max);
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
    // Only a single number reaches this without a range, so "5/2" is refused here.
    if (!is_range && slash != std::string::npos) {
        *problem = "a step needs a range:";
        return false;
    }
    // Equal ends give one value; a reversed range such as "15-0" or "C7-C2" is refused rather than
    // left empty.
    if (last < first) {
        *problem = "a range must run upwards:";
        return false;
    }
    // Steps from first by stride while not above last, so "0-63/4" yields 0, 4, ..., 60, sixteen
    // values, and never 63. Note ranges step in semitones: "C2-C7/12" gives MIDI 36 to 96, six
    // notes.
    for (int value = first; value <= last; value += int(stride)) {
        if (!note) {
            out->values.push_back(value);
            out->texts.push_back(std::to_string(value));
            continue;
        }
        ChipNote chip_note{};
        // The first value beyond the chip's range fails the whole item, though the values before
        // it are already appended to out.
        if (!note_from_midi(value, &chip_note)) {
            *problem = "note out of the chip's range (up to F#8):";
            return false;
        }
        out->values.push_back(sweep_note_value(chip_note));
        out->texts.push_back(note_name(value));
    }
    return true;
}

// One note: a name or an F-number and block.
bool note_item(const std::string& text, SweepAxis* out, std::string* problem) {
    // The first field that sweep_field_is_note accepts, so --note reads its text just as a note
    // field of --vary does.
    int note_field = 0;
    while (!sweep_field_is_note(note_field)) {
        ++note_field;
    }
    return parse_item(note_field, text, out, problem);
}

}  // namespace

bool sweep_parse_values(int field, const std::string& text, SweepAxis* out, std::string* problem) {
    out->field = field;
    out->values.clear();
    out->texts.clear();
    for (const std::string& item : split(text, ',')) {
        // split keeps empty parts, so an empty text, a doubled comma or a trailing comma all end
        // up here.
        if (item.empty()) {
            *problem = "an empty value in the list";
            return false;
        }
        if (!parse_item(field, item, out, problem)) {
            *problem += " '" + parse_excerpt(item) + "' in";
            return false;
        }
    }
    // Duplicates are found pairwise by value over the expanded list, so overlapping items clash
    // too: "0-8/4,4" gives 0, 4, 8, 4 and is refused as "the value 4 comes twice (as 4)".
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
    // Of the defaults, only the axes, which --vary adds, and the file name are replaced, so a
    // described sweep goes to its own file unless -o names another.
    out->axes.clear();
    out->file = SWEEP_DESCRIBED_FILE_NAME;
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
        // The words the option takes after it: VOICE_BYTES for --voice, none for --cues, one for
        // the rest. A missing word is reported before any is read, and --cues always passes this
        // check.
        const int arguments = option == "--voice" ? VOICE_BYTES : option == "--cues" ? 0 : 1;
        if (i + arguments >= argc) {
            return fail(option + " needs " + (arguments == 1 ? "a value" : "eight register bytes") + " after", option);
        }
        const std::string value = arguments > 0 ? argv[i + 1] : "";
        uint64_t number = 0;
        if (option == "--vary") {
            const size_t equals = value.find('=');
            // substr(0, npos) passes the whole value when there is no '=', and that case is
            // refused together with an unknown field name.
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
            for (int b = 0; b < VOICE_BYTES; ++b) {
                // Bytes go into out->voice as they are read, so a later bad byte leaves earlier
                // ones written, but the call still fails.
                if (!voice_parse_byte(argv[i + 1 + b], &out->voice[b])) {
                    return fail("--voice: each byte as two hex digits, 0x allowed (20 21 00 00 F0 F0 00 0F), not",
                                argv[i + 1 + b]);
                }
            }
        } else if (option == "--note") {
            SweepAxis axis;
            std::string problem;
            // A note range expands to several values, so "C2-C7" is refused here by the size
            // check.
            if (!note_item(value, &axis, &problem) || axis.values.size() != 1) {
                return fail("--note: one note name (A4) or F-number@block (277@4), not", value);
            }
            out->note = sweep_note_of_value(axis.values[0]);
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
            // Zero is accepted here, unlike for --samples; the bound against the step's length
            // waits for the end of the loop, since --samples may come after --hold.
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
    // Without --hold, hold is half the step by integer division: 1001 samples give 500.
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
