/*
 * Turns the sweep's 16-bit samples into an Ogg Opus stream held in memory. A resampler takes the
 * samples from OUTPUT_SAMPLE_RATE to AUDIO_RATE as floats, and each batch it yields goes straight
 * to an Opus encoder whose write callback appends pages to the returned vector. Encoder, comments
 * and resampler are held by unique pointers with deleters, so they are released on every exit,
 * including the exceptions the check helpers throw on any library error.
 */
#include "audio.h"

#include "sweep_job.h"

#include <opusenc.h>
#include <soxr.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int BITRATE = 96000;
// Lower than the codec's best, so that the whole sweep encodes in about two
// seconds; no difference is heard on these tones.
constexpr int COMPLEXITY = 5;
// A fixed stream serial number keeps the page the same from run to run.
constexpr int SERIAL_NUMBER = 0x2413;
// One second of output per pass; when this buffer fills, the resampler may take fewer input
// samples than it was offered.
constexpr size_t CHUNK_SAMPLES = AUDIO_RATE;

// The encoder's write callback: user_data is the vector given at creation, and returning 0 reports
// success.
int append(void* user_data, const unsigned char* bytes, opus_int32 length) {
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(user_data);
    out.insert(out.end(), bytes, bytes + length);
    return 0;
}

// The vector belongs to the caller, so closing the stream has nothing to release.
int close_nothing(void*) {
    return 0;
}

struct EncoderDeleter {
    void operator()(OggOpusEnc* encoder) const { ope_encoder_destroy(encoder); }
};
struct CommentsDeleter {
    void operator()(OggOpusComments* comments) const { ope_comments_destroy(comments); }
};

struct ResamplerDeleter {
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

void check_resampler(soxr_error_t error) {
    if (error != nullptr) {
        throw std::runtime_error(std::string("resampling: ") + error);
    }
}

void check(int result, const char* what) {
    if (result != OPE_OK) {
        throw std::runtime_error(std::string(what) + ": " + ope_strerror(result));
    }
}

}  // namespace

std::vector<uint8_t> encode_sweep_audio(const int16_t* samples, size_t count,
                                        const std::function<void(double)>& progress) {
    std::vector<uint8_t> ogg;
    const std::unique_ptr<OggOpusComments, CommentsDeleter> comments(ope_comments_create());
    check(ope_comments_add(comments.get(), "TITLE", "YM2413 Vantor tone sweep"), "Opus comments");
    const OpusEncCallbacks callbacks = {append, close_nothing};
    int error = OPE_OK;
    const std::unique_ptr<OggOpusEnc, EncoderDeleter> encoder(
        ope_encoder_create_callbacks(&callbacks, &ogg, comments.get(), AUDIO_RATE, 1, 0, &error));
    check(error, "Opus encoder");
    check(ope_encoder_ctl(encoder.get(), OPE_SET_SERIALNO(SERIAL_NUMBER)), "Opus serial number");
    check(ope_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(BITRATE)), "Opus bitrate");
    check(ope_encoder_ctl(encoder.get(), OPUS_SET_COMPLEXITY(COMPLEXITY)), "Opus complexity");
    check(ope_encoder_ctl(encoder.get(), OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC)), "Opus signal");

    // The resampler's output, already clear of its own delay, goes to the
    // encoder chunk by chunk; the last call drains what the resampler holds.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t soxr_error = nullptr;
    const std::unique_ptr<soxr, ResamplerDeleter> resampler(
        soxr_create(OUTPUT_SAMPLE_RATE, AUDIO_RATE, 1, &soxr_error, &io, &quality, nullptr));
    check_resampler(soxr_error);
    std::vector<float> pcm(CHUNK_SAMPLES);
    size_t at = 0;
    size_t made = 0;
    do {
        // Once all input is taken, length is 0, and the null input tells the resampler that the
        // input has ended, so later passes flush what it still holds.
        const size_t length = std::min(CHUNK_SAMPLES, count - at);
        size_t taken = 0;
        check_resampler(soxr_process(resampler.get(), length == 0 ? nullptr : samples + at, length,
                                     &taken, pcm.data(), pcm.size(), &made));
        // Advancing by what was taken, not by length, leaves any samples the resampler did not
        // read for the next pass.
        at += taken;
        check(ope_encoder_write_float(encoder.get(), pcm.data(), int(made)), "Opus encoding");
        progress(double(at) / double(count));
    } while (at < count || made > 0);
    check(ope_encoder_drain(encoder.get()), "Opus encoding");
    return ogg;
}
