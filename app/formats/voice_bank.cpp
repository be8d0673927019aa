/*
 * Keeps a VoiceBank's names unique and valid while voices are added, renamed, copied, deleted and
 * moved. Each editing function checks its index or name first and, on failure, returns a message
 * without touching the bank. Names pass through bank_check_name, whose UTF-8 test is
 * utf8_sequence, and taken names are found by bank_find's linear search.
 */
#include "voice_bank.h"

#include <algorithm>

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
size_t utf8_sequence(const std::string& text, size_t at) {
    // Expects at < text.size(). The lead bytes C0, C1 and F5-FF, and stray continuation bytes
    // 80-BF, all give 0.
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(at);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                         : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    // A sequence that would run past the end of the text is rejected rather than read.
    if (length == 0 || text.size() - at < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // No overlong forms, surrogates or code points past U+10FFFF.
    const uint8_t second = length > 1 ? byte(at + 1) : 0;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

std::string no_voice(size_t index) {
    return "no voice " + std::to_string(index + 1) + " in the bank";
}

std::string free_name(const VoiceBank& bank, const std::string& name) {
    if (bank_find(bank, name) >= 0) {
        return "a voice called \"" + name + "\" is in the bank already";
    }
    return bank_check_name(name);
}

}  // namespace

std::string bank_check_name(const std::string& name) {
    if (name.empty()) {
        return "a voice's name cannot be empty";
    }
    if (name.size() > VOICE_NAME_BYTES) {
        return "a voice's name has at most " + std::to_string(VOICE_NAME_BYTES) + " bytes";
    }
    for (size_t at = 0; at < name.size();) {
        const size_t length = utf8_sequence(name, at);
        if (length == 0) {
            return "a voice's name must be UTF-8 text";
        }
        // Only the lead byte is tested; lead bytes of multibyte sequences are 0xC2 or above, so
        // this catches the ASCII control characters and DEL.
        if (uint8_t(name[at]) < 0x20 || name[at] == 0x7F) {
            return "a voice's name cannot hold control characters";
        }
        at += length;
    }
    return std::string();
}

int bank_find(const VoiceBank& bank, const std::string& name) {
    for (size_t i = 0; i < bank.voices.size(); ++i) {
        if (bank.voices[i].name == name) {
            return int(i);
        }
    }
    return -1;
}

std::string bank_add(VoiceBank* bank, const BankVoice& voice) {
    // A taken name is reported before an invalid one.
    const std::string error = free_name(*bank, voice.name);
    if (!error.empty()) {
        return error;
    }
    bank->voices.push_back(voice);
    // Only the stored copy is normalized; the caller's voice is left as given.
    voice_normalize(bank->voices.back().voice);
    return std::string();
}

std::string bank_rename(VoiceBank* bank, size_t index, const std::string& name) {
    if (index >= bank->voices.size()) {
        return no_voice(index);
    }
    // Renaming a voice to its own name succeeds here; otherwise free_name would find that name
    // taken.
    if (bank->voices[index].name == name) {
        return std::string();
    }
    const std::string error = free_name(*bank, name);
    if (!error.empty()) {
        return error;
    }
    bank->voices[index].name = name;
    return std::string();
}

std::string bank_duplicate(VoiceBank* bank, size_t index) {
    if (index >= bank->voices.size()) {
        return no_voice(index);
    }
    BankVoice copy = bank->voices[index];
    for (size_t number = 2;; ++number) {
        const std::string suffix = " " + std::to_string(number);
        const std::string& name = bank->voices[index].name;
        // The name is cut so that name and suffix together fit VOICE_NAME_BYTES, then backed off
        // any continuation byte. For a 64-byte name and " 2", keep is 62; if byte 62 continues a
        // character that begins at 61, keep becomes 61.
        size_t keep = std::min(name.size(), VOICE_NAME_BYTES - suffix.size());
        while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80) {
            --keep;  // not into a character
        }
        const std::string stem = name.substr(0, keep);
        if (bank_find(*bank, stem + suffix) < 0) {
            copy.name = stem + suffix;
            break;
        }
    }
    // The copy goes directly after its source, moving every later voice up one index.
    bank->voices.insert(bank->voices.begin() + long(index) + 1, copy);
    return std::string();
}

std::string bank_delete(VoiceBank* bank, size_t index) {
    if (index >= bank->voices.size()) {
        return no_voice(index);
    }
    bank->voices.erase(bank->voices.begin() + long(index));
    return std::string();
}

std::string bank_move(VoiceBank* bank, size_t from, size_t to) {
    if (from >= bank->voices.size() || to >= bank->voices.size()) {
        return no_voice(from >= bank->voices.size() ? from : to);
    }
    BankVoice voice = bank->voices[from];
    // `to` is an index in the bank after the removal: with five voices, moving 0 to 4 makes that
    // voice the last.
    bank->voices.erase(bank->voices.begin() + long(from));
    bank->voices.insert(bank->voices.begin() + long(to), voice);
    return std::string();
}
