/*
 * Decodes a sound file held in memory through libsndfile's virtual I/O. It then averages the
 * channels to mono, resamples with soxr when the rate differs from OUTPUT_SAMPLE_RATE, and scales
 * by the recording's gain. The MemoryFile callbacks give libsndfile a read-only view of the
 * caller's bytes with its own position, so those bytes must outlive the SNDFILE. Rate, channel
 * count and length are checked from the header before any samples are read, so a file that is too
 * big or too long costs no large allocation.
 */
#include "sound_read.h"

#include "output_format.h"
#include "sound_mix.h"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <cstring>

namespace {

// Beyond these no recording of one note is, and with them the samples of
// the longest file allowed stay within a few hundred megabytes.
constexpr int MAX_RATE = 384000;
constexpr int MAX_CHANNELS = 8;

// The file's bytes as libsndfile's virtual file.
struct MemoryFile {
    const std::string* bytes;
    sf_count_t at;
};

sf_count_t memory_length(void* user) {
    return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size());
}

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(f->bytes->size());
    const sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? size : 0;
    // Any position before the start or past the end is refused, while seeking exactly to the end
    // is allowed. For example, with 100 bytes and SEEK_END, offsets from -100 to 0 are accepted.
    if (offset < -base || offset > size - base) {
        return -1;
    }
    f->at = base + offset;
    return f->at;
}

sf_count_t memory_read(void* out, sf_count_t count, void* user) {
    MemoryFile* f = static_cast<MemoryFile*>(user);
    const sf_count_t left = sf_count_t(f->bytes->size()) - f->at;
    // Reads at most what is left. At the end it returns 0, which libsndfile takes as end of file.
    const sf_count_t n = count < left ? count : left;
    if (n <= 0) {
        return 0;
    }
    std::memcpy(out, f->bytes->data() + f->at, size_t(n));
    f->at += n;
    return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*) {
    // In SFM_READ mode nothing is written; 0 reports no bytes taken.
    return 0;
}

sf_count_t memory_tell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

}  // namespace

SoundRead sound_read(const std::string& bytes, double max_seconds, double gain_db) {
    SoundRead result;
    MemoryFile file{&bytes, 0};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (sound == nullptr) {
        result.problem = SoundProblem::NotSound;
        // Given a null handle, sf_strerror reports why the last open failed.
        result.detail = sf_strerror(nullptr);
        return result;
    }
    if (info.samplerate <= 0 || info.samplerate > MAX_RATE || info.channels <= 0 || info.channels > MAX_CHANNELS ||
        info.frames < 0) {
        sf_close(sound);
        result.problem = SoundProblem::NotSound;
        return result;
    }
    result.seconds = double(info.frames) / info.samplerate;
    if (result.seconds > max_seconds) {
        sf_close(sound);
        result.problem = SoundProblem::TooLong;
        return result;
    }
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    const sf_count_t frames = sf_readf_float(sound, interleaved.data(), info.frames);
    sf_close(sound);
    // sf_readf_float may deliver fewer frames than the header claims. Only those are mixed, and a
    // negative count becomes zero.
    std::vector<float> mono = sound_mono(interleaved.data(), size_t(frames > 0 ? frames : 0), info.channels);
    if (uint32_t(info.samplerate) != OUTPUT_SAMPLE_RATE && !mono.empty()) {
        const double ratio = double(OUTPUT_SAMPLE_RATE) / info.samplerate;
        // The buffer is the scaled length rounded up plus 16 spare slots. For example, 1000
        // samples at half the output rate get 2016 slots. soxr reports in `done` how many it
        // filled, and the vector is cut to that.
        std::vector<float> converted(size_t(std::ceil(mono.size() * ratio)) + 16);
        size_t done = 0;
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_error_t error =
            soxr_oneshot(info.samplerate, OUTPUT_SAMPLE_RATE, 1, mono.data(), mono.size(), nullptr,
                         converted.data(), converted.size(), &done, nullptr, &quality, nullptr);
        if (error != nullptr) {
            result.problem = SoundProblem::Resampling;
            result.detail = error;
            return result;
        }
        converted.resize(done);
        mono.swap(converted);
    }
    sound_scale(&mono, gain_db);
    result.samples = std::move(mono);
    return result;
}
