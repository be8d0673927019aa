/*
 * Test scaffolding. ScratchDir makes a unique temporary directory and removes it whole when
 * destroyed, first clearing the immutable flag if make_unwritable set it. WorkingDirectory changes
 * the process's current directory and restores it when destroyed. read_file and write_file move
 * whole files as bytes.
 */
#include "scratch.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns false, changing nothing, when the directory cannot be opened or the flags cannot be
// read; the set ioctl can still fail where the file system or privileges refuse it.
bool set_immutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd == -1) {
        return false;
    }
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

}  // namespace

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "vantor-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the path it created.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The flag must be cleared first, or remove_all could not delete the directory.
    if (immutable_) {
        set_immutable(path_, false);
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    std::error_code missing;
    // A missing directory sets the error code and yields nothing instead of throwing, so entries()
    // is empty after make_unwritable removed it.
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, missing)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ScratchDir::make_unwritable() {
    immutable_ = set_immutable(path_, true);
    if (immutable_) {
        const std::string probe = file("probe");
        // If a file can still be created, the flag did not take effect, so it is undone and the
        // directory is removed instead.
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd == -1) {
            return;
        }
        close(fd);
        unlink(probe.c_str());
        set_immutable(path_, false);
        immutable_ = false;
    }
    fs::remove(path_);
}

// previous_ is read in the initializer, before chdir moves away.
WorkingDirectory::WorkingDirectory(const std::string& path) : previous_(fs::current_path().string()) {
    if (chdir(path.c_str()) != 0) {
        throw std::runtime_error("cannot enter " + path);
    }
}

WorkingDirectory::~WorkingDirectory() {
    if (chdir(previous_.c_str()) != 0) {
        // A destructor cannot report the failure, so the process stops rather than go on in the
        // wrong directory.
        std::abort();
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
