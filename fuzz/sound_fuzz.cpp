// libFuzzer target over the reading of a recorded note: any bytes as the
// file `match` reads, then, when they are a sound, its measurement. Neither
// may crash, leak or read out of bounds, and what is read keeps its limits.
#include "match_target.h"
#include "output_format.h"
#include "sound_read.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SoundRead sound = sound_read(bytes, MATCH_MAX_SECONDS, 0.0);
    if (sound.problem != SoundProblem::None) {
        return 0;
    }
    // Resampling may add a few samples; the command cuts them as here.
    if (sound.samples.size() > match_max_samples()) {
        if (sound.samples.size() > match_max_samples() + OUTPUT_SAMPLE_RATE / 100) {
            std::abort();
        }
        sound.samples.resize(match_max_samples());
    }
    MatchTarget target;
    MatchProblem problem = MatchProblem::None;
    if (match_target_analyse(std::move(sound.samples), &target, &problem)) {
        if (target.onset >= target.samples.size() || target.frame_rms.size() != target.frames ||
            !(target.pitch_hz >= 0.0)) {
            std::abort();
        }
    }
    return 0;
}
