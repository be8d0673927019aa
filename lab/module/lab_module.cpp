// The lab page's C interface to the formats the console writes: notes,
// phrases and their WAV and VGM files, the voice's text forms and fields.
// The page calls these through lab.js, so that what it plays and saves is
// made by the console's own code.
//
// Texts and files are handed back in buffers of the module that the next
// call of the same kind overwrites; the caller copies them out at once.
#include "dmp.h"
#include "fui.h"
#include "notes.h"
#include "output_format.h"
#include "parse.h"
#include "phrase.h"
#include "phrase_wav.h"
#include "rhythm.h"
#include "vgm.h"
#include "vgm_rip.h"
#include "voice_formats.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

// An event as the page hands it over: nine 32-bit words in this order.
struct LabEvent {
    uint32_t tick;
    uint32_t kind;  // PhraseEventKind
    uint32_t channel;
    uint32_t fnum;
    uint32_t block;
    uint32_t instrument;
    uint32_t volume;
    uint32_t address;
    uint32_t data;
};

// The longest phrase the page may save: ten minutes, whose WAV (about
// 60 MB, held twice while made) the module's memory still holds.
constexpr uint32_t LAB_PHRASE_MAX_TICKS = 10 * 60 * PHRASE_TICK_RATE;

// A take ends once its sound has stayed within 1 of silence this long after
// its last event, and at most LAB_TAIL_MAX_TICKS after it.
constexpr uint32_t LAB_QUIET_TICKS = PHRASE_TICK_RATE / 10;
constexpr uint32_t LAB_TAIL_MAX_TICKS = 5 * PHRASE_TICK_RATE;

std::string text_out;
// The lab's voice bank, which the page edits through the lab_bank_ functions.
VoiceBank bank;
// The instrument file read last.
InstrumentFile instrument_in;
bool bad_note_out = false;
std::vector<uint8_t> file_out;

const char* give_text(std::string text) {
    text_out = std::move(text);
    return text_out.c_str();
}

// Writes as (address, data) pairs into out; their count.
int32_t give_writes(const std::vector<PhraseWrite>& writes, uint8_t* out) {
    for (size_t i = 0; i < writes.size(); ++i) {
        out[2 * i] = writes[i].address;
        out[2 * i + 1] = writes[i].data;
    }
    return int32_t(writes.size());
}

int32_t packed_note(ChipNote note) {
    return note.fnum | note.block << 9;
}

int32_t packed_or_none(bool found, ChipNote note) {
    return found ? packed_note(note) : -1;
}

bool event_from_words(const LabEvent& words, PhraseEvent* event) {
    if (words.kind > uint32_t(PhraseEventKind::KeyOff) || words.channel > 8 || words.fnum > 511
        || words.block > 7 || words.instrument > 15 || words.volume > 15 || words.address > 255
        || words.data > 255) {
        return false;
    }
    *event = {};
    event->tick = words.tick;
    event->kind = PhraseEventKind(words.kind);
    event->channel = uint8_t(words.channel);
    event->note = {uint16_t(words.fnum), uint8_t(words.block)};
    event->instrument = uint8_t(words.instrument);
    event->volume = uint8_t(words.volume);
    event->address = uint8_t(words.address);
    event->data = uint8_t(words.data);
    return true;
}

Phrase* new_phrase(const Phrase& phrase) {
    return phrase.end_tick <= LAB_PHRASE_MAX_TICKS ? new Phrase(phrase) : nullptr;
}

const VoiceField* field_at(int32_t field) {
    return field >= 0 && field < int32_t(std::size(VOICE_FIELDS)) ? &VOICE_FIELDS[field] : nullptr;
}

bool field_on(const VoiceField* field, int32_t side) {
    return field != nullptr && (side == 0 || (side == 1 && !field->modulator_only));
}

}  // namespace

