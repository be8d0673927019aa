// ym2413-vantor atlas, run as a user would run it.
#include "atlas.h"
#include "console_run.h"
#include "scratch.h"
#include "sweep_job.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t PAGE_LIMIT_BYTES = 8u << 20;

// Without a terminal, progress comes as lines of the time left.
void expect_progress_lines(const std::string& err) {
    size_t line_start = 0;
    while (line_start < err.size()) {
        const size_t line_end = err.find('\n', line_start);
        ASSERT_NE(line_end, std::string::npos);
        const std::string line = err.substr(line_start, line_end - line_start);
        EXPECT_EQ(line.rfind(TEXT_REMAINING_BEFORE, 0), 0u) << line;
        line_start = line_end + 1;
    }
}

// The sweep is rendered first when it is missing; a second run replaces the
// atlas from the file that is there now.
TEST(AtlasCommand, WritesThePageAndThePictureBesideTheSweep) {
    ScratchDir dir;
    const std::string wrote =
        std::string(TEXT_ATLAS_WROTE) + " " + ATLAS_PAGE_NAME + ", " + ATLAS_PICTURE_NAME + "\n";
    const std::vector<std::string> files = {ATLAS_PAGE_NAME, ATLAS_PICTURE_NAME, SWEEP_FILE_NAME};

    const ConsoleRun first = run_console(dir.path(), {"atlas"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, std::string(TEXT_ENDED) + "\n" + wrote);
    expect_progress_lines(first.err);
    ASSERT_EQ(dir.entries(), files);
    const std::string page = read_file(dir.file(ATLAS_PAGE_NAME));
    const std::string picture = read_file(dir.file(ATLAS_PICTURE_NAME));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_LE(page.size(), PAGE_LIMIT_BYTES);
    EXPECT_EQ(picture.rfind("\x89PNG\r\n\x1a\n", 0), 0u);

    write_file(dir.file(ATLAS_PICTURE_NAME), "earlier");
    const ConsoleRun second = run_console(dir.path(), {"atlas"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, wrote);
    expect_progress_lines(second.err);
    EXPECT_EQ(dir.entries(), files);
    EXPECT_EQ(read_file(dir.file(ATLAS_PICTURE_NAME)), picture);
    EXPECT_EQ(read_file(dir.file(ATLAS_PAGE_NAME)), page);
}

}  // namespace
