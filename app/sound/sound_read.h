// A recorded note from a WAV file (or any file libsndfile reads): mixed to
// mono and brought to the output rate on the project's sample scale.
#ifndef VANTOR_SOUND_READ_H
#define VANTOR_SOUND_READ_H

#include <cstdint>
#include <string>
#include <vector>

enum class SoundProblem { None, NotSound, TooLong, Resampling };

struct SoundRead {
    std::vector<float> samples;  // at OUTPUT_SAMPLE_RATE; full scale is +-32768
    double seconds = 0.0;        // the length as read
    SoundProblem problem = SoundProblem::None;
    std::string detail;          // libsndfile's words, for NotSound
};

// Reads the file's bytes; a file longer than max_seconds is refused before
// its samples are read. `gain_db` says how much louder than the project's
// scale the recording is; it is taken off.
SoundRead sound_read(const std::string& bytes, double max_seconds, double gain_db);

#endif
