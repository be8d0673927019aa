/*
 * Reads a whole input file into memory, either plain or inflated from gzip, under a size cap that
 * is checked twice. The cap is first checked against the size fstat reports at open, then against
 * the bytes actually read, so a file that grows in between is still stopped. InputFile owns the
 * descriptor and refuses anything that is not a regular file. Both readers open through it and
 * loop on its EINTR-retrying read until end of file. Every failure is printed by
 * console_file_error, whose exit status is 1.
 */
#include "input_file.h"

#include "texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The size of each read and of each inflate output buffer. These buffers are on the stack, and the
// gzip reader holds two of them.
constexpr size_t kChunk = 64 * 1024;
// The two bytes that open every gzip stream.
constexpr uint8_t kGzipMagic[2] = {0x1F, 0x8B};

// A descriptor closed when the object goes.
class InputFile {
public:
    ~InputFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // Opens a regular file of at most max_bytes; "" or the problem.
    std::string open(const std::string& path, size_t max_bytes) {
        // Not blocking, so that a FIFO is refused rather than waited on.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status = {};
        // A failed open leaves fd_ at -1, so the destructor closes nothing; errno from open or
        // fstat gives the reason.
        if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
            return std::strerror(errno);
        }
        if (!S_ISREG(status.st_mode)) {
            return TEXT_INPUT_NOT_REGULAR;
        }
        // The size is tested before anything is read. For example, with a 1048576-byte cap, a
        // 2097152-byte file is reported as "2097152", then the text, then "1048576".
        if (uint64_t(status.st_size) > max_bytes) {
            return std::to_string(status.st_size) + TEXT_INPUT_TOO_LARGE + std::to_string(max_bytes);
        }
        return std::string();
    }

    // Up to `size` bytes; -1 on an error (errno says which).
    ssize_t read(uint8_t* into, size_t size) {
        ssize_t got;
        // A read interrupted by a signal before any data arrives is retried rather than reported.
        do {
            got = ::read(fd_, into, size);
        } while (got < 0 && errno == EINTR);
        return got;
    }

private:
    int fd_ = -1;
};

}  // namespace

int console_file_error(const std::string& path, const std::string& problem) {
    std::fprintf(stderr, "%s: %s: %s\n", TEXT_CONSOLE_NAME, path.c_str(), problem.c_str());
    return 1;
}

int console_read_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out) {
    InputFile file;
    const std::string problem = file.open(path, max_bytes);
    if (!problem.empty()) {
        return console_file_error(path, problem);
    }
    out->clear();
    uint8_t chunk[kChunk];
    for (;;) {
        const ssize_t got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            return console_file_error(path, std::strerror(errno));
        }
        // Zero bytes means end of file, which is success with the whole content in out.
        if (got == 0) {
            return 0;
        }
        // The cap is checked again because the size seen at open may no longer hold.
        if (out->size() + size_t(got) > max_bytes) {  // grown since it was opened
            return console_file_error(path, TEXT_INPUT_GREW);
        }
        out->insert(out->end(), chunk, chunk + got);
    }
}

int console_read_gzip_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out) {
    InputFile file;
    std::string problem = file.open(path, max_bytes);
    if (!problem.empty()) {
        return console_file_error(path, problem);
    }
    out->clear();
    // Zeroed so that zalloc, zfree and opaque are null, which makes inflateInit2 use zlib's
    // default allocator.
    z_stream stream = {};
    bool gzip = false;
    bool ended = false;
    uint8_t chunk[kChunk];
    uint8_t inflated[kChunk];
    while (problem.empty() && !ended) {
        const ssize_t got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            problem = std::strerror(errno);
            break;
        }
        if (got == 0) {
            // A plain file ends cleanly at end of input. A gzip stream that has not reached
            // Z_STREAM_END by then has been cut short.
            problem = gzip ? TEXT_INPUT_GZIP_CUT : "";
            break;
        }
        // Only the first chunk can switch to gzip. The magic must open the file, and at least two
        // bytes must arrive in that first read.
        if (out->empty() && !gzip && got >= 2 && std::memcmp(chunk, kGzipMagic, 2) == 0) {
            gzip = true;
            // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib one.
            if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
                return console_file_error(path, TEXT_NO_MEMORY);
            }
        }
        if (!gzip) {
            if (out->size() + size_t(got) > max_bytes) {
                problem = TEXT_INPUT_GREW;
            }
            out->insert(out->end(), chunk, chunk + got);
            continue;
        }
        stream.next_in = chunk;
        stream.avail_in = uInt(got);
        // Output is drained repeatedly because one chunk can inflate to many buffers. A completely
        // filled buffer means more may be waiting.
        do {  // until the chunk is used and nothing more waits to come out
            stream.next_out = inflated;
            stream.avail_out = sizeof inflated;
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                problem = std::string(TEXT_INPUT_GZIP_BAD) + (stream.msg != nullptr ? stream.msg : "");
            }
            const size_t made = sizeof inflated - stream.avail_out;
            // Each inflated buffer is tested against the cap before it is kept. A small compressed
            // file that would expand past the cap is therefore refused without holding the excess.
            if (out->size() + made > max_bytes) {
                problem = TEXT_INPUT_INFLATES_BEYOND + std::to_string(max_bytes) + TEXT_INPUT_BYTES;
            } else {
                out->insert(out->end(), inflated, inflated + made);
            }
            // Z_STREAM_END also ends the outer loop, so bytes after the first gzip member are
            // never read.
            ended = result == Z_STREAM_END;
        } while ((stream.avail_in > 0 || stream.avail_out == 0) && problem.empty() && !ended);
    }
    // Frees zlib's state. A failed inflateInit2 has already returned above.
    if (gzip) {
        inflateEnd(&stream);
    }
    return problem.empty() ? 0 : console_file_error(path, problem);
}

// Matching device and inode means both names reach one file, even through links or different
// paths. A name that cannot be stat'ed gives false.
bool console_same_file(const std::string& a, const std::string& b) {
    struct stat first = {};
    struct stat second = {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}
