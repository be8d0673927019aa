// The page around the picture and the audio.
#include "page.h"
#include "sweep_description.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Each char is converted to uint8_t, so a char such as '\xff' becomes 255 whether char is signed
// or not.
std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Page, Base64AsTheStandardWritesIt) {
    // Inputs of zero to six bytes cover every length modulo 3, so the unpadded form and both one
    // and two '=' pads appear. The two high bytes reach the last digit, '/'.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64(bytes_of(plain)), encoded) << plain;
    }
}

TEST(Page, CarriesThePictureTheAudioAndEveryStepsRegisters) {
    const std::vector<uint8_t> png = bytes_of("\x89PNG picture");
    const std::vector<uint8_t> ogg = bytes_of("OggS audio");
    const std::string page = build_page(sweep_default_description(), png, ogg);

    // rfind from position 0 can only match at the start, so this checks that the page begins with
    // the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("src=\"data:image/png;base64," + base64(png) + "\""), std::string::npos);
    EXPECT_NE(page.find(">" + base64(ogg) + "</script>"), std::string::npos);
    // Every template marker must have been replaced; one left over would mean part of the page was
    // never filled.
    for (const char* marker : {"{{data}}", "{{image}}", "{{audio}}", "{{atlas_style}}", "{{atlas_script}}",
                               "{{lab_style}}", "{{lab_markup}}", "{{lab_script}}", "{{lab_worklet}}", "{{lab_module}}"}) {
        EXPECT_EQ(page.find(marker), std::string::npos) << marker;
    }

    // Each step's voice, then registers 10, 20 and 30 of channel 0: F-number
    // 277, block 4, key on; the user voice at volume 0.
    constexpr uint8_t NOTE_INSTRUMENT_VOLUME[] = {0x15, 0x19, 0x00};
    std::vector<uint8_t> registers;
    // Rebuilds the bytes the page should carry, in step order: the voice bytes from the sweep's
    // own program, then the three fixed channel bytes.
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        RegisterWrite program[SWEEP_WRITES_PER_STEP];
        sweep_describe_program(sweep_default_description(), uint64_t(j), program);
        for (int i = 0; i < VOICE_BYTES; ++i) {
            registers.push_back(program[i].data);
        }
        registers.insert(registers.end(), std::begin(NOTE_INSTRUMENT_VOLUME), std::end(NOTE_INSTRUMENT_VOLUME));
    }
    // 11 writes per step are the eight voice bytes plus the three channel registers.
    EXPECT_NE(page.find("\"writesPerStep\":11,"), std::string::npos);
    // All steps' bytes are joined first and base64-encoded once, so this also checks their order.
    EXPECT_NE(page.find("\"registers\":\"" + base64(registers) + "\""), std::string::npos);
    // Nothing on the page reaches beyond it (no base64 digit is a colon).
    EXPECT_EQ(page.find("://"), std::string::npos);
}

}  // namespace
