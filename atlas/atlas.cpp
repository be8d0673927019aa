#include "atlas.h"

#include "audio.h"
#include "page.h"
#include "picture.h"
#include "platform.h"
#include "harmonics.h"
#include "layout.h"
#include "sweep_file.h"
#include "sweep_image.h"
#include "sweep_job.h"
#include "texts.h"

#include <exception>
#include <vector>

const char ATLAS_PAGE_NAME[] = "ym2413_atlas.html";
const char ATLAS_PICTURE_NAME[] = "ym2413_atlas.png";

namespace {

// The share of the whole work each stage takes, in order; encoding the
// audio takes most of it.
constexpr double SPECTRA_SHARE = 0.05;
constexpr double AUDIO_SHARE = 0.85;

// Reports a stage's own fraction as part of the whole.
std::function<void(double)> stage(const std::function<void(double)>& progress, double from,
                                  double share) {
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
    return problem.text + "\n" + TEXT_CONSOLE_NAME + ": " + output_failure_text(problem.failure);
}

// The picture, the audio and the page of a sweep's samples, then both files.
template <typename Analyse, typename Draw, typename Page>
std::string make_files(const std::vector<int16_t>& samples, Analyse analyse, Draw draw, Page build,
                       const std::string& page_name, const std::string& picture_name,
                       const std::function<void(double)>& progress) {
    std::string page;
    std::vector<uint8_t> png;
    try {
        png = encode_png(draw(analyse(stage(progress, 0.0, SPECTRA_SHARE))));
        const std::vector<uint8_t> ogg = encode_sweep_audio(
            samples.data(), samples.size(), stage(progress, SPECTRA_SHARE, AUDIO_SHARE));
        page = build(png, ogg);
    } catch (const std::exception& failure) {
        return failure.what();
    }
    const std::string error = write_atlas(page_name, page, picture_name, png);
    if (error.empty()) {
        progress(1.0);
    }
    return error;
}

}  // namespace

std::string make_atlas(const std::function<void(double)>& progress) {
    std::vector<int16_t> samples;
    const std::string error = read_sweep_file(SWEEP_FILE_NAME, samples);
    if (!error.empty()) {
        return error;
    }
    return make_files(
        samples,
        [&samples](const std::function<void(double)>& part) {
            return analyse_steps(samples.data(), SWEEP_STEPS, part);
        },
        draw_atlas, build_page, ATLAS_PAGE_NAME, ATLAS_PICTURE_NAME, progress);
}

std::string sweep_atlas_name(const SweepDescription& d, const char* extension) {
    const std::string json = sweep_description_path(d.file);
    return json.substr(0, json.size() - 5) + "_atlas" + extension;
}

std::string make_sweep_atlas(const SweepDescription& d, const std::function<void(double)>& progress) {
    if (d.axes.empty() || d.axes.size() > size_t(GRID_MAX_FIELDS)) {
        return TEXT_ATLAS_FIELDS + std::to_string(d.axes.size());
    }
    std::vector<int16_t> samples;
    const std::string error = read_described_sweep(d, samples);
    if (!error.empty()) {
        return error;
    }
    return make_files(
        samples,
        [&samples, &d](const std::function<void(double)>& part) { return analyse_sweep(samples.data(), d, part); },
        [&d](const StepSpectra& spectra) { return draw_sweep_atlas(spectra, d); },
        [&d](const std::vector<uint8_t>& png, const std::vector<uint8_t>& ogg) { return build_sweep_page(d, png, ogg); },
        sweep_atlas_name(d, ".html"), sweep_atlas_name(d, ".png"), progress);
}
