// The sweep's audio for the page: Ogg Opus at 48 kHz, as long as the input.
#include "audio.h"
#include "sweep_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct OggStream {
    std::vector<std::string> first_packets;  // the first packet of each page that starts one
    uint64_t last_granule = 0;
    int pages = 0;
};

uint64_t little_endian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Walks the pages; fails the test when they do not fill the stream exactly.
OggStream read_pages(const std::vector<uint8_t>& ogg) {
    constexpr size_t HEADER = 27;
    OggStream stream;
    size_t at = 0;
    while (at < ogg.size()) {
        EXPECT_GE(ogg.size() - at, HEADER);
        EXPECT_EQ(std::memcmp(&ogg[at], "OggS", 4), 0) << "page at " << at;
        if (ogg.size() - at < HEADER || std::memcmp(&ogg[at], "OggS", 4) != 0) {
            break;
        }
        const int segments = ogg[at + 26];
        size_t body = 0;
        for (int s = 0; s < segments; ++s) {
            body += ogg[at + HEADER + size_t(s)];
        }
        const uint8_t* payload = &ogg[at + HEADER + size_t(segments)];
        stream.first_packets.emplace_back(reinterpret_cast<const char*>(payload), std::min<size_t>(body, 19));
        stream.last_granule = little_endian(&ogg[at + 6], 8);
        stream.pages += 1;
        at += HEADER + size_t(segments) + body;
    }
    EXPECT_EQ(at, ogg.size());
    return stream;
}

// Two seconds of the note at the sweep's rate.
std::vector<int16_t> two_seconds() {
    std::vector<int16_t> samples(2 * OUTPUT_SAMPLE_RATE);
    for (size_t n = 0; n < samples.size(); ++n) {
        samples[n] = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * 420.27 * double(n) / OUTPUT_SAMPLE_RATE)));
    }
    return samples;
}

TEST(Audio, OneOpusChannelAt48kHzAsLongAsTheInput) {
    const std::vector<int16_t> samples = two_seconds();
    std::vector<double> heard;
    const std::vector<uint8_t> ogg =
        encode_sweep_audio(samples.data(), samples.size(), [&heard](double done) { heard.push_back(done); });
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 1.0);

    const OggStream stream = read_pages(ogg);
    ASSERT_GE(stream.pages, 3);
    const std::string& head = stream.first_packets[0];
    ASSERT_EQ(head.size(), 19u);
    EXPECT_EQ(head.substr(0, 8), "OpusHead");
    EXPECT_EQ(head[9], 1) << "channels";
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
    EXPECT_EQ(little_endian(bytes + 12, 4), AUDIO_RATE);
    // The last granule position counts the decoded frames after the
    // encoder's delay (pre-skip): two seconds at 48 kHz.
    const uint64_t pre_skip = little_endian(bytes + 10, 2);
    EXPECT_EQ(stream.last_granule - pre_skip, 2 * AUDIO_RATE);
}

TEST(Audio, TheSameSamplesGiveTheSameBytes) {
    const std::vector<int16_t> samples = two_seconds();
    EXPECT_EQ(encode_sweep_audio(samples.data(), samples.size(), [](double) {}),
              encode_sweep_audio(samples.data(), samples.size(), [](double) {}));
}

}  // namespace
