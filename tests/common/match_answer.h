// A candidate of `match`'s answer, rendered as the project renders a
// target keyed on at sample 0: keyed off at the answer's key-off (the
// target's own timing, which a target keyed on at its start shares), `length`
// samples in all.
#ifndef VANTOR_TESTS_MATCH_ANSWER_H
#define VANTOR_TESTS_MATCH_ANSWER_H

#include "note_render.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<int16_t> render_candidate(const nlohmann::ordered_json& answer, size_t index, uint32_t length) {
    const nlohmann::ordered_json& candidate = answer["candidates"][index];
    uint8_t voice[8];
    std::istringstream hex(candidate["voice"].get<std::string>());
    for (uint8_t& b : voice) {
        unsigned value = 0;
        hex >> std::hex >> value;
        b = uint8_t(value);
    }
    const ChipNote note{candidate["fnum"].get<uint16_t>(), candidate["block"].get<uint8_t>()};
    const uint32_t hold = answer["key_off_seconds"].is_null()
                              ? length
                              : uint32_t(std::lround(answer["key_off_seconds"].get<double>() * OUTPUT_SAMPLE_RATE));
    return render_note(voice, candidate["instrument"].get<uint8_t>(), candidate["volume"].get<uint8_t>(), note,
                       std::min(hold, length), length - std::min(hold, length));
}

#endif
