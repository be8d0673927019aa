#include "atlas.h"

#include "audio.h"
#include "page.h"
#include "picture.h"
#include "platform.h"
#include "harmonics.h"
#include "sweep_file.h"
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

}  // namespace

std::string make_atlas(const std::function<void(double)>& progress) {
    std::vector<int16_t> samples;
    std::string error = read_sweep_file(SWEEP_FILE_NAME, samples);
    if (!error.empty()) {
        return error;
    }
    std::string page;
    std::vector<uint8_t> png;
    try {
        const StepSpectra spectra =
            analyse_steps(samples.data(), SWEEP_STEPS, stage(progress, 0.0, SPECTRA_SHARE));
        png = encode_png(draw_atlas(spectra));
        const std::vector<uint8_t> ogg = encode_sweep_audio(
            samples.data(), samples.size(), stage(progress, SPECTRA_SHARE, AUDIO_SHARE));
        page = build_page(png, ogg);
    } catch (const std::exception& failure) {
        return failure.what();
    }

    ReplacingFile page_file;
    ReplacingFile picture_file;
    if (!page_file.create(ATLAS_PAGE_NAME) || !picture_file.create(ATLAS_PICTURE_NAME)) {
        return TEXT_CANNOT_CREATE;
    }
    if (!page_file.write(page.data(), uint32_t(page.size())) ||
        !picture_file.write(png.data(), uint32_t(png.size())) || !page_file.close() ||
        !picture_file.close()) {
        return TEXT_CANNOT_WRITE;
    }
    if (!page_file.commit() || !picture_file.commit()) {
        return TEXT_CANNOT_CREATE;
    }
    progress(1.0);
    return "";
}
