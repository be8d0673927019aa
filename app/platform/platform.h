// What every command needs from the operating system: timing, plain memory
// blocks, the set of files a command writes, all or none, and the opener of
// the files it reads. output_set.cpp holds what does not depend on the
// system; platform_posix.cpp and platform_windows.cpp the rest.
#ifndef VANTOR_PLATFORM_H
#define VANTOR_PLATFORM_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// High-resolution counter; false when there is none.
bool platform_counter_frequency(int64_t* counts_per_second);
int64_t platform_counter();
// Wall-clock milliseconds since the process started.
long platform_clock_ms();

void* platform_block_alloc(uint32_t bytes);
void platform_block_free(void* block);

// The files one command writes, all or none: every target is registered
// and checked before any work, written under a short temporary name beside
// the file it replaces (a symbolic link is followed, and stays), and put in
// place only by commit(), which first makes sure every rename can succeed.
// A replaced file keeps its permission bits. Temporaries not renamed are
// removed when the set goes.
enum class OutputFailure {
    None,
    Usage,    // the names themselves: not UTF-8, or two of them one file
    Refused,  // a target that is not a regular file, has no write bit, or a link not to follow
    Create,   // a temporary file could not be made
    Write,    // nor written and flushed
    Replace,  // nor put in place
};

struct OutputProblem {
    OutputFailure failure = OutputFailure::None;
    std::string text;  // the file and the reason
};

// One target as the platform sees it.
struct OutputTarget {
    std::string name;       // as given, UTF-8
    std::string path;       // the file replaced: links followed
    std::string identity;   // the same for two names of one file
    std::string temporary;  // while one exists
    intptr_t handle = -1;   // platform file handle while open
    bool renamed = false;
};

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();

    // Registers a target; returns its index.
    size_t add(const std::string& target);
    // Every target, before any work. This and the rest return false with
    // problem() set.
    bool check();
    // After check(): the temporary file of target i.
    bool create(size_t i);
    bool write(size_t i, const void* data, uint32_t size);  // all bytes or false
    bool close(size_t i);  // flushes to disk first
    // After every close(): all targets replaced, or, when one rename still
    // fails, problem() names it and those already replaced.
    bool commit();
    const OutputProblem& problem() const { return problem_; }

private:
    bool fail(OutputFailure failure, const std::string& text);

    std::vector<OutputTarget> targets_;
    OutputProblem problem_;
};

// A whole file's bytes.
struct OutputFile {
    std::string target;
    const void* data;
    uint32_t size;
};

// The targets checked as an OutputSet checks them before any work.
OutputProblem output_check(const std::vector<std::string>& targets);

// Writes all the files or none, through one OutputSet.
OutputProblem output_write_files(const std::vector<OutputFile>& files);

// What OutputSet asks of the platform; each returns false with `reason`.
// Resolves the path and identity of a target, refusing one that may not be
// replaced.
bool platform_output_resolve(OutputTarget* target, std::string* reason);
bool platform_output_create(OutputTarget* target, std::string* reason);
bool platform_output_write(OutputTarget* target, const void* data, uint32_t size, std::string* reason);
bool platform_output_close(OutputTarget* target, std::string* reason);
// Whether the closed temporary can still be renamed over its target.
bool platform_output_renamable(const OutputTarget& target, std::string* reason);
bool platform_output_rename(OutputTarget* target, std::string* reason);
// Closes and removes a temporary that is not renamed.
void platform_output_discard(OutputTarget* target);
// Runs a set's renames with stops held back until they are all done (on
// POSIX, the stop signals), so that a stop never finds them half done.
bool platform_renames_held(const std::function<bool()>& renames);

// From now on a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) removes every
// temporary output file and ends the process with 128 + the signal (the
// Linux programs). Work with a stop of its own (the sweep, match) installs
// its handlers over these while it runs.
void platform_exit_on_stop();

// A file a command reads (the Linux programs): only a regular file is
// opened, so that a FIFO or a device never blocks or floods a reader.
// Failures set reason().
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool open(const std::string& path);
    uint64_t size() const { return size_; }
    bool read(void* data, size_t size);  // exactly size bytes
    const std::string& reason() const { return reason_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string reason_;
};

#endif
