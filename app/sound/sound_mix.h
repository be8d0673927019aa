// The steps of reading a recorded note that need no library: the channels
// mixed to mono and the samples brought to the project's scale. The console
// reads files through sound_read; the lab's page decodes them itself and
// hands its channels to the same steps.
#ifndef VANTOR_SOUND_MIX_H
#define VANTOR_SOUND_MIX_H

#include <cstddef>
#include <vector>

// The mean of the channels of each frame; `interleaved` holds frames x
// channels samples, full scale +-1.
std::vector<float> sound_mono(const float* interleaved, size_t frames, int channels);

// From full scale +-1 to the project's +-32768, less the recording's own
// gain `gain_db`.
void sound_scale(std::vector<float>* samples, double gain_db);

#endif
