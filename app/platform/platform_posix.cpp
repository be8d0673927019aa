/*
 * Implements platform.h on POSIX. An output target is resolved by following symbolic links with
 * lstat and readlink, written to an mkstemp temporary in the target's directory, fsynced on close
 * and put in place with rename. Each temporary's path is also copied into one of eight fixed
 * slots, filled and cleared with the stop signals blocked, so the handler from
 * platform_exit_on_stop can unlink the existing temporaries before exiting. InputFile opens
 * regular files only, without waiting on a FIFO.
 */
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point process_start = SteadyClock::now();

}  // namespace

// The counter is steady_clock in nanoseconds, so there are always 10^9 counts per second.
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

namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Names a point where the output waits for a stop signal, once there: the
// seam through which a test stops a command at that point. "closed" is
// after each temporary is written, flushed and closed.
constexpr char PAUSE_VARIABLE[] = "VANTOR_PAUSE_AT";

// The temporaries that exist, for the stop handler to remove: fixed slots,
// since a signal handler may neither allocate nor lock.
constexpr size_t TEMPORARY_SLOTS = 8;
// An empty slot starts with '\0'; a path of PATH_MAX bytes or more never fits, and at most eight
// temporaries are registered at once.
char g_temporaries[TEMPORARY_SLOTS][PATH_MAX];

// Runs `step` with the stop signals held back until it returns, so that a
// stop never finds a temporary half registered or a set of renames half
// done.
template <typename Step>
bool stops_held(Step step) {
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    for (const int signal_number : STOP_SIGNALS) {
        sigaddset(&stops, signal_number);
    }
    // A stop that arrives while blocked stays pending and is delivered once the previous mask is
    // restored, after step has returned.
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    const bool done = step();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return done;
}

// With the stop signals held back.
bool register_temporary(const std::string& name) {
    for (char* slot : g_temporaries) {
        // The first empty slot takes the name with its terminator; false when none is free or the
        // name is too long.
        if (slot[0] == '\0' && name.size() < PATH_MAX) {
            std::memcpy(slot, name.c_str(), name.size() + 1);
            return true;
        }
    }
    return false;
}

void forget_temporary(const std::string& name) {
    for (char* slot : g_temporaries) {
        if (name == slot) {
            slot[0] = '\0';
        }
    }
}

// Calls only unlink and _exit, which a signal handler may call, and reads the slots without
// locking; the exit status is 128 plus the signal, 130 for SIGINT.
extern "C" void exit_on_stop(int signal_number) {
    for (const char* slot : g_temporaries) {
        if (slot[0] != '\0') {
            ::unlink(slot);
        }
    }
    ::_exit(128 + signal_number);
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // No slash gives ".", a slash at 0 gives "/", so "/a.wav" lies in "/" and "a.wav" in ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string identity_of(const struct stat& status) {
    // Device and inode as "dev:ino", equal for any two names of one existing file.
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

const char* kind_of(mode_t mode) {
    return S_ISDIR(mode)    ? "a directory"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a plain file";
}

std::string not_regular(mode_t mode) {
    return std::string("is ") + kind_of(mode) + ", not a regular file";
}

std::string last_error() {
    return std::strerror(errno);
}

// The kernel follows no link in a sticky, world-writable directory for one
// who owns neither the link nor the directory; neither does this.
bool link_protected(const struct stat& link, const struct stat& directory) {
    return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0 &&
           link.st_uid != ::geteuid() && link.st_uid != directory.st_uid;
}

// Where a link found at `path` points.
bool read_link(const std::string& path, std::string* target) {
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    // A result that fills the whole buffer may be cut short, so it is refused.
    if (length < 0 || size_t(length) == text.size()) {
        return false;
    }
    *target = std::string(text.data(), size_t(length));
    if ((*target)[0] != '/') {
        *target = directory_of(path) + "/" + *target;
    }
    return true;
}

constexpr int MAX_LINKS = 40;

}  // namespace

bool platform_output_resolve(OutputTarget* target, std::string* reason) {
    std::string path = target->name;
    struct stat status = {};
    for (int links = 0;; ++links) {
        struct stat directory = {};
        if (::stat(directory_of(path).c_str(), &directory) != 0) {
            *reason = directory_of(path) + ": " + last_error();
            return false;
        }
        if (::lstat(path.c_str(), &status) != 0) {
            // Only a missing file may go on; any other lstat error is reported.
            if (errno != ENOENT) {
                *reason = last_error();
                return false;
            }
            // A new file is known by its directory and its name there.
            const size_t slash = path.rfind('/');
            target->path = path;
            // The directory's "dev:ino" plus the base name, so "a.wav" and "./a.wav" both give
            // "dev:ino/a.wav" for the current directory.
            target->identity = identity_of(directory) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            break;
        }
        if (link_protected(status, directory)) {
            *reason = path + " is a symbolic link in a sticky, world-writable directory, owned by "
                             "someone else: not followed";
            return false;
        }
        // With MAX_LINKS (40) links already followed, the next one is refused with ELOOP's text.
        if (links == MAX_LINKS || !read_link(path, &path)) {
            *reason = links == MAX_LINKS ? std::strerror(ELOOP) : last_error();
            return false;
        }
    }
    if (!S_ISREG(status.st_mode)) {
        *reason = not_regular(status.st_mode);
        return false;
    }
    // A target that nobody may write is not replaced, whoever runs this.
    if ((status.st_mode & 0222) == 0) {
        *reason = "has no write permission";
        return false;
    }
    // path is where the links end, so rename replaces that file and leaves the links themselves in
    // place.
    target->path = path;
    target->identity = identity_of(status);
    return true;
}

