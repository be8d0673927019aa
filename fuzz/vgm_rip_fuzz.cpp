// libFuzzer target: any bytes as a VGM file to rip. A rip's counts agree
// with each other, its listing and bank are made, and the bank goes
// through its file and back.
#include "bank_json.h"
#include "vgm_rip.h"

#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VgmRip rip;
    if (!vgm_rip(data, size, &rip).empty()) {
        return 0;
    }
    require(rip.writes > 0);
    for (const RippedVoice& voice : rip.voices) {
        uint32_t notes = 0;
        for (const auto& [midi, count] : voice.notes) {
            require(midi >= -1 && midi < 128 && count > 0);
            notes += count;
        }
        require(notes == voice.key_ons && (voice.channels != 0) == (voice.key_ons != 0));
        require(voice.key_ons + voice.changes > 0 && voice.first_tick <= rip.end_tick);
    }
    require(!vgm_rip_report(rip).empty());
    const VoiceBank bank = vgm_rip_bank(rip, "fuzz.vgm");
    VoiceBank back;
    require(bank_from_json(bank_to_json(bank), &back).empty());
    require(back.voices.size() == rip.voices.size());
    for (size_t i = 0; i < back.voices.size(); ++i) {
        require(std::memcmp(back.voices[i].voice, rip.voices[i].voice, VOICE_BYTES) == 0);
    }
    return 0;
}
