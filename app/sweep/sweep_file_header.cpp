/*
 * Opens a sweep file and checks its size and its whole header, byte for byte, against what the
 * description implies, before any samples are read. An empty string means the file matched and
 * `in` stands just past the header.
 */
#include "sweep_file_header.h"

#include "sweep_job.h"
#include "texts.h"
#include "wav.h"

#include <cstring>

std::string sweep_file_open(const SweepDescription& d, InputFile& in, const char* not_ours) {
    if (!in.open(d.file)) {
        return d.file + TEXT_ATLAS_CANNOT_READ + " (" + in.reason() + ")";
    }
    const uint64_t file_bytes = sweep_file_bytes(d);
    // The size is compared before anything is read, and the RIFF limit bounds the sizes that are
    // later passed on as uint32_t.
    if (in.size() != file_bytes || file_bytes - 8 > WAV_MAX_RIFF_BYTES) {
        return d.file + not_ours;
    }
    // Two bytes per sample. The file bytes left over after the header and this data are passed to
    // wav_header as the bytes that follow the samples.
    const uint64_t data_bytes = 2 * sweep_step_count(d) * d.samples_per_step;
    uint8_t expected[WAV_HEADER_BYTES];
    wav_header(expected, uint32_t(data_bytes), uint32_t(file_bytes - WAV_HEADER_BYTES - data_bytes));
    uint8_t header[WAV_HEADER_BYTES];
    if (!in.read(header, WAV_HEADER_BYTES)) {
        return d.file + TEXT_ATLAS_CANNOT_READ + " (" + in.reason() + ")";
    }
    if (std::memcmp(header, expected, WAV_HEADER_BYTES) != 0) {
        return d.file + not_ours;
    }
    return "";
}
