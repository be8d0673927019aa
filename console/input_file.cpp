#include "input_file.h"

#include "platform.h"
#include "texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr uint8_t kGzipMagic[2] = {0x1F, 0x8B};

// Opens a regular file of at most max_bytes; "" or the problem.
std::string open_input(InputFile* file, const std::string& path, size_t max_bytes) {
    if (!file->open(path)) {
        return file->reason();
    }
    if (file->size() > max_bytes) {
        return std::to_string(file->size()) + TEXT_INPUT_TOO_LARGE + std::to_string(max_bytes);
    }
    return std::string();
}

}  // namespace

int console_file_error(const std::string& path, const std::string& problem) {
    std::fprintf(stderr, "%s: %s: %s\n", TEXT_CONSOLE_NAME, path.c_str(), problem.c_str());
    return 1;
}

int console_read_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out) {
    InputFile file;
    const std::string problem = open_input(&file, path, max_bytes);
    if (!problem.empty()) {
        return console_file_error(path, problem);
    }
    out->resize(size_t(file.size()));
    if (!out->empty() && !file.read(out->data(), out->size())) {
        return console_file_error(path, file.reason());
    }
    return 0;
}

int console_read_gzip_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out) {
    InputFile file;
    std::string problem = open_input(&file, path, max_bytes);
    if (!problem.empty()) {
        return console_file_error(path, problem);
    }
    out->clear();
    uint64_t left = file.size();
    z_stream stream = {};
    bool gzip = false;
    bool ended = false;
    uint8_t chunk[kChunk];
    uint8_t inflated[kChunk];
    while (problem.empty() && !ended) {
        const size_t got = size_t(std::min<uint64_t>(left, sizeof chunk));
        if (got == 0) {
            problem = gzip ? TEXT_INPUT_GZIP_CUT : "";
            break;
        }
        if (!file.read(chunk, got)) {
            problem = file.reason();
            break;
        }
        left -= got;
        if (out->empty() && !gzip && got >= 2 && std::memcmp(chunk, kGzipMagic, 2) == 0) {
            gzip = true;
            if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
                return console_file_error(path, TEXT_NO_MEMORY);
            }
        }
        if (!gzip) {
            out->insert(out->end(), chunk, chunk + got);
            continue;
        }
        stream.next_in = chunk;
        stream.avail_in = uInt(got);
        do {  // until the chunk is used and nothing more waits to come out
            stream.next_out = inflated;
            stream.avail_out = sizeof inflated;
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                problem = std::string(TEXT_INPUT_GZIP_BAD) + (stream.msg != nullptr ? stream.msg : "");
            }
            const size_t made = sizeof inflated - stream.avail_out;
            if (out->size() + made > max_bytes) {
                problem = TEXT_INPUT_INFLATES_BEYOND + std::to_string(max_bytes) + TEXT_INPUT_BYTES;
            } else {
                out->insert(out->end(), inflated, inflated + made);
            }
            ended = result == Z_STREAM_END;
        } while ((stream.avail_in > 0 || stream.avail_out == 0) && problem.empty() && !ended);
    }
    if (gzip) {
        inflateEnd(&stream);
    }
    return problem.empty() ? 0 : console_file_error(path, problem);
}

bool console_same_file(const std::string& a, const std::string& b) {
    struct stat first = {};
    struct stat second = {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}
