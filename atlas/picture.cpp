/*
 * Draws the atlas picture as one palette index per pixel and encodes it as a PNG. draw_atlas fills
 * the picture with the background, paints every step's cell through Canvas, then draws either
 * today's or a described sweep's labels and legend over the cells. Levels map to indices 0 to
 * SCALE_COLOURS - 1 of a colour scale interpolated between fixed stops. encode_png writes that
 * scale, then the background and the text colour, as the PNG's colormap, and each pixel's byte
 * picks its colour from it.
 */
#include "picture.h"

#include "glyphs.h"
#include "layout.h"
#include "notes.h"
#include "step_lookup.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A dark-to-bright scale of even perceived steps (after "inferno"), read
// between these stops.
constexpr Rgb SCALE_STOPS[] = {
    {0, 0, 4},      {31, 12, 72},   {85, 15, 109},  {136, 34, 106},  {186, 54, 85},
    {227, 89, 51},  {249, 140, 10}, {249, 201, 50}, {252, 255, 164},
};
constexpr Rgb BACKGROUND = {17, 17, 20};
constexpr Rgb TEXT = {205, 205, 210};

constexpr int TITLE_SCALE = 2;
constexpr int LEGEND_BAR_WIDTH = 320;
constexpr int LEGEND_BAR_HEIGHT = 10;
constexpr int LEGEND_TICK_DB = 20;

Rgb scale_colour(int index) {
    // The index's place along the stops, from 0 to the last stop. The lower stop is held one below
    // the last, so the top index gets t = 1 on the last pair and lands exactly on the last stop.
    const double position = double(index) / (SCALE_COLOURS - 1) * (std::size(SCALE_STOPS) - 1);
    const size_t low = std::min(size_t(position), std::size(SCALE_STOPS) - 2);
    const double t = position - double(low);
    const Rgb a = SCALE_STOPS[low];
    const Rgb b = SCALE_STOPS[low + 1];
    const auto mix = [t](uint8_t from, uint8_t to) {
        // The difference is taken in int, so a channel that falls between stops mixes correctly.
        return static_cast<uint8_t>(std::lround(from + (to - from) * t));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

class Canvas {
public:
    explicit Canvas(AtlasPicture& picture) : picture_(picture) {}

    // Clipped to the picture: a label may run past its edge.
    void fill(const Rect& r, uint8_t colour) {
        const int left = std::max(r.x, 0);
        const int right = std::min(r.x + r.width, picture_.width);
        // The left < right test ends the loop at once when the rectangle lies wholly left or right
        // of the picture; the y bounds skip rows above or below it.
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, picture_.height) && left < right; ++y) {
            std::fill_n(&picture_.pixels[size_t(y) * size_t(picture_.width) + size_t(left)], right - left, colour);
        }
    }

    // Text with its top left corner at (x, y); returns its width.
    int text(int x, int y, const std::string& text, int scale = 1) {
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = glyph_rows(text[i]);
            if (rows == nullptr) {
                // The exception ends the drawing; make_atlas catches it and returns its text.
                throw std::logic_error("no glyph for a label's character");
            }
            const int left = x + int(i) * GLYPH_ADVANCE * scale;
            for (int row = 0; row < GLYPH_HEIGHT; ++row) {
                for (int column = 0; column < GLYPH_WIDTH; ++column) {
                    // Bit 4 is the leftmost column, so the mask walks right from 0x10 to 0x01, and
                    // each lit bit becomes a scale x scale square.
                    if (rows[row] & (0x10 >> column)) {
                        fill({left + column * scale, y + row * scale, scale, scale}, TEXT_COLOUR);
                    }
                }
            }
        }
        // The width includes the blank column after every glyph, the last one too.
        return int(text.size()) * GLYPH_ADVANCE * scale;
    }

    int text_right(int right, int y, const std::string& s) {
        // Example with 2 characters: the text starts at right - 11, the second glyph at right - 5,
        // and its last lit column is right - 1.
        return text(right - int(s.size()) * GLYPH_ADVANCE + 1, y, s);
    }

    int text_centred(int centre, int y, const std::string& s) {
        // Centres the ink without the trailing blank column: 3 characters are 17 pixels wide and
        // start 8 left of the centre.
        return text(centre - (int(s.size()) * GLYPH_ADVANCE - 1) / 2, y, s);
    }

