// ym2413-vantor lab, run as a user runs it.
#include "console_run.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The page holds every part the build puts in, none of its markers, and
// nothing it would load from elsewhere.
TEST(LabCommand, WritesTheWholeLabPageInTheCurrentDirectory) {
    ScratchDir dir;
    // An earlier page stands in the way; the entries check below shows it replaced in place with
    // no temporary left.
    write_file(dir.file("ym2413_lab.html"), "earlier");
    const ConsoleRun run = run_console(dir.path(), {"lab"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote ym2413_lab.html\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ym2413_lab.html"});
    const std::string page = read_file(dir.file("ym2413_lab.html"));
    for (const char* part : {"<title>YM2413 Vantor voice lab</title>", "#lab-keys", "id=\"lab-panel\"",
                             "registerProcessor(\"ym2413-lab\"", "var VantorLab = ", "voicePanel", "</html>"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    // A marker left in the page would mean one part was not put in.
    for (const char* marker : {"{{lab_style}}", "{{lab_markup}}", "{{lab_script}}", "{{lab_worklet}}", "{{lab_module}}"}) {
        EXPECT_EQ(page.find(marker), std::string::npos) << marker;
    }
    // No src= pointing at an http or https address, so the page loads nothing from elsewhere.
    EXPECT_EQ(page.find("src=\"http"), std::string::npos);
}

TEST(LabCommand, BadUseOrAnUnwritableDirectoryLeavesNoFile) {
    ScratchDir unwritable;
    // A directory the program cannot create files in: the run fails with status 1 and an error
    // naming the page.
    unwritable.make_unwritable();
    ScratchDir dir;
    struct Case {
        std::string dir;
        std::vector<std::string> args;
        int status;
        std::string error;
    } const cases[] = {
        {dir.path(), {"lab", "extra"}, 2, "expected 'lab'"},
        {unwritable.path(), {"lab"}, 1, "ym2413_lab.html: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ConsoleRun run = run_console(c.dir, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("ym2413-vantor: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // The bad-use run wrote nothing in dir.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
