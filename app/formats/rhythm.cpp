#include "rhythm.h"

namespace {

constexpr uint8_t RHYTHM_REGISTER = 0x0E;
constexpr uint8_t RHYTHM_ON_BIT = 0x20;
constexpr uint8_t DRUM_BITS = (1 << RHYTHM_SOUNDS) - 1;

// Channels 6-8 (BD; HH and SD; TOM and CYM) as drivers of the time tune
// them, at attenuation 0.
constexpr PhraseWrite RHYTHM_SETUP[] = {
    {0, 0x16, 0x20}, {0, 0x17, 0x50}, {0, 0x18, 0xC0}, {0, 0x26, 0x05}, {0, 0x27, 0x05},
    {0, 0x28, 0x01}, {0, 0x36, 0x00}, {0, 0x37, 0x00}, {0, 0x38, 0x00},
};

}  // namespace

void rhythm_on_writes(uint32_t tick, std::vector<PhraseWrite>* writes) {
    for (PhraseWrite write : RHYTHM_SETUP) {
        write.tick = tick;
        writes->push_back(write);
    }
    writes->push_back(rhythm_keys_write(tick, true, 0));
}

PhraseWrite rhythm_keys_write(uint32_t tick, bool rhythm_on, uint8_t held) {
    const uint8_t data = rhythm_on ? uint8_t(RHYTHM_ON_BIT | (held & DRUM_BITS)) : 0;
    return {tick, RHYTHM_REGISTER, data};
}
