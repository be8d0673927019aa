// ym2413-vantor find ML TL FB WS, or find FIELD=V ... [--sweep FILE]: the
// step with these settings.
#include "commands.h"
#include "parse.h"
#include "step_lookup.h"
#include "sweep_options.h"
#include "texts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Today's sweep by one number per field, in step order. Its fields hold
// every value from 0, so a value is also its index.
int find_by_position(const std::vector<char*>& settings_text, const SweepDescription& sweep) {
    // The usage line names every field of the sweep in axis order. It is shown when the count of
    // numbers does not match the count of axes.
    std::string usage = "find";
    for (size_t a = 0; a < sweep.axes.size(); ++a) {
        usage += " " + step_field_name(sweep, a);
    }
    if (settings_text.size() != sweep.axes.size()) {
        return console_bad_usage(TEXT_CONSOLE_EXPECTED, usage.c_str());
    }
    std::vector<int> indices(sweep.axes.size());
    for (size_t a = 0; a < sweep.axes.size(); ++a) {
        // An axis's largest value is its last one. Since these fields hold every value from 0, a
        // typed 3 is also index 3.
        const int max = sweep.axes[a].values.back();
        int64_t value = 0;
        if (!parse_decimal(settings_text[a], 0, max, &value)) {
            return console_bad_number(step_field_name(sweep, a).c_str(), max, settings_text[a]);
        }
        indices[a] = int(value);
    }
    std::fputs(describe_step(sweep, sweep_step_at(sweep, indices)).c_str(), stdout);
    return 0;
}

// Any sweep by FIELD=V for each of its varied fields.
int find_by_name(const std::vector<char*>& settings_text, const SweepDescription& sweep) {
    // -1 marks a field not given yet. It catches a field given twice and, after the loop, a field
    // left out.
    std::vector<int> indices(sweep.axes.size(), -1);
    for (const char* text : settings_text) {
        const std::string setting = text;
        const size_t equals = setting.find('=');
        // Without '=', substr takes the whole text as the field name. The npos test below still
        // refuses it.
        const int field = sweep_field_index(setting.substr(0, equals));
        size_t a = 0;
        // Looks for the axis that varies this field. a ends equal to the axis count when the sweep
        // keeps the field fixed or the name is unknown.
        while (a < sweep.axes.size() && sweep.axes[a].field != field) {
            ++a;
        }
        if (equals == std::string::npos || a == sweep.axes.size()) {
            return console_bad_usage("find: expected FIELD=V with a field the sweep varies, not", text);
        }
        if (indices[a] >= 0) {
            return console_bad_usage("find: the field is given twice:", text);
        }
        SweepAxis value;
        std::string problem;
        // The text is parsed by the same rule as the sweep's own values and must yield exactly one
        // value. That value is then looked up among the axis's values, so a value outside the
        // sweep leaves the index at -1.
        if (sweep_parse_values(field, setting.substr(equals + 1), &value, &problem) && value.values.size() == 1) {
            for (size_t i = 0; i < sweep.axes[a].values.size(); ++i) {
                if (sweep.axes[a].values[i] == value.values[0]) {
                    indices[a] = int(i);
                }
            }
        }
        if (indices[a] < 0) {
            return console_bad_usage("find: not one of the sweep's values:", text);
        }
    }
    // A step is defined only by one index per axis, so every varied field must have been given.
    for (size_t a = 0; a < sweep.axes.size(); ++a) {
        if (indices[a] < 0) {
            return console_bad_usage("find: a value is needed for", sweep_fields()[size_t(sweep.axes[a].field)].name);
        }
    }
    const uint64_t j = sweep_step_at(sweep, indices);
    std::fputs(describe_step(sweep, j).c_str(), stdout);
    return 0;
}

}  // namespace

int run_find_command(int argc, char** argv) {
    std::vector<char*> settings_text;
    const char* sweep_path = nullptr;
    bool named = false;
    // Only the first "--sweep FILE" is taken as the path. A second one, or a "--sweep" with
    // nothing after it, is kept as a setting and is refused later.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sweep") == 0 && i + 1 < argc && sweep_path == nullptr) {
            sweep_path = argv[++i];
            continue;
        }
        // Any argument containing '=' switches to lookup by name, even without --sweep.
        named = named || std::strchr(argv[i], '=') != nullptr;
        settings_text.push_back(argv[i]);
    }
    SweepDescription sweep = sweep_default_description();
    // Bare numbers are read only against the default sweep, whose values equal their indices.
    if (sweep_path == nullptr && !named) {
        return find_by_position(settings_text, sweep);
    }
    if (sweep_path != nullptr) {
        const int status = console_read_sweep(sweep_path, &sweep);
        if (status != 0) {
            return status;
        }
        // The file a description names must exist and match it before a step of it is described.
        const int file_status = console_check_sweep_file(sweep);
        if (file_status != 0) {
            return file_status;
        }
    }
    return find_by_name(settings_text, sweep);
}
