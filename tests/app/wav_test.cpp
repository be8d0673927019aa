/*
 * Tests three helpers: WavHeader::store, which writes a fixed header into a caller's buffer;
 * write_whole_file, which replaces a file's contents and returns an error text; and
 * tracked_global_alloc, which keeps a registry of allocated blocks that a call with size 0 is
 * expected to empty. Each WriteWholeFile test works in a fresh ScratchDir and checks both the
 * returned text and the directory listing, so a stray temporary file beside the target fails the
 * test.
 */
#include "scratch.h"
#include "texts.h"
#include "sweep_image.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(WavHeader, StoresTheFortyFourBytesOfTheSweepFile) {
    const uint8_t expected[WAV_HEADER_BYTES] = {
        0x52, 0x49, 0x46, 0x46, 0x24, 0x00, 0x9E, 0x01, 0x57, 0x41, 0x56, 0x45,
        0x66, 0x6D, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
        0x34, 0xC2, 0x00, 0x00, 0x68, 0x84, 0x01, 0x00, 0x02, 0x00, 0x10, 0x00,
        0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x9E, 0x01};
    // One byte past the header holds a sentinel, so a store that writes beyond WAV_HEADER_BYTES
    // changes it and fails the last check.
    uint8_t header[WAV_HEADER_BYTES + 1];
    header[WAV_HEADER_BYTES] = 0xA5;
    WavHeader::store(header);
    EXPECT_EQ(std::vector<uint8_t>(header, header + WAV_HEADER_BYTES),
              std::vector<uint8_t>(expected, expected + WAV_HEADER_BYTES));
    EXPECT_EQ(header[WAV_HEADER_BYTES], 0xA5) << "wrote past the header";
}

class WriteWholeFile : public ::testing::Test {
protected:
    std::string write(const std::string& content, const std::string& name) {
        // Returns the helper's error text, which is empty on success; the size is narrowed to
        // uint32_t.
        return write_whole_file(content.data(), uint32_t(content.size()), dir.file(name));
    }

    ScratchDir dir;
    // The previous file is 2000 bytes longer than the new data, so a write that overwrote in place
    // without truncating would leave trailing 'p' bytes and fail the content check.
    const std::string previous = std::string(5000, 'p');
    const std::string data = std::string(3000, 'd');
};

TEST_F(WriteWholeFile, ReplacesALongerFileCompletelyWithAnOrdinaryMode) {
    write_file(dir.file("out.wav"), previous);

    EXPECT_EQ(write(data, "out.wav"), "");

    EXPECT_EQ(read_file(dir.file("out.wav")), data);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
    // The umask can only be read by setting it, so it is set to 0 and the old value restored at
    // once; with a mask of 022 the expected mode is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status = {};
    ASSERT_EQ(stat(dir.file("out.wav").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(WriteWholeFile, CannotCreateInADirectoryThatTakesNoFiles) {
    dir.make_unwritable();

    EXPECT_EQ(write(data, "out.wav"), TEXT_CANNOT_CREATE);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST_F(WriteWholeFile, CannotCreateOverADirectoryAndLeavesNoTemporaryFile) {
    // A directory under the target name makes creation fail, and the listing then shows that
    // nothing else was left beside it.
    ASSERT_EQ(mkdir(dir.file("out.wav").c_str(), 0755), 0);

    EXPECT_EQ(write(data, "out.wav"), TEXT_CANNOT_CREATE);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
}

// A write that fails part-way, here through the file-size limit, reports the
// failure and leaves the previous file as it was. The limit applies to the
// whole process, so a child takes it.
TEST_F(WriteWholeFile, AFailedWriteKeepsThePreviousFile) {
    write_file(dir.file("out.wav"), previous);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // With a 1024-byte limit the 3000-byte write exceeds it; SIGXFSZ would end the child by
        // default, so it is ignored and the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string text = write(data, "out.wav");
        // _exit skips destructors and atexit handlers, so only the parent runs the fixture's
        // teardown; the exit code carries the outcome back.
        _exit(text == TEXT_CANNOT_WRITE ? 0 : text.empty() ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: another error text";

    EXPECT_EQ(read_file(dir.file("out.wav")), previous);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
}

class TrackedGlobalAlloc : public ::testing::Test {
protected:
    // Emptying the registry after each test keeps blocks, including a full registry, from carrying
    // into the next test.
    void TearDown() override { tracked_global_alloc(0); }
};

TEST_F(TrackedGlobalAlloc, ReleaseWithNothingRecordedChangesNothing) {
    EXPECT_EQ(tracked_global_alloc(0), nullptr);
    EXPECT_EQ(g_tracked_blocks.count, 0);
    for (void* entry : g_tracked_blocks.entries) {
        EXPECT_EQ(entry, nullptr);
    }
}

TEST_F(TrackedGlobalAlloc, RecordsBlocksInOrderAndReleasesThemAll) {
    void* blocks[3];
    for (int i = 0; i < 3; ++i) {
        blocks[i] = tracked_global_alloc(64 * (i + 1));
        ASSERT_NE(blocks[i], nullptr);
        // Writing the last byte of each block (offsets 63, 127, 191) checks that the whole
        // requested size is usable.
        static_cast<char*>(blocks[i])[64 * (i + 1) - 1] = 1;
    }
    ASSERT_EQ(g_tracked_blocks.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_tracked_blocks.entries[i], blocks[i]);
    }

    EXPECT_EQ(tracked_global_alloc(0), nullptr);

    EXPECT_EQ(g_tracked_blocks.count, 0);
    for (void* entry : g_tracked_blocks.entries) {
        EXPECT_EQ(entry, nullptr);
    }
}

TEST_F(TrackedGlobalAlloc, AFullRegistryRefusesMoreBlocks) {
    // Exactly TRACKED_BLOCKS_MAX requests succeed; the next returns nullptr and leaves the count
    // at the maximum.
    for (int i = 0; i < TRACKED_BLOCKS_MAX; ++i) {
        ASSERT_NE(tracked_global_alloc(8), nullptr);
    }
    EXPECT_EQ(tracked_global_alloc(8), nullptr);
    EXPECT_EQ(g_tracked_blocks.count, TRACKED_BLOCKS_MAX);
}

}  // namespace
