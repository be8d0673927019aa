// The contrived targets of the match benchmark, and the check of an answer.
//   match_targets make DIR COUNT SEED: DIR/target_NN.wav and DIR/targets.txt
//     (NN, the voice bytes, F-number@block, volume), musical random voices
//     at random notes C3-C6 and volumes 0-4, each keyed on for 49,716
//     samples and released for 24,858;
//   match_targets check TARGET.wav RESULT.json [VOLUME]: "exact" (exit 0)
//     when the first candidate, rendered the same way with the answer's
//     key-off (and at VOLUME when given: the truth's volume, for a target
//     made quieter), gives the target's samples;
//   match_targets builtins PREFIX NOTE HOLD RELEASE: PREFIX_II.wav, each
//     built-in instrument II (1-15) at volume 0 on NOTE (F-number@block or a
//     MIDI note), keyed on for HOLD samples and off for RELEASE.
#include "match_answer.h"
#include "parse.h"
#include "voice_formats.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t HOLD = 49716;
constexpr uint32_t RELEASE = 24858;
constexpr int MIN_PEAK = 400;

struct Draw {
    std::mt19937 random;
    int in(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; }
};

void draw_common(Draw* d, FmPatch* p) {
    p->tremolo = d->chance(0.15);
    p->vibrato = d->chance(0.20);
    p->sustained = d->chance(0.60);
    p->key_scale_rate = d->chance(0.30);
    p->key_scale_level = uint32_t(d->in(0, 3));
    p->half_wave = d->chance(0.30);
}

void draw_voice(Draw* d, uint8_t voice[VOICE_BYTES]) {
    FmPatch p[2] = {};
    FmPatch& m = p[0];
    FmPatch& c = p[1];
    draw_common(d, &m);
    draw_common(d, &c);
    c.attack = uint32_t(d->in(8, 15));
    c.decay = uint32_t(d->in(0, 9));
    c.sustain_level = uint32_t(d->in(0, 11));
    c.release = uint32_t(d->in(3, 12));
    static constexpr uint32_t RARE_MULTIPLES[] = {0, 3, 4};
    c.multiple = d->chance(0.8) ? uint32_t(d->in(1, 2)) : RARE_MULTIPLES[d->in(0, 2)];
    m.multiple = uint32_t(d->in(0, 15));
    const double level = std::normal_distribution<double>(28, 12)(d->random);
    m.total_level = uint32_t(std::min(63.0, std::max(0.0, std::round(level))));
    m.feedback = uint32_t(d->in(0, 7));
    m.attack = uint32_t(d->in(6, 15));
    m.decay = uint32_t(d->in(0, 11));
    m.sustain_level = uint32_t(d->in(0, 15));
    m.release = uint32_t(d->in(0, 15));
    patch_pack(p, voice);
}

int make(const std::string& dir, int count, unsigned seed) {
    Draw d{std::mt19937(seed)};
    std::ofstream list(dir + "/targets.txt");
    for (int i = 0; i < count; ++i) {
        for (;;) {
            uint8_t voice[VOICE_BYTES];
            draw_voice(&d, voice);
            ChipNote note;
            note_from_midi(d.in(48, 84), &note);
            const uint8_t volume = uint8_t(d.in(0, 4));
            const std::vector<int16_t> samples = render_note(voice, 0, volume, note, HOLD, RELEASE);
            int peak = 0;
            for (int16_t s : samples) {
                peak = std::max(peak, std::abs(int(s)));
            }
            if (peak < MIN_PEAK) {
                continue;
            }
            char name[32];
            std::snprintf(name, sizeof name, "target_%02d", i);
            std::ofstream(dir + "/" + name + ".wav", std::ios::binary) << note_wav(samples);
            list << name << " " << voice_hex(voice) << " " << note.fnum << "@" << int(note.block) << " "
                 << int(volume) << "\n";
            break;
        }
    }
    return 0;
}

int check(const std::string& target_path, const std::string& json_path, int volume) {
    std::ifstream target(target_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << target.rdbuf();
    const std::string wav = bytes.str();
    nlohmann::ordered_json result = nlohmann::ordered_json::parse(std::ifstream(json_path));
    if (result["candidates"].empty()) {
        std::puts("none");
        return 1;
    }
    if (volume >= 0) {
        result["candidates"][0]["volume"] = volume;
    }
    const std::vector<int16_t> samples = render_candidate(result, 0, HOLD + RELEASE);
    const bool same = wav.size() == WAV_HEADER_BYTES + samples.size() * 2 &&
                      std::memcmp(wav.data() + WAV_HEADER_BYTES, samples.data(), samples.size() * 2) == 0;
    std::puts(same ? "exact" : "differs");
    return same ? 0 : 1;
}

// A note as every command takes one, or a MIDI note number.
bool parse_note(const std::string& text, ChipNote* note) {
    int64_t midi = 0;
    return note_parse(text, note) || (parse_decimal(text, 0, 127, &midi) && note_from_midi(int(midi), note));
}

int builtins(const std::string& prefix, const ChipNote& note, uint32_t hold, uint32_t release) {
    static constexpr uint8_t NO_VOICE[VOICE_BYTES] = {};
    for (uint8_t instrument = 1; instrument <= 15; ++instrument) {
        char name[16];
        std::snprintf(name, sizeof name, "_%02u.wav", unsigned(instrument));
        std::ofstream out(prefix + name, std::ios::binary);
        out << note_wav(render_note(NO_VOICE, instrument, 0, note, hold, release));
        if (!out) {
            std::perror((prefix + name).c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "make") == 0) {
        return make(argv[2], std::atoi(argv[3]), unsigned(std::atoi(argv[4])));
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "check") == 0) {
        return check(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : -1);
    }
    ChipNote note;
    if (argc == 6 && std::strcmp(argv[1], "builtins") == 0 && parse_note(argv[3], &note)) {
        return builtins(argv[2], note, uint32_t(std::atoi(argv[4])), uint32_t(std::atoi(argv[5])));
    }
    std::fprintf(stderr,
                 "usage: match_targets make DIR COUNT SEED | check TARGET.wav RESULT.json [VOLUME] |\n"
                 "       builtins PREFIX NOTE HOLD RELEASE\n");
    return 2;
}
