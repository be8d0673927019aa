// libFuzzer target: the sweep description reader on arbitrary text. It must
// answer every input with a description or a short message, never crash or
// hang; a description it takes names a file beside it, counts its steps as
// the description says, and reads back the same when written again.
#include "sweep_description.h"
#include "sweep_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SweepDescription d;
    const std::string problem = sweep_parse_description(text, "in/d.json", &d);
    if (!problem.empty()) {
        // A message quotes at most an excerpt of what it read.
        if (problem.size() > 400) {
            std::abort();
        }
        return 0;
    }
    if (d.file.rfind("in/", 0) != 0 || d.file.find('/', 3) != std::string::npos) {
        std::abort();
    }
    const std::string written = sweep_description_json(d);
    SweepDescription again;
    if (!sweep_parse_description(written, "in/d.json", &again).empty() || sweep_description_json(again) != written ||
        sweep_step_count(again) != sweep_step_count(d)) {
        std::abort();
    }
    return 0;
}
