/*
 * Reads, writes and appends to a voice bank kept as JSON. Reading parses the text, then bank_of
 * walks the "voices" array: it pulls each entry's name, voice and optional comment through
 * string_at, turns the voice text into bytes with voice_of, and adds the voice with bank_add,
 * stopping at the first error. Writing builds a fresh document with one entry_of per voice. Adding
 * first reparses and checks the whole text as a bank, so it only appends to a valid file. It then
 * pushes one entry onto the parsed document itself, which keeps the keys the bank does not read.
 */
#include "bank_json.h"

#include "parse.h"

#include <nlohmann/json.hpp>

#include <sstream>

// Keys in the order they were read or written, so that a bank a person
// edits keeps its look.
using json = nlohmann::ordered_json;

namespace {

// The "comment" key is written only for a non-empty comment, so a voice without one is written
// with no such key.
json entry_of(const BankVoice& voice) {
    json entry = {{"name", voice.name}, {"voice", voice_hex(voice.voice)}};
    if (!voice.comment.empty()) {
        entry["comment"] = voice.comment;
    }
    return entry;
}

std::string text_of(const json& document) {
    // Indent of two spaces and no ASCII escaping; invalid UTF-8 in a name or comment is replaced
    // rather than making dump throw.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Each whitespace-separated word must parse as a byte. It fails on a bad word, on a word past
// VOICE_BYTES (before parsing it), and on too few words, so "20 21" gives false.
bool voice_of(const std::string& text, uint8_t voice[VOICE_BYTES]) {
    std::istringstream words(text);
    std::string word;
    int count = 0;
    while (words >> word) {
        if (count == VOICE_BYTES || !voice_parse_byte(word, &voice[count])) {
            return false;
        }
        ++count;
    }
    return count == VOICE_BYTES;
}

// Returns "" with *out set when the key holds a string, and "" with *out untouched when an
// optional key is absent. Otherwise it returns the error text. A present key of another type is an
// error even when the key is optional.
std::string string_at(const json& entry, const char* key, bool needed, std::string* out) {
    const auto found = entry.find(key);
    if (found == entry.end()) {
        return needed ? std::string("has no \"") + key + "\"" : std::string();
    }
    if (!found->is_string()) {
        return std::string("\"") + key + "\" is not a string";
    }
    *out = found->get<std::string>();
    return std::string();
}

// The bank of a parsed document, checked as bank_from_json says.
std::string bank_of(const json& document, VoiceBank* bank) {
    bank->voices.clear();
    const auto voices = document.is_object() ? document.find("voices") : document.end();
    if (!document.is_object() || voices == document.end() || !voices->is_array()) {
        return "not a voice bank: no \"voices\" list";
    }
    for (size_t i = 0; i < voices->size(); ++i) {
        const json& entry = (*voices)[i];
        BankVoice voice;
        std::string hex;
        std::string error = entry.is_object() ? std::string() : "is not an object";
        // Keys are read in the order name, voice, comment. Once one fails the later ones are
        // skipped, so only an entry's first error is reported.
        for (const auto& [key, out, needed] : {std::tuple{"name", &voice.name, true},
                                               std::tuple{"voice", &hex, true},
                                               std::tuple{"comment", &voice.comment, false}}) {
            if (error.empty()) {
                error = string_at(entry, key, needed, out);
            }
        }
        if (error.empty() && !voice_of(hex, voice.voice)) {
            error = "\"voice\" is not eight hex bytes such as \"20 21 00 00 F0 F0 00 0F\": \"" + hex + "\"";
        }
        if (error.empty()) {
            error = bank_add(bank, voice);
        }
        if (!error.empty()) {
            // Entries are counted from 1. A bad third entry gives "voice 3 in the bank: ...", and
            // the bank is left holding the two voices before it.
            return "voice " + std::to_string(i + 1) + " in the bank: " + error;
        }
    }
    return std::string();
}

std::string parse(const std::string& text, json* document) {
    try {
        *document = json::parse(text);
    } catch (const json::exception& error) {  // also a number too large to hold
        // what() starts with a bracketed exception id followed by "] "; only the text after it is
        // kept.
        const std::string what = error.what();
        return "not JSON: " + what.substr(what.find("] ") + 2);
    }
    return std::string();
}

}  // namespace

std::string bank_from_json(const std::string& text, VoiceBank* bank) {
    json document;
    const std::string error = parse(text, &document);
    // The bank is cleared only when the text parses; on a parse error it keeps what it held.
    return error.empty() ? bank_of(document, bank) : error;
}

std::string bank_to_json(const VoiceBank& bank) {
    json voices = json::array();
    for (const BankVoice& voice : bank.voices) {
        voices.push_back(entry_of(voice));
    }
    return text_of({{"voices", voices}});
}

std::string bank_json_add(const std::string& text, const BankVoice& voice, std::string* out) {
    json document;
    std::string error = parse(text, &document);
    VoiceBank bank;
    if (error.empty()) {
        error = bank_of(document, &bank);
    }
    if (error.empty()) {
        error = bank_add(&bank, voice);
    }
    if (!error.empty()) {
        return error;
    }
    // The last voice of the checked bank is the one bank_add just took. It is appended to the
    // original document rather than a rebuilt one, so other keys and their order survive.
    document["voices"].push_back(entry_of(bank.voices.back()));
    *out = text_of(document);
    return std::string();
}
