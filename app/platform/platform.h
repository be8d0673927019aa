// What the sweep needs from the operating system: timing, plain memory
// blocks, and a file that replaces its target only when it is complete.
// platform_posix.cpp and platform_windows.cpp implement it.
#ifndef VANTOR_PLATFORM_H
#define VANTOR_PLATFORM_H

#include <cstdint>
#include <string>

// High-resolution counter; false when there is none.
bool platform_counter_frequency(int64_t* counts_per_second);
int64_t platform_counter();
// Wall-clock milliseconds since the process started.
long platform_clock_ms();

void* platform_block_alloc(uint32_t bytes);
void platform_block_free(void* block);

// A new file written under a temporary name in the target's directory and
// renamed over the target by commit(), with the target's permission bits
// where it exists. A target with no write bit is refused. Until then the
// target is untouched; a file that is not committed is removed when the
// object goes.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    bool create(const std::string& target);  // UTF-8 name
    bool write(const void* data, uint32_t size);  // all bytes or false
    bool close();  // flushes to disk first
    bool commit();  // after close(): replaces the target

private:
    std::string target_;
    std::string temporary_;
    intptr_t handle_ = -1;  // platform file handle while open
    bool committed_ = false;
};

#endif
