// A bank of named user voices, as the lab edits it and the console adds to
// it: names unique, in the order the user gives them. Its file form (JSON)
// is app/bank/bank_json.h's.
#ifndef VANTOR_VOICE_BANK_H
#define VANTOR_VOICE_BANK_H

#include "voice_formats.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t VOICE_NAME_BYTES = 64;  // the longest name, in bytes of UTF-8

struct BankVoice {
    std::string name;
    uint8_t voice[VOICE_BYTES];  // as patch_pack writes it
    std::string comment;         // where the voice came from; may be empty
};

struct VoiceBank {
    std::vector<BankVoice> voices;
};

// "" or why `name` cannot name a voice: empty, longer than 64 bytes, not
// UTF-8, or with a control character.
std::string bank_check_name(const std::string& name);

// The index of the voice called `name`, or -1.
int bank_find(const VoiceBank& bank, const std::string& name);

// Each returns "" or why nothing was changed: a bad or taken name, or an
// index beyond the bank. Voices are stored as patch_pack writes them.
std::string bank_add(VoiceBank* bank, const BankVoice& voice);
std::string bank_rename(VoiceBank* bank, size_t index, const std::string& name);
// The copy goes right after the voice, named "NAME 2" (or 3, ...): the
// first number free, its name cut to fit.
std::string bank_duplicate(VoiceBank* bank, size_t index);
std::string bank_delete(VoiceBank* bank, size_t index);
// The voice at `from` moves to `to`; the others keep their order.
std::string bank_move(VoiceBank* bank, size_t from, size_t to);

#endif
