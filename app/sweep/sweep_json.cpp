#include "sweep_json.h"

#include "sweep_job.h"
#include "sweep_options.h"
#include "voice_formats.h"

#include <nlohmann/json.hpp>

#include <fstream>

using nlohmann::json;

namespace {

constexpr char PROGRAM_NAME[] = "YM2413 Vantor";

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The description from the parsed JSON, through the same option reader as
// the command line, so that it holds to the same rules.
std::string description_from(const json& document, SweepDescription* out) {
    std::vector<std::string> arguments;
    for (const json& axis : document.at("fields")) {
        std::string values;
        for (const json& value : axis.at("values")) {
            values += (values.empty() ? "" : ",") +
                      (value.is_string() ? value.get<std::string>() : std::to_string(value.get<int>()));
        }
        arguments.insert(arguments.end(), {"--vary", axis.at("field").get<std::string>() + "=" + values});
    }
    arguments.push_back("--voice");
    std::string voice = document.at("voice").get<std::string>();
    for (size_t at = 0; at <= voice.size(); at += 3) {
        arguments.push_back(voice.substr(at, 2));
    }
    const std::string key = document.at("key").get<std::string>();
    arguments.insert(arguments.end(),
                     {"--note", document.at("note").get<std::string>(), "--samples",
                      std::to_string(document.at("samples_per_step").get<uint32_t>()), "--key", key, "-o",
                      document.at("file").get<std::string>()});
    if (key == "each") {
        arguments.insert(arguments.end(), {"--hold", std::to_string(document.at("hold").get<uint32_t>())});
    }
    if (document.at("cues").get<bool>()) {
        arguments.push_back("--cues");
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    SweepOptionError error;
    if (!sweep_parse_options(int(argv.size()), argv.data(), out, &error)) {
        return error.problem + " '" + error.argument + "'";
    }
    return "";
}

}  // namespace

std::string sweep_description_json(const SweepDescription& d) {
    json fields = json::array();
    for (const SweepAxis& axis : d.axes) {
        json values = json::array();
        for (size_t i = 0; i < axis.values.size(); ++i) {
            if (sweep_field_is_note(axis.field)) {
                values.push_back(axis.texts[i]);
            } else {
                values.push_back(axis.values[i]);
            }
        }
        fields.push_back({{"field", sweep_fields()[size_t(axis.field)].name}, {"values", values}});
    }
    json document = {
        {"program", PROGRAM_NAME},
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
    return document.dump(2) + "\n";
}

std::string sweep_read_description(const std::string& path, SweepDescription* out) {
    const std::string json_path =
        path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0 ? path : sweep_description_path(path);
    std::ifstream in(json_path);
    if (!in) {
        return json_path + ": cannot be read (a sweep's description is written beside it when it is made)";
    }
    try {
        const json document = json::parse(in);
        if (document.at("program").get<std::string>() != PROGRAM_NAME) {
            return json_path + ": not the description of a YM2413 Vantor sweep";
        }
        const std::string problem = description_from(document, out);
        if (!problem.empty()) {
            return json_path + ": " + problem;
        }
    } catch (const json::exception& failure) {
        return json_path + ": not the description of a YM2413 Vantor sweep (" + failure.what() + ")";
    }
    out->file = directory_of(json_path) + out->file;
    return "";
}
