// The atlas of a described sweep, made by the console program: its files
// beside the sweep, and what it refuses.
#include "console_run.h"
#include "scratch.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sweep is made first with the console's --vary form, then atlas runs on its .json. The page
// and picture take the sweep's stem plus "_atlas", with the space and parentheses kept.
TEST(SweepAtlas, WritesThePageAndPictureBesideADescribedSweep) {
    ScratchDir dir;
    // A name with characters the picture's font lacks.
    ASSERT_EQ(run_console(dir.path(), {"--vary", "note=C3,G3", "--vary", "car.KSL=0-3", "--samples", "500",
                                       "-o", "my_sweep (1).wav"})
                  .status,
              0);
    const ConsoleRun run = run_console(dir.path(), {"atlas", "--sweep", "my_sweep (1).json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(TEXT_ATLAS_WROTE) + " my_sweep (1)_atlas.html, my_sweep (1)_atlas.png\n");
    // The atlas adds exactly the page and the picture beside the sweep's own two files.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"my_sweep (1).json", "my_sweep (1).wav",
                                                       "my_sweep (1)_atlas.html", "my_sweep (1)_atlas.png"}));
    const std::string page = read_file(dir.file("my_sweep (1)_atlas.html"));
    // The page's data lists each varied field with its values written out, car.KSL=0-3 becoming
    // four values.
    EXPECT_NE(page.find("\"fields\":[{\"name\":\"note\",\"values\":[\"C3\",\"G3\"]},"
                        "{\"name\":\"car.KSL\",\"values\":[\"0\",\"1\",\"2\",\"3\"]}"),
              std::string::npos);
    // rfind at 0: the picture must start with the PNG signature.
    EXPECT_EQ(read_file(dir.file("my_sweep (1)_atlas.png")).rfind("\x89PNG\r\n\x1a\n", 0), 0u);
}

TEST(SweepAtlas, RefusesWhatItCannotShowAndWritesNothing) {
    ScratchDir dir;
    // Five varied fields; the atlas refuses them with TEXT_ATLAS_FIELDS followed by the count.
    const std::vector<std::string> five = {"--vary", "vol=0,1", "--vary", "mod.AM=0-1", "--vary", "mod.VIB=0-1",
                                           "--vary", "mod.EG=0-1", "--vary", "mod.KSR=0-1", "--samples", "10",
                                           "-o", "five.wav"};
    ASSERT_EQ(run_console(dir.path(), five).status, 0);
    ASSERT_EQ(run_console(dir.path(), {"--vary", "vol=0,1", "--samples", "10", "-o", "short.wav"}).status, 0);
    // short.wav's description stays, but the audio no longer matches it.
    write_file(dir.file("short.wav"), "not the sweep");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } const cases[] = {
        {{"atlas", "--sweep", "five.wav"}, std::string(TEXT_ATLAS_FIELDS) + "5"},
        {{"atlas", "--sweep", "short.wav"}, std::string("short.wav") + TEXT_ATLAS_NOT_DESCRIBED},
        {{"atlas", "--sweep", "none.wav"}, "none.json: cannot be read"},
    };
    // For none.wav the error names none.json, the description beside it. These refusals exit with
    // 1, where usage mistakes exit with 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const ConsoleRun run = run_console(dir.path(), c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string(TEXT_CONSOLE_NAME) + ": " + c.err), std::string::npos) << run.err;
    }
    // The refused runs leave the directory exactly as the two sweeps left it.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"five.json", "five.wav", "short.json", "short.wav"}));
}

}  // namespace
