// Reading the sweep file back, and the atlas command on files that are not
// this sweep's.
#include "console_run.h"
#include "scratch.h"
#include "sweep_file.h"
#include "sweep_job.h"
#include "texts.h"
#include "sweep_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Today's sweep, its file at `path`.
SweepDescription today_at(const std::string& path) {
    SweepDescription d = sweep_default_description();
    d.file = path;
    return d;
}

// A file of the sweep's format whose sample n is n's low 16 bits, so that
// both bytes of every sample and their order show.
std::string numbered_sweep_file() {
    std::string file(WAV_IMAGE_BYTES, '\0');
    WavHeader::store(reinterpret_cast<uint8_t*>(file.data()));
    for (uint32_t n = 0; n < SWEEP_SAMPLES; ++n) {
        file[WAV_HEADER_BYTES + 2 * n] = char(n & 0xFF);
        file[WAV_HEADER_BYTES + 2 * n + 1] = char((n >> 8) & 0xFF);
    }
    return file;
}

TEST(SweepFile, ReadsEverySampleLittleEndian) {
    ScratchDir dir;
    write_file(dir.file(SWEEP_FILE_NAME), numbered_sweep_file());
    std::vector<int16_t> samples;
    ASSERT_EQ(read_sweep_file(today_at(dir.file(SWEEP_FILE_NAME)), samples), "");
    ASSERT_EQ(samples.size(), SWEEP_SAMPLES);
    for (uint32_t n = 0; n < SWEEP_SAMPLES; ++n) {
        ASSERT_EQ(uint16_t(samples[n]), uint16_t(n)) << n;
    }
}

// Files that are not the sweep's: each is refused and left as it is, and
// the atlas command writes nothing.
TEST(SweepFile, AnythingElseIsRefusedAndNothingIsWritten) {
    std::string other_rate = numbered_sweep_file();
    other_rate[24] = char(0x44);  // 44,100 Hz
    other_rate[25] = char(0xAC);
    const struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"one sample short", numbered_sweep_file().substr(0, WAV_IMAGE_BYTES - 2)},
        {"one byte more", numbered_sweep_file() + "x"},
        {"another sample rate", other_rate},
        {"not a WAV file", std::string(WAV_IMAGE_BYTES, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file(SWEEP_FILE_NAME);
        write_file(path, c.content);
        std::vector<int16_t> samples;
        EXPECT_EQ(read_sweep_file(today_at(path), samples), path + TEXT_ATLAS_NOT_A_SWEEP);

        const ConsoleRun run = run_console(dir.path(), {"atlas"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string(SWEEP_FILE_NAME) + TEXT_ATLAS_NOT_A_SWEEP), std::string::npos)
            << run.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{SWEEP_FILE_NAME});
        EXPECT_EQ(read_file(path), c.content);
    }
}

TEST(SweepFile, AFileThatCannotBeReadIsSaidSo) {
    ScratchDir dir;
    std::vector<int16_t> samples;
    const std::string path = dir.file("missing.wav");
    EXPECT_EQ(read_sweep_file(today_at(path), samples), path + TEXT_ATLAS_CANNOT_READ + " (No such file or directory)");
}

}  // namespace
