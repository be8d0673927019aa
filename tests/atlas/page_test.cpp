// The page around the picture and the audio.
#include "page.h"
#include "step_lookup.h"
#include "sweep_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Page, Base64AsTheStandardWritesIt) {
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
    const std::string page = build_page(png, ogg);

    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("src=\"data:image/png;base64," + base64(png) + "\""), std::string::npos);
    EXPECT_NE(page.find(">" + base64(ogg) + "</script>"), std::string::npos);
    EXPECT_EQ(page.find("{{"), std::string::npos);

    std::vector<uint8_t> registers;
    for (int j = 0; j < SWEEP_STEPS; ++j) {
        uint8_t voice[USER_VOICE_BYTES];
        step_user_voice(j, voice);
        registers.insert(registers.end(), voice, voice + USER_VOICE_BYTES);
    }
    EXPECT_NE(page.find("\"registers\":\"" + base64(registers) + "\""), std::string::npos);
    // Nothing on the page reaches beyond it (no base64 digit is a colon).
    EXPECT_EQ(page.find("://"), std::string::npos);
}

}  // namespace
