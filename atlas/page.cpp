/*
 * Builds the atlas page by filling three markers in the built-in template. The first is a JSON
 * object holding the picture's geometry, the fields and every step's register data; the others are
 * the PNG and the Ogg audio, each as Base64 text. The JSON geometry comes from sweep_grid and
 * grid_panel_rect, the same functions the picture is drawn with, so the page's positions line up
 * with the picture's pixels.
 */
#include "page.h"

#include "audio.h"
#include "layout.h"
#include "output_format.h"
#include "step_lookup.h"

#include <algorithm>
#include <stdexcept>

namespace {

// How long a click plays a step.
constexpr int HOLD_SECONDS = 1;

void replace_marker(std::string& page, const std::string& marker, const std::string& content) {
    const size_t at = page.find(marker);
    // A marker found twice or not at all throws, so a template and this code that disagree fail at
    // once. Base64 text holds no braces, so the image and audio text cannot bring in a second
    // marker.
    if (at == std::string::npos || page.find(marker, at + 1) != std::string::npos) {
        throw std::logic_error("the page template must hold " + marker + " once");
    }
    page.replace(at, marker.size(), content);
}

std::string quoted_list(const std::vector<std::string>& texts) {
    std::string list;
    for (const std::string& text : texts) {
        list += (list.empty() ? "\"" : ",\"") + text + "\"";
    }
    return "[" + list + "]";
}

// Where the page finds things: the picture's size, the cells and the
// panels (by panel number), each field's name and values, and every step's
// registers.
std::string page_data(const SweepDescription& d) {
    const SweepGrid grid = sweep_grid(d);
    const uint64_t steps = sweep_step_count(d);
    // Only the data byte of each write is kept, step after step, so step j's bytes start at j x
    // SWEEP_WRITES_PER_STEP.
    std::vector<uint8_t> registers(size_t(steps) * SWEEP_WRITES_PER_STEP);
    for (uint64_t j = 0; j < steps; ++j) {
        RegisterWrite program[SWEEP_WRITES_PER_STEP];
        sweep_describe_program(d, j, program);
        for (int i = 0; i < SWEEP_WRITES_PER_STEP; ++i) {
            registers[size_t(j) * SWEEP_WRITES_PER_STEP + size_t(i)] = program[i].data;
        }
    }
    std::string panels;
    for (int p = 0; p < grid.counts[2] * grid.counts[3]; ++p) {
        const Rect panel = grid_panel_rect(grid, p);
        panels += (panels.empty() ? "" : ",") + std::string("{\"x\":") + std::to_string(panel.x) +
                  ",\"y\":" + std::to_string(panel.y) + "}";
    }
    std::string fields;
    // The list always has GRID_MAX_FIELDS entries. A field past the sweep's own gets an empty name
    // and one empty value, matching the single value sweep_grid counts for it.
    for (size_t a = 0; a < GRID_MAX_FIELDS; ++a) {
        const bool varied = a < d.axes.size();
        fields += std::string(a == 0 ? "" : ",") + "{\"name\":\"" + (varied ? step_field_name(d, a) : "") +
                  "\",\"values\":" + quoted_list(varied ? d.axes[a].texts : std::vector<std::string>{""}) + "}";
    }
    const auto number = [](const char* name, long value) {
        return "\"" + std::string(name) + "\":" + std::to_string(value);
    };
    return "{" + number("samplesPerStep", long(d.samples_per_step)) + "," +
           number("sweepRate", OUTPUT_SAMPLE_RATE) + "," + number("audioRate", AUDIO_RATE) + "," +
           number("holdSeconds", HOLD_SECONDS) + "," + number("writesPerStep", SWEEP_WRITES_PER_STEP) + "," + number("width", grid.width) + "," +
           number("height", grid.height) + ",\"cell\":{" + number("width", CELL_WIDTH) + "," +
           number("height", grid.cell_height) + "," + number("pitchX", CELL_PITCH_X) + "},\"fields\":[" +
           fields + "],\"panels\":[" + panels + "],\"registers\":\"" + base64(registers) + "\"}";
}

}  // namespace

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each three bytes, or the final one or two, become four characters.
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
            // Digit k of a group is written only while k <= count: one remaining byte gives two
            // digits and "==", two give three digits and "=".
            text += k <= count ? digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

std::string build_page(const SweepDescription& d, const std::vector<uint8_t>& png, const std::vector<uint8_t>& ogg) {
    std::string page = ATLAS_PAGE_TEMPLATE;
    replace_marker(page, "{{data}}", page_data(d));
    replace_marker(page, "{{image}}", base64(png));
    replace_marker(page, "{{audio}}", base64(ogg));
    return page;
}
