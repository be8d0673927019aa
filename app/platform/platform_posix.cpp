#include "platform.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point process_start = SteadyClock::now();

}  // namespace

bool platform_counter_frequency(int64_t* counts_per_second) {
    *counts_per_second = 1000000000;
    return true;
}

int64_t platform_counter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

long platform_clock_ms() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 SteadyClock::now() - process_start)
                                 .count());
}

void* platform_block_alloc(uint32_t bytes) {
    return std::malloc(bytes);
}

void platform_block_free(void* block) {
    std::free(block);
}

ReplacingFile::~ReplacingFile() {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
    }
    if (!temporary_.empty() && !committed_) {
        ::unlink(temporary_.c_str());
    }
}

bool ReplacingFile::create(const std::string& target) {
    target_ = target;
    // A plain create would give the new file this mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    // A target that nobody may write is not replaced, whoever runs this; a
    // replaced one keeps its permission bits.
    struct stat existing = {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if ((existing.st_mode & 0222) == 0) {
            return false;
        }
        mode = existing.st_mode & 0777;
    }
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkstemp(name.data());
    if (fd == -1) {
        return false;
    }
    handle_ = fd;
    temporary_ = name.data();
    // mkstemp makes the file private.
    return ::fchmod(fd, mode) == 0;
}

bool ReplacingFile::write(const void* data, uint32_t size) {
    const char* next = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(static_cast<int>(handle_), next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool ReplacingFile::close() {
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool ReplacingFile::commit() {
    committed_ = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    return committed_;
}
