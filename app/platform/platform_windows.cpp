#include "platform.h"

#include <windows.h>

#include <ctime>

namespace {

std::wstring widen(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        &wide[0], length);
    return wide;
}

HANDLE file_of(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

bool platform_counter_frequency(int64_t* counts_per_second) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency)) {
        return false;
    }
    *counts_per_second = frequency.QuadPart;
    return true;
}

int64_t platform_counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// The C runtime's clock counts wall-clock milliseconds here.
long platform_clock_ms() {
    return static_cast<long>(std::clock());
}

void* platform_block_alloc(uint32_t bytes) {
    return reinterpret_cast<void*>(GlobalAlloc(GMEM_FIXED, bytes));
}

void platform_block_free(void* block) {
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
}

ReplacingFile::~ReplacingFile() {
    if (handle_ != -1) {
        CloseHandle(file_of(handle_));
    }
    if (!temporary_.empty() && !committed_) {
        DeleteFileW(widen(temporary_).c_str());
    }
}

bool ReplacingFile::create(const std::string& target) {
    target_ = target;
    const std::string stem = target + "." + std::to_string(GetCurrentProcessId()) + "-";
    // A name left by another writer is skipped; CREATE_NEW never opens it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt) + ".tmp";
        const HANDLE file = CreateFileW(widen(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<intptr_t>(file);
            temporary_ = name;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    return false;
}

bool ReplacingFile::write(const void* data, uint32_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file_of(handle_), next, size, &written, nullptr) || written == 0) {
            return false;
        }
        next += written;
        size -= written;
    }
    return true;
}

bool ReplacingFile::close() {
    const HANDLE file = file_of(handle_);
    handle_ = -1;
    const bool flushed = FlushFileBuffers(file) != 0;
    return CloseHandle(file) != 0 && flushed;
}

bool ReplacingFile::commit() {
    committed_ = MoveFileExW(widen(temporary_).c_str(), widen(target_).c_str(),
                             MOVEFILE_REPLACE_EXISTING) != 0;
    return committed_;
}
