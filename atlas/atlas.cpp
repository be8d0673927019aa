/*
 * Builds a sweep's atlas in a fixed order. It checks the field count, reads the samples, measures
 * each step's spectrum, and draws and encodes the picture. It then encodes the audio, wraps
 * picture, audio and step data into one page, and writes page and picture together. Progress runs
 * to 0.05 for the spectra and to 0.90 for the audio, and reaches 1 only once both files are
 * written. Every failure comes back as text, including any exception thrown by the stages.
 */
#include "atlas.h"

#include "audio.h"
#include "page.h"
#include "picture.h"
#include "platform.h"
#include "harmonics.h"
#include "layout.h"
#include "sweep_file.h"
#include "sweep_image.h"
#include "texts.h"

#include <exception>
#include <vector>

namespace {

constexpr char TODAY_ATLAS_NAME[] = "ym2413_atlas";

// The share of the whole work each stage takes, in order; encoding the
// audio takes most of it.
constexpr double SPECTRA_SHARE = 0.05;
constexpr double AUDIO_SHARE = 0.85;

// Reports a stage's own fraction as part of the whole.
std::function<void(double)> stage(const std::function<void(double)>& progress, double from,
                                  double share) {
    // The returned function holds a reference to `progress`, so it must not outlive it; here it is
    // used only inside make_atlas. Example: from 0.05 with share 0.85, done 0.5 reports 0.475.
    return [&progress, from, share](double done) { progress(from + share * done); };
}

// Writes both atlas files; an existing one is replaced only once both are
// complete.
std::string write_atlas(const std::string& page_name, const std::string& page,
                        const std::string& picture_name, const std::vector<uint8_t>& png) {
    const OutputProblem problem = output_write_files(
        {{page_name, page.data(), uint32_t(page.size())}, {picture_name, png.data(), uint32_t(png.size())}});
    if (problem.failure == OutputFailure::None) {
        return "";
    }
    // The problem's own text comes first, then a line beginning with TEXT_CONSOLE_NAME that gives
    // the kind of failure.
    return problem.text + "\n" + TEXT_CONSOLE_NAME + ": " + output_failure_text(problem.failure);
}

}  // namespace

std::string sweep_atlas_name(const SweepDescription& d, const char* extension) {
    if (!d.described) {
        return TODAY_ATLAS_NAME + std::string(extension);
    }
    const std::string json = sweep_description_path(d.file);
    // Drops the description path's last five characters, so a path ending "take.json" gives
    // "take_atlas.html".
    return json.substr(0, json.size() - 5) + "_atlas" + extension;
}

std::string make_atlas(const SweepDescription& d, const std::function<void(double)>& progress) {
    // A sweep with no fields, or with more than the grid can lay out, is refused before any file
    // is read.
    if (d.axes.empty() || d.axes.size() > size_t(GRID_MAX_FIELDS)) {
        return TEXT_ATLAS_FIELDS + std::to_string(d.axes.size());
    }
    std::vector<int16_t> samples;
    const std::string error = read_sweep_file(d, samples);
    if (!error.empty()) {
        return error;
    }
    std::string page;
    std::vector<uint8_t> png;
    try {
        png = encode_png(draw_atlas(analyse_sweep(samples.data(), d, stage(progress, 0.0, SPECTRA_SHARE)), d));
        const std::vector<uint8_t> ogg = encode_sweep_audio(
            samples.data(), samples.size(), stage(progress, SPECTRA_SHARE, AUDIO_SHARE));
        page = build_page(d, png, ogg);
    } catch (const std::exception& failure) {
        return failure.what();
    }
    const std::string written = write_atlas(sweep_atlas_name(d, ".html"), page, sweep_atlas_name(d, ".png"), png);
    // Only success reaches 1, so a failed write leaves the last stage's fraction as the last one
    // reported.
    if (written.empty()) {
        progress(1.0);
    }
    return written;
}
