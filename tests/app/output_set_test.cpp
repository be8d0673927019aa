// The output set: all targets replaced, or none.
#include "platform.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A target that can no longer be replaced when the set commits (here it has
// become a directory) leaves every target as it was, and no temporary.
TEST(OutputSet, ATargetThatCannotBeReplacedAtTheEndKeepsEveryTarget) {
    ScratchDir dir;
    write_file(dir.file("a.wav"), "old a");
    {
        OutputSet set;
        set.add(dir.file("a.wav"));
        set.add(dir.file("b.wav"));
        ASSERT_TRUE(set.check());
        for (size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(set.create(i) && set.write(i, "new", 3) && set.close(i)) << set.problem().text;
        }
        ASSERT_EQ(mkdir(dir.file("b.wav").c_str(), 0755), 0);

        EXPECT_FALSE(set.commit());
        EXPECT_EQ(set.problem().failure, OutputFailure::Replace);
        EXPECT_NE(set.problem().text.find("b.wav"), std::string::npos) << set.problem().text;
        EXPECT_NE(set.problem().text.find("no file was replaced"), std::string::npos) << set.problem().text;
    }
    EXPECT_EQ(read_file(dir.file("a.wav")), "old a");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

}  // namespace