private:
    AtlasPicture& picture_;
};

// Every step's spectrum in its cell.
void draw_cells(Canvas& canvas, const StepSpectra& spectra, const SweepGrid& grid) {
    for (int j = 0; j < spectra.steps; ++j) {
        const Rect cell = grid_cell_rect(grid, uint64_t(j));
        for (int band = 0; band < SPECTRUM_BANDS; ++band) {
            // One pixel column per band, the lowest band at the cell's left edge.
            canvas.fill({cell.x + band, cell.y, 1, cell.height}, level_colour(spectra.level(j, band)));
        }
    }
}

// A user's text as a label: in the font's capitals, a blank for any
// character the font lacks.
std::string upper(std::string text) {
    for (char& c : text) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
        // The capital is the one checked, so a lower-case letter the font has as a capital is
        // kept. Described labels pass through here and so never reach the missing-glyph exception.
        if (glyph_rows(c) == nullptr) {
            c = ' ';
        }
    }
    return text;
}

// The colour scale with its ticks, at the left of the legend row.
void draw_scale(Canvas& canvas, int left, int top) {
    for (int x = 0; x < LEGEND_BAR_WIDTH; ++x) {
        // x runs from 0 to LEGEND_BAR_WIDTH - 1, so the bar's two ends show exactly the bottom and
        // the top of the scale.
        const float db = SCALE_BOTTOM_DB + (SCALE_TOP_DB - SCALE_BOTTOM_DB) * float(x) / (LEGEND_BAR_WIDTH - 1);
        canvas.fill({left + x, top, 1, LEGEND_BAR_HEIGHT}, level_colour(db));
    }
    for (int db = int(SCALE_BOTTOM_DB); db <= int(SCALE_TOP_DB); db += LEGEND_TICK_DB) {
        // Ticks are placed with integer arithmetic over the same span as the bar, so a tick at the
        // scale's top lands on the bar's last column.
        const int x = left + (LEGEND_BAR_WIDTH - 1) * (db - int(SCALE_BOTTOM_DB)) /
                                 int(SCALE_TOP_DB - SCALE_BOTTOM_DB);
        canvas.fill({x, top + LEGEND_BAR_HEIGHT, 1, 3}, TEXT_COLOUR);
        canvas.text_centred(x, top + LEGEND_BAR_HEIGHT + 5, std::to_string(db));
    }
    canvas.text(left + LEGEND_BAR_WIDTH + 12, top + 2, "DB BELOW FULL SCALE");
}

