// What a sweep plays: the fields it varies and their values, the user voice
// and note under them, the length of a step and how the note is keyed.
// Today's tone sweep is one such description, the default.
#ifndef VANTOR_SWEEP_DESCRIPTION_H
#define VANTOR_SWEEP_DESCRIPTION_H

#include "notes.h"
#include "voice_formats.h"

#include <cstdint>
#include <string>
#include <vector>

// A step writes the user voice, then channel 0's registers 0x10, 0x20 and 0x30.
constexpr int SWEEP_WRITES_PER_STEP = VOICE_BYTES + 3;
constexpr uint32_t SWEEP_MAX_SAMPLES_PER_STEP = 4194304;  // about 84 s

// One register write of a step's program.
struct RegisterWrite {
    uint8_t address;
    uint8_t data;
};

// A field a sweep can vary: `mod.ML`, `FB`, `vol`, `note`, ...
struct SweepField {
    const char* name;
    int max;  // values run 0 to max; a note's value is block << 9 | F-number
};

// Every field, in the order --help lists them.
const std::vector<SweepField>& sweep_fields();
// The index of a field by name, or -1.
int sweep_field_index(const std::string& name);
bool sweep_field_is_note(int field);
// A note as a value of the note field: block << 9 | F-number, and back.
int sweep_note_value(ChipNote note);
ChipNote sweep_note_of_value(int value);

struct SweepAxis {
    int field;  // index in sweep_fields()
    std::vector<int> values;
    std::vector<std::string> texts;  // each value as written: "12", "C#3", "277@4"
};

enum class SweepKey { Held, Each };

struct SweepDescription {
    std::vector<SweepAxis> axes;  // the first varies fastest
    uint8_t voice[VOICE_BYTES];
    ChipNote note;
    std::string note_text;
    uint32_t samples_per_step;
    SweepKey key;
    uint32_t hold;  // samples keyed on in an `each` step
    std::string file;
    bool cues;
    // A sweep option was given: the description is saved beside the file.
    // Only today's sweep is not described; its step lookup, atlas and page
    // keep the layout and the analysis they have always had.
    bool described;
};

// Today's tone sweep, the default description: every value of these
// modulator fields, the first fastest, on one held note, into a file that
// WavImage holds whole.
inline constexpr uint32_t FmPatch::*const SWEEP_DEFAULT_FIELDS[] = {
    &FmPatch::multiple, &FmPatch::total_level, &FmPatch::feedback, &FmPatch::half_wave};

constexpr int sweep_default_steps() {
    int steps = 1;
    for (uint32_t FmPatch::*const member : SWEEP_DEFAULT_FIELDS) {
        for (const VoiceField& field : VOICE_FIELDS) {
            steps *= field.member == member ? int(field.max) + 1 : 1;
        }
    }
    return steps;
}

constexpr int SWEEP_STEPS = sweep_default_steps();
constexpr int SWEEP_SAMPLES_PER_STEP = 828;  // almost exactly seven periods of the note
constexpr uint32_t SWEEP_SAMPLES = uint32_t(SWEEP_STEPS) * SWEEP_SAMPLES_PER_STEP;
constexpr char SWEEP_FILE_NAME[] = "ym2413_tone.wav";

const SweepDescription& sweep_default_description();

uint64_t sweep_step_count(const SweepDescription& d);

// The index into each axis's values at step j.
std::vector<int> sweep_step_indices(const SweepDescription& d, uint64_t j);
// The step at these indices.
uint64_t sweep_step_at(const SweepDescription& d, const std::vector<int>& indices);

// The writes of step j, in the order a step makes them: the voice,
// the note with the key bit set, instrument and volume.
void sweep_describe_program(const SweepDescription& d, uint64_t j,
                            RegisterWrite out[SWEEP_WRITES_PER_STEP]);

// The note step j plays.
ChipNote sweep_step_note(const SweepDescription& d, uint64_t j);

// The varied fields of step j: "car.WS 1 mod.AR 12".
std::string sweep_step_label(const SweepDescription& d, uint64_t j);

// The total length of every step's label, and how many are of odd length,
// counted without making them.
void sweep_label_sizes(const SweepDescription& d, uint64_t* bytes, uint64_t* odd);

// Where the description of a sweep file lies: FILE.wav -> FILE.json.
std::string sweep_description_path(const std::string& wav_path);

#endif