bool platform_output_create(OutputTarget* target, std::string* reason) {
    // A plain create would give the new file this mode; a replaced file
    // keeps its own.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // umask can only be read by setting it, so it is set to 0 and put straight back; with umask
    // 022 a new target gets 0644.
    mode_t mode = 0666 & ~mask;
    struct stat existing = {};
    // An existing regular file's own permission bits, the 0777 part of its mode, take the place of
    // the umask default.
    if (::stat(target->path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 0777;
    }
    // Short, so that it fits wherever the target's own name does.
    std::string name = directory_of(target->path) + "/.vt-XXXXXX";
    int fd = -1;
    // mkstemp and register_temporary run with stops blocked, so a stop never finds a temporary
    // that exists without a slot. With every slot taken the file is closed and removed again, and
    // the failure reads as EMFILE.
    const bool made = stops_held([&] {
        fd = ::mkstemp(&name[0]);
        if (fd != -1 && !register_temporary(name)) {
            ::close(fd);
            ::unlink(name.c_str());
            fd = -1;
            errno = EMFILE;
        }
        return fd != -1;
    });
    if (!made) {
        *reason = last_error();
        return false;
    }
    // handle and temporary are set before fchmod, so when it fails platform_output_discard still
    // closes and removes the file.
    target->handle = fd;
    target->temporary = name;
    // mkstemp makes the file private.
    if (::fchmod(fd, mode) != 0) {
        *reason = last_error();
        return false;
    }
    return true;
}

bool platform_output_write(OutputTarget* target, const void* data, uint32_t size, std::string* reason) {
    const char* next = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        // write may take fewer bytes than asked; the loop resumes after them and retries on EINTR,
        // and a write of zero bytes is reported as ENOSPC.
        const ssize_t written = ::write(static_cast<int>(target->handle), next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            *reason = written < 0 ? last_error() : std::strerror(ENOSPC);
            return false;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool platform_output_close(OutputTarget* target, std::string* reason) {
    const int fd = static_cast<int>(target->handle);
    // The handle is cleared before closing, so discard never closes this descriptor a second time.
    target->handle = -1;
    const bool synced = ::fsync(fd) == 0;
    // fsync's errno is saved because close may overwrite it; the reason shows close's error when
    // fsync succeeded, else fsync's.
    const int sync_error = errno;
    if (::close(fd) != 0 || !synced) {
        *reason = std::strerror(synced ? errno : sync_error);
        return false;
    }
    const char* pause_at = std::getenv(PAUSE_VARIABLE);
    // With VANTOR_PAUSE_AT=closed the command writes "phase closed" to stderr and waits for a
    // signal.
    if (pause_at != nullptr && std::strcmp(pause_at, "closed") == 0) {
        std::fputs("phase closed\n", stderr);
        ::pause();
    }
    return true;
}

bool platform_output_renamable(const OutputTarget& target, std::string* reason) {
    struct stat status = {};
    // The temporary must still exist, and whatever is now at the target path, if anything, must be
    // a regular file.
    if (::lstat(target.temporary.c_str(), &status) != 0) {
        *reason = target.temporary + ": " + last_error();
        return false;
    }
    if (::lstat(target.path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        *reason = target.path + " " + not_regular(status.st_mode);
        return false;
    }
    // A rename writes to the directory, so it must be writable.
    if (::access(directory_of(target.path).c_str(), W_OK) != 0) {
        *reason = directory_of(target.path) + ": " + last_error();
        return false;
    }
    return true;
}

bool platform_output_rename(OutputTarget* target, std::string* reason) {
    // The rename and the clearing of its slot happen in one blocked step, so the slots never list
    // a name that rename has already moved.
    const bool renamed = stops_held([&] {
        if (::rename(target->temporary.c_str(), target->path.c_str()) != 0) {
            return false;
        }
        forget_temporary(target->temporary);
        return true;
    });
    if (!renamed) {
        *reason = last_error();
        return false;
    }
    // An empty temporary makes the destructor's discard skip this target.
    target->temporary.clear();
    target->renamed = true;
    return true;
}

void platform_output_discard(OutputTarget* target) {
    if (target->handle != -1) {
        ::close(static_cast<int>(target->handle));
        target->handle = -1;
    }
    if (!target->temporary.empty()) {
        stops_held([&] {
            ::unlink(target->temporary.c_str());
            forget_temporary(target->temporary);
            return true;
        });
        target->temporary.clear();
    }
}

bool platform_renames_held(const std::function<bool()>& renames) {
    return stops_held(renames);
}

void platform_exit_on_stop() {
    // The same handler is installed for each of the four stop signals, with no further signals
    // added to its mask.
    struct sigaction stop = {};
    stop.sa_handler = exit_on_stop;
    sigemptyset(&stop.sa_mask);
    for (const int signal_number : STOP_SIGNALS) {
        sigaction(signal_number, &stop, nullptr);
    }
}

InputFile::~InputFile() {
    if (fd_ != -1) {
        ::close(fd_);
    }
}

bool InputFile::open(const std::string& path) {
    // Not blocking, so that a FIFO is refused rather than waited on.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status = {};
    // fstat on the open descriptor checks the file actually opened, whatever the path names
    // afterwards.
    if (fd_ == -1 || ::fstat(fd_, &status) != 0) {
        reason_ = last_error();
        return false;
    }
    // On refusal fd_ stays open until the destructor closes it.
    if (!S_ISREG(status.st_mode)) {
        reason_ = not_regular(status.st_mode);
        return false;
    }
    size_ = uint64_t(status.st_size);
    return true;
}

bool InputFile::read(void* data, size_t size) {
    char* next = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t count = ::read(fd_, next, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // End of file before size bytes reads as "it ends early"; EINTR is retried.
            reason_ = count < 0 ? last_error() : "it ends early";
            return false;
        }
        next += count;
        size -= size_t(count);
    }
    return true;
}