// Today's labels: the title beside its note, a heading over each half-wave
// column of panels, the feedback beside each row of them, the multiples
// over every panel and its first and last total level, and how a step's
// number is made.
void draw_today_labels(Canvas& canvas, const SweepGrid& grid, const SweepDescription& d) {
    const auto name = [&d](size_t a) { return step_field_name(d, a); };
    const auto first_last = [&d, &name](size_t a) {
        return name(a) + " " + d.axes[a].texts.front() + "-" + d.axes[a].texts.back();
    };
    const int title_width = canvas.text(grid.left, 6, "YM2413 VANTOR TIMBRE ATLAS", TITLE_SCALE);
    canvas.text(grid.left + title_width + 12, 13,
                std::to_string(sweep_step_count(d)) + " SETTINGS OF THE MODULATOR UNDER ONE HELD NOTE (F-NUMBER " +
                    std::to_string(d.note.fnum) + ", BLOCK " + std::to_string(d.note.block) + ", " +
                    std::to_string(std::lround(note_hz(d.note))) + " HZ)");
    const char* const headings[] = {"WS 0: FULL SINE MODULATOR", "WS 1: HALF-WAVE MODULATOR"};
    for (int ws = 0; ws < grid.counts[3]; ++ws) {
        // Each heading sits over the top panel of its column, panel ws x counts[2].
        canvas.text(grid_panel_rect(grid, ws * grid.counts[2]).x, PANELS_TOP - 30, headings[ws]);
    }
    for (int fb = 0; fb < grid.counts[2]; ++fb) {
        const Rect left = grid_panel_rect(grid, fb);
        const int middle = left.y + left.height / 2;
        // The third field's name, with its value at twice the size below it, sits in the left
        // margin beside the middle of the row of panels.
        canvas.text(4, middle - 12, name(2));
        canvas.text(6, middle - 2, d.axes[2].texts[size_t(fb)], TITLE_SCALE);
        for (int ws = 0; ws < grid.counts[3]; ++ws) {
            const Rect panel = grid_panel_rect(grid, fb + ws * grid.counts[2]);
            const int tick_right = panel.x - 4;
            canvas.text_right(tick_right, panel.y - 10, name(0));
            canvas.text_right(tick_right, panel.y, d.axes[1].texts.front());
            canvas.text_right(tick_right, middle - 3, name(1));
            // The row field's first value is level with the panel's top and its last with the
            // panel's bottom; its name sits beside the middle.
            canvas.text_right(tick_right, panel.y + panel.height - GLYPH_HEIGHT, d.axes[1].texts.back());
            for (int ml = 0; ml < grid.counts[0]; ++ml) {
                canvas.text_centred(panel.x + ml * CELL_PITCH_X + CELL_WIDTH / 2, panel.y - 10,
                                    d.axes[0].texts[size_t(ml)]);
            }
        }
    }
    const int top = grid.height - LEGEND_HEIGHT - 6;
    draw_scale(canvas, grid.left, top);
    std::string step;
    uint64_t stride = 1;
    for (size_t a = 0; a < d.axes.size(); ++a) {
        // Each field's multiplier is the product of the sizes of the fields before it. With 8 and
        // 64 values for the first two fields, the text reads "A + 8 B + 512 C" for fields named A,
        // B and C.
        step += (a == 0 ? "" : " + ") + (stride == 1 ? "" : std::to_string(stride) + " ") + name(a);
        stride *= d.axes[a].values.size();
    }
    const int notes = grid.left + LEGEND_BAR_WIDTH + 150;
    canvas.text(notes, top,
                "EACH CELL IS ONE STEP: ITS HARMONICS FROM 0.5 TO 24 TIMES THE NOTE, LOW TO HIGH "
                "FROM LEFT TO RIGHT, ONE PIXEL PER HALF HARMONIC.");
    canvas.text(notes, top + 12,
                "IN A PANEL: " + first_last(0) + " FROM LEFT TO RIGHT, " + first_last(1) +
                    " FROM TOP TO BOTTOM. STEP = " + step + ".");
}

