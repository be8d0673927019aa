#include "page.h"

#include "audio.h"
#include "layout.h"
#include "step_lookup.h"
#include "sweep_job.h"

#include <algorithm>
#include <stdexcept>

namespace {

// How long a click plays a step.
constexpr int HOLD_SECONDS = 1;

void replace_marker(std::string& page, const std::string& marker, const std::string& content) {
    const size_t at = page.find(marker);
    if (at == std::string::npos || page.find(marker, at + 1) != std::string::npos) {
        throw std::logic_error("the page template must hold " + marker + " once");
    }
    page.replace(at, marker.size(), content);
}

std::string page_data() {
    std::vector<uint8_t> registers(size_t(SWEEP_STEPS) * USER_VOICE_BYTES);
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        step_user_voice(j, &registers[size_t(j) * USER_VOICE_BYTES]);
    }
    std::string panels;
    for (int fb = 0; fb < FB_VALUES; ++fb) {
        for (int ws = 0; ws < WS_VALUES; ++ws) {
            const Rect panel = panel_rect(fb, ws);
            panels += (panels.empty() ? "" : ",") + std::string("{\"x\":") + std::to_string(panel.x) +
                      ",\"y\":" + std::to_string(panel.y) + ",\"fb\":" + std::to_string(fb) +
                      ",\"ws\":" + std::to_string(ws) + "}";
        }
    }
    const auto number = [](const char* name, long value) {
        return "\"" + std::string(name) + "\":" + std::to_string(value);
    };
    return "{" + number("samplesPerStep", SWEEP_SAMPLES_PER_STEP) + "," +
           number("sweepRate", SWEEP_OUTPUT_RATE) + "," + number("audioRate", AUDIO_RATE) + "," +
           number("holdSeconds", HOLD_SECONDS) + "," + number("width", ATLAS_WIDTH) + "," +
           number("height", ATLAS_HEIGHT) + ",\"cell\":{" + number("width", CELL_WIDTH) + "," +
           number("height", CELL_HEIGHT) + "," + number("pitchX", CELL_PITCH_X) + "," +
           number("columns", ML_VALUES) + "," + number("rows", TL_VALUES) + "},\"stride\":{" +
           number("ml", step_of({1, 0, 0, 0})) + "," + number("tl", step_of({0, 1, 0, 0})) + "," +
           number("fb", step_of({0, 0, 1, 0})) + "," + number("ws", step_of({0, 0, 0, 1})) +
           "},\"panels\":[" + panels + "],\"registers\":\"" + base64(registers) + "\"}";
}

}  // namespace

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (count > 1) {
            group |= uint32_t(bytes[i + 1]) << 8;
        }
        if (count > 2) {
            group |= bytes[i + 2];
        }
        for (size_t k = 0; k < 4; ++k) {
            text += k <= count ? digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

std::string build_page(const std::vector<uint8_t>& png, const std::vector<uint8_t>& ogg) {
    std::string page = ATLAS_PAGE_TEMPLATE;
    replace_marker(page, "{{data}}", page_data());
    replace_marker(page, "{{image}}", base64(png));
    replace_marker(page, "{{audio}}", base64(ogg));
    return page;
}
