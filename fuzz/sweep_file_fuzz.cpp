// libFuzzer target: a described sweep's WAV file read back. The input is a
// description (its length in the first two bytes, little-endian) and the
// file's bytes; the reader must take only a file of exactly the size and
// header the description gives, and refuse the rest with a message.
#include "sweep_description.h"
#include "sweep_file.h"
#include "sweep_job.h"
#include "sweep_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One scratch folder for the whole run, the file rewritten per input.
const std::string& scratch() {
    static const std::string dir = [] {
        char name[] = "/tmp/vantor-fuzz-XXXXXX";
        return std::string(mkdtemp(name));
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t text_size = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    const std::string text(reinterpret_cast<const char*>(data + 2), text_size);
    SweepDescription d;
    if (!sweep_parse_description(text, scratch() + "/d.json", &d).empty()) {
        return 0;
    }
    d.file = scratch() + "/d.wav";
    FILE* out = std::fopen(d.file.c_str(), "wb");
    const size_t wav_size = size - 2 - text_size;
    if (out == nullptr || std::fwrite(data + 2 + text_size, 1, wav_size, out) != wav_size || std::fclose(out) != 0) {
        std::abort();
    }
    std::vector<int16_t> samples;
    const std::string problem = read_sweep_file(d, samples);
    if (problem.empty() &&
        (wav_size != sweep_file_bytes(d) || samples.size() != sweep_step_count(d) * d.samples_per_step)) {
        std::abort();
    }
    return 0;
}
