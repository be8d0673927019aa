// libFuzzer target: any bytes as a Furnace instrument and as a DefleMask
// preset. A file either reader takes gives a voice as patch_pack writes it,
// and a .fui written of it reads back as the same voice, name and
// instrument.
#include "dmp.h"
#include "fui.h"

#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void require_normal(const InstrumentFile& file) {
    uint8_t voice[VOICE_BYTES];
    std::memcpy(voice, file.voice, VOICE_BYTES);
    voice_normalize(voice);
    require(std::memcmp(voice, file.voice, VOICE_BYTES) == 0);
    require(file.instrument <= BUILTIN_INSTRUMENTS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstrumentFile file;
    if (fui_read(data, size, &file).empty()) {
        require_normal(file);
        const std::vector<uint8_t> written = fui_write(file.name, 0, file.instrument, file.voice);
        InstrumentFile back;
        require(fui_read(written.data(), written.size(), &back).empty());
        require(back.name == file.name && back.instrument == file.instrument);
        require(std::memcmp(back.voice, file.voice, VOICE_BYTES) == 0);
    }
    if (dmp_read(data, size, &file).empty()) {
        require_normal(file);
        require(size == DMP_BYTES);
    }
    return 0;
}
