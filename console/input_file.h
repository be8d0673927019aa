// How the console reads the files it is given: regular files only (no FIFO,
// device or directory), their size capped before anything is read, errors
// naming the file and the reason.
#ifndef VANTOR_CONSOLE_INPUT_FILE_H
#define VANTOR_CONSOLE_INPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most a VGM file may hold, inflated from a .vgz or not.
constexpr size_t VGM_MAX_BYTES = size_t(64) << 20;
// The most a voice bank or an instrument file may hold.
constexpr size_t VOICE_FILE_MAX_BYTES = size_t(1) << 20;

// The whole file, at most max_bytes: 0, or the exit status after the error
// is shown.
int console_read_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out);

// A file that may be gzip-compressed: inflated as it is read, refused as
// soon as it would pass max_bytes.
int console_read_gzip_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* out);

// True when both names lead to one file that exists.
bool console_same_file(const std::string& a, const std::string& b);

// Reports an error about a file: "ym2413-vantor: PATH: PROBLEM"; returns 1.
int console_file_error(const std::string& path, const std::string& problem);

#endif
