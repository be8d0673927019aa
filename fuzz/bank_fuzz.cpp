// libFuzzer target: any bytes as a voice bank's file. A bank that is read
// is written and read back the same, and a voice can be added to its text.
#include "bank_json.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool same(const VoiceBank& a, const VoiceBank& b) {
    if (a.voices.size() != b.voices.size()) return false;
    for (size_t i = 0; i < a.voices.size(); ++i) {
        if (a.voices[i].name != b.voices[i].name || a.voices[i].comment != b.voices[i].comment
            || std::memcmp(a.voices[i].voice, b.voices[i].voice, VOICE_BYTES) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    VoiceBank bank;
    if (!bank_from_json(text, &bank).empty()) {
        return 0;
    }
    VoiceBank back;
    require(bank_from_json(bank_to_json(bank), &back).empty() && same(bank, back));
    const BankVoice added{"fuzz added voice \x01", {}, ""};
    std::string with;
    require(!bank_json_add(text, added, &with).empty());
    BankVoice named = added;
    named.name = "fuzz added voice";
    if (bank_find(bank, named.name) < 0) {
        require(bank_json_add(text, named, &with).empty());
        require(bank_from_json(with, &back).empty() && back.voices.size() == bank.voices.size() + 1);
    }
    return 0;
}
