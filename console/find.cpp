// ym2413-vantor find ML TL FB WS: the step with these settings.
#include "commands.h"
#include "step_lookup.h"
#include "texts.h"

#include <cstdio>
#include <iterator>

int run_find_command(int argc, char** argv) {
    struct Field {
        const char* name;
        int values;
        int StepSettings::*setting;
    };
    static constexpr Field fields[] = {
        {"ML", ML_VALUES, &StepSettings::multiple},
        {"TL", TL_VALUES, &StepSettings::total_level},
        {"FB", FB_VALUES, &StepSettings::feedback},
        {"WS", WS_VALUES, &StepSettings::half_wave},
    };
    if (argc != 1 + int(std::size(fields))) {
        return console_bad_usage(TEXT_CONSOLE_EXPECTED, "find ML TL FB WS");
    }
    StepSettings settings{};
    for (size_t i = 0; i < std::size(fields); ++i) {
        const Field& field = fields[i];
        if (!parse_whole_number(argv[i + 1], field.values - 1, &(settings.*field.setting))) {
            return console_bad_number(field.name, field.values - 1, argv[i + 1]);
        }
    }
    std::fputs(describe_step(step_of(settings)).c_str(), stdout);
    return 0;
}
