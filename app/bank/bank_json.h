// The voice bank's file: JSON, {"voices": [{"name": "...", "voice": "20 21
// 00 00 F0 F0 00 0F", "comment": "..."}, ...]}: each voice's bytes as the
// sweep's description writes them, "comment" optional. Other keys are
// ignored on reading and kept when a voice is added.
#ifndef VANTOR_BANK_JSON_H
#define VANTOR_BANK_JSON_H

#include "voice_bank.h"

#include <string>

// The text of a bank that holds no voice.
constexpr char BANK_EMPTY_JSON[] = "{\"voices\": []}";

// "" and the bank, or what is wrong with the text.
std::string bank_from_json(const std::string& text, VoiceBank* bank);

// The bank's file, indented by two spaces, ending in a newline.
std::string bank_to_json(const VoiceBank& bank);

// The bank's text with `voice` added at its end, keys not ours kept as they
// are: "" and the new text in *out, or what is wrong with the text or voice.
std::string bank_json_add(const std::string& text, const BankVoice& voice, std::string* out);

#endif