extern "C" {

// The figures the page works with, into out[0-9]: the master clock, the
// sample rate and the gain of the files, the phrases' tick rate, the
// release that ends a phrase, the longest phrase, the melody channels in
// rhythm mode, and the three rates of a phrase's WAV.
void lab_figures(uint32_t* out) {
    const uint32_t figures[] = {OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE,    uint32_t(OUTPUT_GAIN),
                                PHRASE_TICK_RATE,    PHRASE_RELEASE_TICKS, LAB_PHRASE_MAX_TICKS,
                                RHYTHM_MELODY_CHANNELS};
    static_assert(std::size(PHRASE_WAV_RATES) == 3, "lab.js reads three rates");
    uint32_t* after = std::copy(std::begin(figures), std::end(figures), out);
    std::copy(std::begin(PHRASE_WAV_RATES), std::end(PHRASE_WAV_RATES), after);
}

// Notes come back as F-number | block << 9, or -1 for none.
int32_t lab_note_parse(const char* text) {
    ChipNote note{};
    return packed_or_none(note_parse(text, &note), note);
}

int32_t lab_note_from_midi(int32_t midi) {
    ChipNote note{};
    return packed_or_none(note_from_midi(midi, &note), note);
}

const char* lab_note_name(int32_t midi) {
    return give_text(midi >= 0 ? note_name(midi) : std::string());
}

// 0: hex, 1: C array, 2: assembler lines, 3: the table of fields.
const char* lab_voice_form(const uint8_t* voice, int32_t form) {
    switch (form) {
    case 0:
        return give_text(voice_hex(voice));
    case 1:
        return give_text(voice_c_array(voice));
    case 2:
        return give_text(voice_db_lines(voice));
    case 3:
        return give_text(voice_fields(voice));
    default:
        return give_text(std::string());
    }
}

// Eight bytes as `voice` takes them (two hex digits, 0x before them or not),
// separated by spaces or commas, or the sixteen digits run together. 1 when
// *voice holds them.
int32_t lab_voice_parse(const char* text, uint8_t* voice) {
    std::vector<std::string> words(1);
    for (const char* c = text; *c != '\0'; ++c) {
        const bool separator = *c == ' ' || *c == ',' || *c == '\t' || *c == '\n' || *c == '\r';
        if (!separator) {
            words.back() += *c;
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    if (words.size() == 1 && words[0].size() == 2 * VOICE_BYTES) {
        const std::string run = words[0];
        words.clear();
        for (int i = 0; i < VOICE_BYTES; ++i) {
            words.push_back(run.substr(2 * i, 2));
        }
    }
    if (words.size() != VOICE_BYTES) {
        return 0;
    }
    uint8_t bytes[VOICE_BYTES];
    for (int i = 0; i < VOICE_BYTES; ++i) {
        if (!voice_parse_byte(words[i], &bytes[i])) {
            return 0;
        }
    }
    std::copy(bytes, bytes + VOICE_BYTES, voice);
    return 1;
}

// The voice's fields, numbered in the order the console tables them; side
// 0 is the modulator, 1 the carrier.
int32_t lab_voice_field_count() {
    return int32_t(std::size(VOICE_FIELDS));
}

const char* lab_voice_field_name(int32_t field) {
    return field_at(field) != nullptr ? VOICE_FIELDS[field].name : "";
}

int32_t lab_voice_field_max(int32_t field) {
    return field_at(field) != nullptr ? int32_t(VOICE_FIELDS[field].max) : -1;
}

int32_t lab_voice_field_modulator_only(int32_t field) {
    return field_at(field) != nullptr && VOICE_FIELDS[field].modulator_only;
}

// The field's value, or -1 for no such field.
int32_t lab_voice_field_get(const uint8_t* voice, int32_t field, int32_t side) {
    const VoiceField* at = field_at(field);
    if (!field_on(at, side)) {
        return -1;
    }
    FmPatch operators[2];
    patch_unpack(voice, operators);
    return int32_t(operators[side].*at->member);
}

// Sets the field in the voice's bytes; 0 (the voice unchanged) for no such
// field or a value out of its range.
int32_t lab_voice_field_set(uint8_t* voice, int32_t field, int32_t side, uint32_t value) {
    const VoiceField* at = field_at(field);
    if (!field_on(at, side) || value > at->max) {
        return 0;
    }
    FmPatch operators[2];
    patch_unpack(voice, operators);
    operators[side].*at->member = value;
    patch_pack(operators, voice);
    return 1;
}

// ML's multiple, times two (ML 0 gives 1: half the note); -1 for no ML.
int32_t lab_multiple_halves(int32_t ml) {
    return ml >= 0 && ml < 16 ? int32_t(patch_multiple_x2(uint32_t(ml))) : -1;
}

// The YM2413's name of instrument 0-15 (0 the user voice), or "".
const char* lab_instrument_name(int32_t instrument) {
    return instrument >= 0 && instrument <= BUILTIN_INSTRUMENTS ? INSTRUMENT_NAMES[instrument] : "";
}

// The bytes of built-in instrument 1-15 of tone set 0-2 into voice; 0 for
// no such instrument.
int32_t lab_builtin_voice(int32_t tone_set, int32_t instrument, uint8_t* voice) {
    if (tone_set < 0 || tone_set >= TONE_SETS || instrument < 1 || instrument > BUILTIN_INSTRUMENTS) {
        return 0;
    }
    voice_builtin(uint8_t(tone_set), uint8_t(instrument), voice);
    return 1;
}

// The register writes of one event, as (address, data) pairs into out (room
// for three); their count, or -1 for an event out of range.
int32_t lab_event_writes(const LabEvent* words, uint8_t* out) {
    PhraseEvent event{};
    if (!event_from_words(*words, &event)) {
        return -1;
    }
    std::vector<PhraseWrite> writes;
    phrase_event_writes(event, &writes);
    return give_writes(writes, out);
}

// The writes that start rhythm mode, as (address, data) pairs into out
// (room for sixteen); their count.
int32_t lab_rhythm_on_writes(uint8_t* out) {
    std::vector<PhraseWrite> writes;
    rhythm_on_writes(0, &writes);
    return give_writes(writes, out);
}

// Register 0x0E's write with the drums held (bit n: RHYTHM_NAMES[n]), as
// address << 8 | data.
int32_t lab_rhythm_keys_write(uint32_t rhythm_on, uint32_t held) {
    const PhraseWrite write = rhythm_keys_write(0, rhythm_on != 0, uint8_t(held));
    return write.address << 8 | write.data;
}

// The drums' names, bit n the name of n; "" past them.
const char* lab_rhythm_name(int32_t drum) {
    return drum >= 0 && drum < RHYTHM_SOUNDS ? RHYTHM_NAMES[drum] : "";
}

// Register 0x30 + channel's write as address << 8 | data, or -1.
int32_t lab_instrument_write(uint32_t channel, uint32_t instrument, uint32_t volume) {
    if (channel > 8 || instrument > 15 || volume > 15) {
        return -1;
    }
    const PhraseWrite write = phrase_instrument_write(0, uint8_t(channel), uint8_t(instrument), uint8_t(volume));
    return write.address << 8 | write.data;
}

// A phrase of the voice on tone set 0-2 lasting end_tick ticks, its events
// added in order; null when longer than lab_phrase_max_ticks() or on no
// such tone set.
Phrase* lab_phrase_new(const uint8_t* voice, uint32_t end_tick, uint32_t tone_set) {
    if (tone_set >= uint32_t(TONE_SETS)) {
        return nullptr;
    }
    Phrase phrase{};
    std::copy(voice, voice + VOICE_BYTES, phrase.voice);
    phrase.end_tick = end_tick;
    phrase.tone_set = uint8_t(tone_set);
    return new_phrase(phrase);
}

Phrase* lab_phrase_default(const uint8_t* voice) {
    return new_phrase(phrase_default(voice));
}

// The notes of a comma-separated list in turn; null when one is no note
// (lab_bad_note() then gives its text) or the phrase is too long.
Phrase* lab_phrase_of_notes(const uint8_t* voice, const char* list) {
    std::vector<ChipNote> notes;
    std::string bad;
    bad_note_out = !phrase_parse_notes(list, &notes, &bad);
    if (bad_note_out) {
        give_text(bad);
        return nullptr;
    }
    return new_phrase(phrase_of_notes(voice, notes));
}

// The note lab_phrase_of_notes() last refused, or null when it refused none.
const char* lab_bad_note() {
    return bad_note_out ? text_out.c_str() : nullptr;
}

// 0 for an event out of range, before the last one or past the end.
int32_t lab_phrase_add(Phrase* phrase, const LabEvent* words) {
    PhraseEvent event{};
    const uint32_t last = phrase->events.empty() ? 0 : phrase->events.back().tick;
    if (!event_from_words(*words, &event) || event.tick < last || event.tick > phrase->end_tick) {
        return 0;
    }
    phrase->events.push_back(event);
    return 1;
}

uint32_t lab_phrase_end_tick(const Phrase* phrase) {
    return phrase->end_tick;
}

uint32_t lab_phrase_tone_set(const Phrase* phrase) {
    return phrase->tone_set;
}

// 0 for no such event.
int32_t lab_phrase_event(const Phrase* phrase, uint32_t index, LabEvent* words) {
    if (index >= phrase->events.size()) {
        return 0;
    }
    const PhraseEvent& event = phrase->events[index];
    *words = {event.tick,       uint32_t(event.kind), event.channel, event.note.fnum, event.note.block,
              event.instrument, event.volume,         event.address, event.data};
    return 1;
}

const uint8_t* lab_phrase_vgm(const Phrase* phrase, uint32_t* size) {
    file_out = phrase_vgm(*phrase);
    *size = uint32_t(file_out.size());
    return file_out.data();
}

// At one of PHRASE_WAV_RATES; null at another rate or when no chip could
// be made.
const uint8_t* lab_phrase_wav(const Phrase* phrase, uint32_t rate, uint32_t* size) {
    const bool known = std::find(std::begin(PHRASE_WAV_RATES), std::end(PHRASE_WAV_RATES), rate)
                       != std::end(PHRASE_WAV_RATES);
    if (!known || !phrase_wav(*phrase, &file_out, rate)) {
        return nullptr;
    }
    *size = uint32_t(file_out.size());
    return file_out.data();
}

// The phrase's end tick set to where its sound has died away after its last
// event (see LAB_QUIET_TICKS); 0 when no chip could be made.
uint32_t lab_phrase_end_quiet(Phrase* phrase) {
    const uint32_t last = phrase->events.empty() ? 0 : phrase->events.back().tick;
    phrase->end_tick = std::min(last + LAB_TAIL_MAX_TICKS, LAB_PHRASE_MAX_TICKS);
    std::vector<int16_t> samples;
    if (!phrase_render(*phrase, &samples)) {
        return 0;
    }
    const uint32_t quiet = phrase_sample_of_tick(LAB_QUIET_TICKS);
    uint32_t run = 0;
    for (size_t at = phrase_sample_of_tick(last); at < samples.size(); ++at) {
        run = samples[at] >= -1 && samples[at] <= 1 ? run + 1 : 0;
        if (run == quiet) {
            // The first tick whose sample is at or past the quiet run's end.
            const uint64_t end = at + 1;
            phrase->end_tick = uint32_t((end * PHRASE_TICK_RATE + OUTPUT_SAMPLE_RATE - 1) / OUTPUT_SAMPLE_RATE);
            break;
        }
    }
    return phrase->end_tick;
}

void lab_phrase_delete(Phrase* phrase) {
    delete phrase;
}

// The envelope of operator `side` (0 modulator, 1 carrier) of the voice on
// channel 0 as the chip runs it: keyed on with the note at tick 0, off at
// key_off_tick, sampled at `points` even steps to end_tick; each level 0
// (loudest) to 127 (silent) into levels. 0 for no chip or bad arguments.
int32_t lab_envelope(const uint8_t* voice, uint32_t side, uint32_t fnum, uint32_t block, uint32_t key_off_tick,
                     uint32_t end_tick, uint32_t points, uint8_t* levels) {
    if (side > 1 || fnum > 511 || block > 7 || key_off_tick > end_tick || end_tick > LAB_PHRASE_MAX_TICKS
        || points == 0) {
        return 0;
    }
    Ym2413Chip* chip = chip_create(OUTPUT_MASTER_CLOCK, OUTPUT_SAMPLE_RATE);
    if (chip == nullptr) {
        return 0;
    }
    Phrase phrase{};
    std::copy(voice, voice + VOICE_BYTES, phrase.voice);
    const ChipNote note{uint16_t(fnum), uint8_t(block)};
    phrase.events.push_back({0, PhraseEventKind::KeyOn, 0, note, 0, 0, 0, 0});
    phrase.events.push_back({key_off_tick, PhraseEventKind::KeyOff, 0, note, 0, 0, 0, 0});
    const std::vector<PhraseWrite> writes = phrase_writes(phrase);
    size_t next = 0;
    uint32_t done = 0;
    const uint64_t samples = phrase_sample_of_tick(end_tick);
    for (uint32_t point = 0; point < points; ++point) {
        const uint32_t at = uint32_t(samples * point / points);
        for (; next < writes.size() && phrase_sample_of_tick(writes[next].tick) <= at; ++next) {
            for (const uint32_t until = phrase_sample_of_tick(writes[next].tick); done < until; ++done) {
                chip_render_mono(chip);
            }
            chip_write_register(chip, writes[next].address, writes[next].data);
        }
        for (; done <= at; ++done) {
            chip_render_mono(chip);
        }
        levels[point] = uint8_t(chip_slot_envelope(chip, side));
    }
    chip_destroy(chip);
    return 1;
}

// The voice bank. Each change gives "" or why nothing was changed.
void lab_bank_clear() {
    bank = {};
}

uint32_t lab_bank_count() {
    return uint32_t(bank.voices.size());
}

// The name of voice `index` (its bytes into voice), or null past the end.
const char* lab_bank_voice(uint32_t index, uint8_t* voice) {
    if (index >= bank.voices.size()) {
        return nullptr;
    }
    std::copy(bank.voices[index].voice, bank.voices[index].voice + VOICE_BYTES, voice);
    return give_text(bank.voices[index].name);
}

// Where voice `index` came from ("" for no comment), or null past the end.
const char* lab_bank_comment(uint32_t index) {
    return index < bank.voices.size() ? give_text(bank.voices[index].comment) : nullptr;
}

const char* lab_bank_add(const char* name, const uint8_t* voice, const char* comment) {
    BankVoice added{name, {}, comment};
    std::copy(voice, voice + VOICE_BYTES, added.voice);
    return give_text(bank_add(&bank, added));
}

const char* lab_bank_rename(uint32_t index, const char* name) {
    return give_text(bank_rename(&bank, index, name));
}

const char* lab_bank_duplicate(uint32_t index) {
    return give_text(bank_duplicate(&bank, index));
}

const char* lab_bank_delete(uint32_t index) {
    return give_text(bank_delete(&bank, index));
}

const char* lab_bank_move(uint32_t from, uint32_t to) {
    return give_text(bank_move(&bank, from, to));
}

// A VGM file's user voices as the bank, "voice 1" to "voice N" as `rip`
// names them: "" or why there is nothing to rip.
const char* lab_bank_rip(const uint8_t* data, uint32_t size, const char* source) {
    VgmRip rip;
    const std::string error = vgm_rip(data, size, &rip);
    if (error.empty()) {
        bank = vgm_rip_bank(rip, source);
    }
    return give_text(error);
}

// An instrument file, .fui (kind 0) or .dmp (kind 1): "" or what is wrong
// with it. Its voice into voice, its instrument (0 the user voice, 1-15
// built in, whose bytes voice holds) from lab_instrument_number(), its name
// from lab_instrument_name_read().
const char* lab_instrument_read(const uint8_t* data, uint32_t size, uint32_t kind, uint8_t* voice) {
    instrument_in = {};
    const std::string error = kind == 0 ? fui_read(data, size, &instrument_in) : dmp_read(data, size, &instrument_in);
    std::copy(instrument_in.voice, instrument_in.voice + VOICE_BYTES, voice);
    return give_text(error);
}

uint32_t lab_instrument_number() {
    return instrument_in.instrument;
}

const char* lab_instrument_name_read() {
    return give_text(instrument_in.name);
}

// The voice (or built-in instrument 1-15 of the tone set) as a .fui file.
const uint8_t* lab_fui(const char* name, uint32_t tone_set, uint32_t instrument, const uint8_t* voice,
                       uint32_t* size) {
    if (tone_set >= uint32_t(TONE_SETS) || instrument > uint32_t(BUILTIN_INSTRUMENTS)) {
        return nullptr;
    }
    file_out = fui_write(name, uint8_t(tone_set), uint8_t(instrument), voice);
    *size = uint32_t(file_out.size());
    return file_out.data();
}

}  // extern "C"
