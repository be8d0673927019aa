/*
 * Reads and writes the JSON description saved beside a sweep. sweep_description_json turns a
 * SweepDescription into indented JSON, and sweep_read_description loads a file under a size cap
 * and passes its text to sweep_parse_description. Parsing first checks the "program" key, then
 * description_from rebuilds the command-line arguments and runs them through sweep_parse_options,
 * so a description obeys the same rules as the command line. Problems inside are thrown as
 * BadValue or json::exception, caught at one place and returned as text prefixed by the path; an
 * empty string means success.
 */
#include "sweep_json.h"

#include "output_format.h"
#include "parse.h"
#include "platform.h"
#include "sweep_job.h"
#include "sweep_options.h"
#include "voice_formats.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>

using nlohmann::json;

namespace {

// The trailing slash is kept, so "dir/s.json" gives "dir/"; with no slash the result is empty and
// the file name is used unchanged when joined.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "dir/s.wav" gives "s.wav"; a path with no slash comes back whole.
std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Longer descriptions are refused unread: the largest real one, four
// fields of 4,096 notes, is a fraction of this.
constexpr uint64_t MAX_DESCRIPTION_BYTES = 1 << 20;
// The JSON parser's own message is quoted up to this many bytes.
constexpr size_t PARSER_MESSAGE_BYTES = 160;

// A value of the wrong type or range: what it should have been.
struct BadValue {
    // The complete message, naming the key, shown after the path.
    std::string problem;
};

// Throws for a non-object as well as a missing key, so every reader below can rely on the value
// existing.
const json& member(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        throw BadValue{std::string("'") + key + "' is missing"};
    }
    return object.at(key);
}

// The offending value is shown as its JSON text, shortened by parse_excerpt.
[[noreturn]] void bad(const char* key, const char* expected, const json& value) {
    throw BadValue{std::string("'") + key + "' must be " + expected + ", not " + parse_excerpt(value.dump())};
}

std::string text_of(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_string()) {
        bad(key, "a string", value);
    }
    return value.get<std::string>();
}

// A whole number from 0 to max: no fraction, no sign, no wrapping.
uint64_t number_of(const json& object, const char* key, uint64_t max) {
    const json& value = member(object, key);
    // Negative numbers and any floating value, 3.0 included, are not unsigned in nlohmann's types
    // and are refused along with strings.
    if (!value.is_number_unsigned() || value.get<uint64_t>() > max) {
        bad(key, ("a whole number from 0 to " + std::to_string(max)).c_str(), value);
    }
    return value.get<uint64_t>();
}

// The description from the parsed JSON, through the same option reader as
// the command line, so that it holds to the same rules; then the keys the
// option reader does not see, checked against what it made.
std::string description_from(const json& document, SweepDescription* out) {
    // Tokens laid out exactly as a command line would give them to the option reader.
    std::vector<std::string> arguments;
    const json& fields = member(document, "fields");
    if (!fields.is_array()) {
        bad("fields", "an array", fields);
    }
    for (const json& axis : fields) {
        const json& list = member(axis, "values");
        if (!list.is_array()) {
            bad("values", "an array", list);
        }
        std::string values;
        for (const json& value : list) {
            // Note names stay strings, numbers up to 0xFFFF are written in decimal and commas join
            // them, so ["C4", 7] becomes "C4,7".
            if (!value.is_string() && !(value.is_number_unsigned() && value.get<uint64_t>() <= 0xFFFF)) {
                bad("values", "whole numbers or note names", value);
            }
            values += (values.empty() ? "" : ",") +
                      (value.is_string() ? value.get<std::string>() : std::to_string(value.get<uint64_t>()));
        }
        // Each axis becomes the pair "--vary" and "field=values".
        arguments.insert(arguments.end(), {"--vary", text_of(axis, "field") + "=" + values});
    }
    arguments.push_back("--voice");
    const std::string voice = text_of(document, "voice");
    // Two characters are taken every third position, one token per voice byte; a short text yields
    // empty tokens, and the length check below then refuses it.
    for (size_t at = 0; at < VOICE_BYTES * 3; at += 3) {
        arguments.push_back(at < voice.size() ? voice.substr(at, 2) : "");
    }
    // The length is checked after splitting, and the separator characters between the pairs are
    // never inspected here.
    if (voice.size() != VOICE_BYTES * 3 - 1) {
        bad("voice", "eight hex bytes", member(document, "voice"));
    }
    const std::string key = text_of(document, "key");
    const std::string file = text_of(document, "file");
    // The sweep beside its description, and nowhere else.
    if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
        file.find('\0') != std::string::npos) {
        bad("file", "a plain file name in the description's folder", member(document, "file"));
    }
    arguments.insert(arguments.end(),
                     {"--note", text_of(document, "note"), "--samples",
                      std::to_string(number_of(document, "samples_per_step", SWEEP_MAX_SAMPLES_PER_STEP)), "--key",
                      key, "-o", file});
    // A held sweep has no "hold" key, matching what sweep_description_json writes.
    if (key == "each") {
        arguments.insert(arguments.end(),
                         {"--hold", std::to_string(number_of(document, "hold", SWEEP_MAX_SAMPLES_PER_STEP))});
    }
    const json& cues = member(document, "cues");
    if (!cues.is_boolean()) {
        bad("cues", "true or false", cues);
    }
    if (cues.get<bool>()) {
        arguments.push_back("--cues");
    }
    // These pointers point into the strings in arguments, so arguments must not change until the
    // parse is done.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    SweepOptionError error;
    // The option reader's own error is returned as text rather than thrown.
    if (!sweep_parse_options(int(argv.size()), argv.data(), out, &error)) {
        return error.problem + " '" + parse_excerpt(error.argument) + "'";
    }
    // Rate and steps are checked after parsing because the expected step count comes from the axes
    // the option reader built.
    if (number_of(document, "rate", UINT32_MAX) != OUTPUT_SAMPLE_RATE) {
        bad("rate", std::to_string(OUTPUT_SAMPLE_RATE).c_str(), member(document, "rate"));
    }
    if (number_of(document, "steps", UINT64_MAX) != sweep_step_count(*out)) {
        bad("steps", ("the count of its fields' values, " + std::to_string(sweep_step_count(*out))).c_str(),
            member(document, "steps"));
    }
    // Only the type of "version" is checked; its value is not used.
    text_of(document, "version");
    return "";
}

}  // namespace

