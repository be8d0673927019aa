// DefleMask presets (.dmp), version 11, FM, for the systems the open
// tracker reads as the YM2413. Read only: no public document gives
// DefleMask's own encoding of the voice, and the only other writer loses
// fields.
#ifndef VANTOR_DMP_H
#define VANTOR_DMP_H

#include "tracker_fields.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t DMP_BYTES = 51;  // the header, then four operator records

// "" and the voice (no name: a preset has none), or what is wrong.
std::string dmp_read(const uint8_t* data, size_t size, InstrumentFile* out);

#endif
