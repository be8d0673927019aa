// The rhythm sounds as the lab plays them: rhythm mode on with channels 6-8
// tuned and at full level, and a drum's key bit in register 0x0E held while
// its pad is.
#ifndef VANTOR_RHYTHM_H
#define VANTOR_RHYTHM_H

#include "phrase.h"
#include "vgm_rip.h"

#include <cstdint>
#include <vector>

// The melody channels left in rhythm mode: 0-5.
constexpr int RHYTHM_MELODY_CHANNELS = 6;

// The writes that start rhythm mode, no drum keyed, added to *writes at `tick`.
void rhythm_on_writes(uint32_t tick, std::vector<PhraseWrite>* writes);

// Register 0x0E with the drums of `held` keyed (bit n: RHYTHM_NAMES[n]), in
// rhythm mode or, with rhythm_on false, melody mode.
PhraseWrite rhythm_keys_write(uint32_t tick, bool rhythm_on, uint8_t held);

#endif
