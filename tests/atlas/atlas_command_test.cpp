// ym2413-vantor atlas, run as a user would run it.
#include "atlas.h"
#include "console_run.h"
#include "digest.h"
#include "scratch.h"
#include "sweep_job.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t PAGE_LIMIT_BYTES = 8u << 20;
constexpr char PAGE_NAME[] = "ym2413_atlas.html";
constexpr char PICTURE_NAME[] = "ym2413_atlas.png";

// The recorded SHA-256 of each atlas file, by name, as sha256sum writes them.
std::map<std::string, std::string> recorded_atlas_hashes() {
    std::ifstream in(VANTOR_TEST_DATA_DIR "/atlas.sha256");
    std::map<std::string, std::string> hashes;
    std::string hash;
    std::string name;
    while (in >> hash >> name) {
        hashes[name] = hash;
    }
    return hashes;
}

// The page less the voice lab's inlined scripts (its chip module, worklet
// and code), which the lab's own tests hold to: those three elements stand
// around the worklet's and are emptied.
std::string page_outside_lab_scripts(const std::string& page) {
    std::vector<std::pair<size_t, size_t>> contents;  // each script element's content
    for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at)) {
        const size_t from = page.find('>', at) + 1;
        const size_t to = page.find("</script>", from);
        contents.emplace_back(from, to);
        at = to;
    }
    const size_t worklet = page.find("<script id=\"lab-worklet\"");
    size_t index = 0;
    while (index < contents.size() && contents[index].first < worklet) {
        ++index;
    }
    EXPECT_TRUE(index >= 1 && index + 1 < contents.size()) << "the lab's scripts are not where they were";
    if (index < 1 || index + 1 >= contents.size()) {
        return page;
    }
    std::string outside = page;
    for (size_t i = index + 2; i-- > index - 1;) {
        outside.erase(contents[i].first, contents[i].second - contents[i].first);
    }
    return outside;
}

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
        std::string(TEXT_ATLAS_WROTE) + " " + PAGE_NAME + ", " + PICTURE_NAME + "\n";
    const std::vector<std::string> files = {PAGE_NAME, PICTURE_NAME, SWEEP_FILE_NAME};

    const ConsoleRun first = run_console(dir.path(), {"atlas"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, std::string(TEXT_ENDED) + "\n" + wrote);
    expect_progress_lines(first.err);
    ASSERT_EQ(dir.entries(), files);
    const std::string page = read_file(dir.file(PAGE_NAME));
    const std::string picture = read_file(dir.file(PICTURE_NAME));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_LE(page.size(), PAGE_LIMIT_BYTES);
    EXPECT_EQ(picture.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
    // Today's atlas, byte for byte: its picture, and its page outside the
    // lab's scripts.
    std::map<std::string, std::string> recorded = recorded_atlas_hashes();
    EXPECT_EQ(sha256_hex(picture.data(), picture.size()), recorded[PICTURE_NAME]);
    const std::string outside = page_outside_lab_scripts(page);
    EXPECT_EQ(sha256_hex(outside.data(), outside.size()), recorded[PAGE_NAME]);

    write_file(dir.file(PICTURE_NAME), "earlier");
    const ConsoleRun second = run_console(dir.path(), {"atlas"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, wrote);
    expect_progress_lines(second.err);
    EXPECT_EQ(dir.entries(), files);
    EXPECT_EQ(read_file(dir.file(PICTURE_NAME)), picture);
    EXPECT_EQ(read_file(dir.file(PAGE_NAME)), page);
}

}  // namespace