// A described sweep's labels: its file and size, over each panel the
// values of the panel fields and the column field's name and values, the
// row field's name and first and last values beside it.
void draw_described_labels(Canvas& canvas, const SweepGrid& grid, const SweepDescription& d, int steps) {
    const auto name = [&d](size_t a) { return a < d.axes.size() ? upper(step_field_name(d, a)) : std::string(); };
    const auto value = [&d](size_t a, int i) { return a < d.axes.size() ? upper(d.axes[a].texts[size_t(i)]) : ""; };
    canvas.text(grid.left, 6, "YM2413 VANTOR SWEEP ATLAS", TITLE_SCALE);
    canvas.text(grid.left, 26, upper(d.file) + ": " + std::to_string(steps) + " STEPS OF " +
                                   std::to_string(d.samples_per_step) + " SAMPLES");
    for (int panel = 0; panel < grid.counts[2] * grid.counts[3]; ++panel) {
        const Rect r = grid_panel_rect(grid, panel);
        std::string heading;
        for (size_t a = 2; a < d.axes.size(); ++a) {
            // The third field's value index is panel % counts[2] and the fourth's is panel /
            // counts[2], the same split grid_panel_rect uses. The heading ends with the column
            // field's name.
            heading += name(a) + " " + value(a, a == 2 ? panel % grid.counts[2] : panel / grid.counts[2]) + "  ";
        }
        canvas.text(r.x, r.y - 22, heading + name(0));
        for (int column = 0; column < grid.counts[0]; ++column) {
            const std::string text = value(0, column);
            // A column value is drawn only when it fits within its cell: at 6 pixels a character,
            // up to 8 characters in 48 pixels.
            if (int(text.size()) * GLYPH_ADVANCE <= CELL_WIDTH) {
                canvas.text_centred(r.x + column * CELL_PITCH_X + CELL_WIDTH / 2, r.y - 10, text);
            }
        }
        canvas.text_right(r.x - 4, r.y - 10, name(1));
        canvas.text_right(r.x - 4, r.y, value(1, 0));
        // With one row the first and last values are the same, so the last is not drawn a second
        // time.
        if (grid.counts[1] > 1) {
            canvas.text_right(r.x - 4, r.y + r.height - GLYPH_HEIGHT, value(1, grid.counts[1] - 1));
        }
    }
    const int top = grid.height - LEGEND_HEIGHT + 8;
    draw_scale(canvas, grid.left, top);
    canvas.text(grid.left, top + 24,
                "EACH CELL: HARMONICS 0.5 TO 24 OF THE NOTE OF ITS STEP, LOW TO HIGH, ONE PIXEL PER HALF HARMONIC.");
}

}  // namespace

uint8_t level_colour(float db) {
    const float t = (db - SCALE_BOTTOM_DB) / (SCALE_TOP_DB - SCALE_BOTTOM_DB);
    // Levels outside the scale are clamped to its ends, then rounded to the nearest index.
    return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0f, 1.0f) * (SCALE_COLOURS - 1)));
}

AtlasPicture draw_atlas(const StepSpectra& spectra, const SweepDescription& d) {
    const SweepGrid grid = sweep_grid(d);
    AtlasPicture picture{grid.width, grid.height,
                         std::vector<uint8_t>(size_t(grid.width) * size_t(grid.height), BACKGROUND_COLOUR)};
    Canvas canvas(picture);
    draw_cells(canvas, spectra, grid);
    if (d.described) {
        draw_described_labels(canvas, grid, d, spectra.steps);
    } else {
        draw_today_labels(canvas, grid, d);
    }
    return picture;
}

std::vector<uint8_t> encode_png(const AtlasPicture& picture) {
    std::vector<uint8_t> palette;
    for (int i = 0; i < SCALE_COLOURS; ++i) {
        const Rgb c = scale_colour(i);
        palette.insert(palette.end(), {c.r, c.g, c.b});
    }
    // Background and text follow the scale in the palette, at indices SCALE_COLOURS and
    // SCALE_COLOURS + 1.
    palette.insert(palette.end(), {BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, TEXT.r, TEXT.g, TEXT.b});

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    // Each pixel byte is an index into the RGB colormap passed as the last argument, and a row
    // stride of 0 gives rows of exactly `width` bytes.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports in `size` how many bytes the PNG needs. The
    // second writes into a buffer of that size, and the vector is then trimmed to what was
    // written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0,
                                   palette.data())) {
        throw std::runtime_error(image.message);
    }
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.pixels.data(), 0,
                                   palette.data())) {
        throw std::runtime_error(image.message);
    }
    png.resize(size);
    return png;
}
