// Where a VGM file keeps what the project writes and reads of it: header
// fields by their offset, and the commands.
#ifndef VANTOR_VGM_LAYOUT_H
#define VANTOR_VGM_LAYOUT_H

#include <cstdint>

constexpr uint32_t VGM_AT_EOF_OFFSET = 0x04;
constexpr uint32_t VGM_AT_VERSION = 0x08;
constexpr uint32_t VGM_AT_YM2413_CLOCK = 0x10;  // bit 30: a second YM2413
constexpr uint32_t VGM_AT_GD3_OFFSET = 0x14;
constexpr uint32_t VGM_AT_TOTAL_SAMPLES = 0x18;
constexpr uint32_t VGM_AT_DATA_OFFSET = 0x34;  // from itself; 0 before version 1.50: data at 0x40

constexpr uint8_t VGM_YM2413_WRITE = 0x51;
constexpr uint8_t VGM_SECOND_YM2413_WRITE = 0xA1;
constexpr uint8_t VGM_WAIT = 0x61;
constexpr uint8_t VGM_WAIT_735 = 0x62;    // a 60th of a second
constexpr uint8_t VGM_WAIT_882 = 0x63;    // a 50th
constexpr uint8_t VGM_WAIT_SHORT = 0x70;  // 0x70 + n waits n + 1 ticks, n 0-15
constexpr uint8_t VGM_END = 0x66;
constexpr uint8_t VGM_DATA_BLOCK = 0x67;

#endif
