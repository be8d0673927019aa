// A candidate of `match`'s answer (one entry of its "candidates"), rendered
// as the project renders a target.
#ifndef VANTOR_TESTS_MATCH_ANSWER_H
#define VANTOR_TESTS_MATCH_ANSWER_H

#include "note_render.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

inline std::vector<int16_t> render_candidate(const nlohmann::json& candidate, uint32_t hold, uint32_t release) {
    uint8_t voice[8];
    std::istringstream hex(candidate["voice"].get<std::string>());
    for (uint8_t& b : voice) {
        unsigned value = 0;
        hex >> std::hex >> value;
        b = uint8_t(value);
    }
    const ChipNote note{candidate["fnum"].get<uint16_t>(), candidate["block"].get<uint8_t>()};
    return render_note(voice, candidate["instrument"].get<uint8_t>(), candidate["volume"].get<uint8_t>(), note,
                       hold, release);
}

#endif
