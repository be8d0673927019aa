// Furnace instruments (.fui, the "FINS" form) of type OPLL: the name and the
// voice, in the FM feature laid out as TRACKER_FIELDS says.
#ifndef VANTOR_FUI_H
#define VANTOR_FUI_H

#include "tracker_fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The format version written: a recent stable release of the tracker,
// whose FM feature has the block byte.
constexpr uint16_t FUI_VERSION = 228;
constexpr uint16_t FUI_TYPE_OPLL = 13;

// Instrument 1-15 of the YM2413's tone set is written as its patch number;
// of another tone set, which the tracker does not know, as a user voice of
// its bytes; instrument 0 is `voice`. No name feature for an empty name.
std::vector<uint8_t> fui_write(const std::string& name, uint8_t tone_set, uint8_t instrument,
                               const uint8_t voice[VOICE_BYTES]);

// "" and the voice, or what is wrong with the file.
std::string fui_read(const uint8_t* data, size_t size, InstrumentFile* out);

#endif