std::string sweep_description_json(const SweepDescription& d) {
    json fields = json::array();
    for (const SweepAxis& axis : d.axes) {
        json values = json::array();
        for (size_t i = 0; i < axis.values.size(); ++i) {
            // Note fields keep their original texts, and other fields store their numbers.
            if (sweep_field_is_note(axis.field)) {
                values.push_back(axis.texts[i]);
            } else {
                values.push_back(axis.values[i]);
            }
        }
        fields.push_back({{"field", sweep_fields()[size_t(axis.field)].name}, {"values", values}});
    }
    json document = {
        {"program", OUTPUT_CREATOR},
        {"version", VANTOR_VERSION},
        {"file", base_name(d.file)},
        {"fields", fields},
        {"voice", voice_hex(d.voice)},
        {"note", d.note_text},
        {"samples_per_step", d.samples_per_step},
        {"key", d.key == SweepKey::Held ? "held" : "each"},
        {"rate", OUTPUT_SAMPLE_RATE},
        {"steps", sweep_step_count(d)},
        {"cues", d.cues},
    };
    if (d.key == SweepKey::Each) {
        document["hold"] = d.hold;
    }
    // Two-space indentation plus a final newline.
    return document.dump(2) + "\n";
}

std::string sweep_read_description(const std::string& path, SweepDescription* out) {
    // A path already ending in ".json" is read as given; any other path is taken as the sweep file
    // and mapped to its description.
    const std::string json_path =
        path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0 ? path : sweep_description_path(path);
    InputFile in;
    if (!in.open(json_path)) {
        return json_path + ": cannot be read (" + in.reason() +
               "; a sweep's description is written beside it when it is made)";
    }
    // The size is checked before allocating, so an oversized file is never read into memory.
    if (in.size() > MAX_DESCRIPTION_BYTES) {
        return json_path + ": " + std::to_string(in.size()) + " bytes, more than the " +
               std::to_string(MAX_DESCRIPTION_BYTES) + " a sweep's description may have";
    }
    std::string text(size_t(in.size()), '\0');
    if (!in.read(&text[0], text.size())) {
        return json_path + ": cannot be read (" + in.reason() + ")";
    }
    return sweep_parse_description(text, json_path, out);
}

std::string sweep_parse_description(const std::string& text, const std::string& json_path, SweepDescription* out) {
    const std::string not_ours = json_path + ": not the description of a YM2413 Vantor sweep";
    try {
        const json document = json::parse(text);
        // Valid JSON from another program gets the plain not_ours message, with no per-key detail.
        if (!document.is_object() || !document.contains("program") || document.at("program") != OUTPUT_CREATOR) {
            return not_ours;
        }
        const std::string problem = description_from(document, out);
        if (!problem.empty()) {
            return json_path + ": " + problem;
        }
    } catch (const BadValue& failure) {
        return json_path + ": " + failure.problem;
    } catch (const json::exception& failure) {
        // Catches syntax errors from parse and any type errors from the library's own conversions;
        // the library's message is cut to PARSER_MESSAGE_BYTES.
        return not_ours + " (" + parse_excerpt(failure.what(), PARSER_MESSAGE_BYTES) + ")";
    }
    // Only on success is the bare file name joined to the description's folder, so the sweep is
    // written beside its description.
    out->file = directory_of(json_path) + out->file;
    return "";
}
