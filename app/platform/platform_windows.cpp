/*
 * Windows side of the platform layer: a high-resolution counter, raw block allocation, and an
 * output file that is written under a temporary name and then moved over its target. The output
 * calls work on one OutputTarget in turn. Resolve checks the name and stores a case-folded full
 * path as its identity. Create opens a fresh temporary beside the path, write and close fill and
 * flush it, and renamable and rename move it into place. Discard closes and deletes whatever is
 * left. The target's handle field holds the Windows HANDLE as an integer, with -1 meaning none is
 * open.
 */
#include "platform.h"

#include <windows.h>

#include <ctime>

namespace {

std::wstring widen(const std::string& utf8) {
    // The first call passes no buffer and returns the number of UTF-16 units needed. The second
    // call fills a string of exactly that size. Empty input gives an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        &wide[0], length);
    return wide;
}

// Undoes the reinterpret_cast that stored the HANDLE in the target's integer handle field.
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
    // With GMEM_FIXED the returned HGLOBAL is the block's address itself, so it serves directly as
    // a pointer and goes back unchanged to GlobalFree.
    return reinterpret_cast<void*>(GlobalAlloc(GMEM_FIXED, bytes));
}

void platform_block_free(void* block) {
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
}

namespace {

std::string error_text() {
    return "Windows error " + std::to_string(GetLastError());
}

}  // namespace

bool platform_output_resolve(OutputTarget* target, std::string* reason) {
    const std::wstring name = widen(target->name);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A name that does not exist yet passes here; only an existing directory is refused at this
    // point.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *reason = "is a directory, not a regular file";
        return false;
    }
    // Two names of one file have one full path, in either case.
    std::wstring full(MAX_PATH * 4, L'\0');
    // The buffer holds MAX_PATH * 4 wide characters. A return of that size or more is the length a
    // longer path would need, so it is refused rather than used as a cut-off path.
    const DWORD length = GetFullPathNameW(name.c_str(), DWORD(full.size()), &full[0], nullptr);
    if (length == 0 || length >= full.size()) {
        *reason = error_text();
        return false;
    }
    full.resize(length);
    // Folding the case in place gives "Out.WAV" and "out.wav" the same identity.
    CharLowerW(&full[0]);
    target->path = target->name;
    // The identity is the raw UTF-16 bytes of the folded path, two per character, so it is only
    // fit for comparing targets, not for showing.
    target->identity = std::string(reinterpret_cast<const char*>(full.data()), full.size() * sizeof(wchar_t));
    return true;
}

bool platform_output_create(OutputTarget* target, std::string* reason) {
    // Temporary names are PATH.<pid>-N.tmp in the target's own directory, so two processes writing
    // the same target never pick the same name.
    const std::string stem = target->path + "." + std::to_string(GetCurrentProcessId()) + "-";
    // A name left by another writer is skipped; CREATE_NEW never opens it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt) + ".tmp";
        const HANDLE file = CreateFileW(widen(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            target->handle = reinterpret_cast<intptr_t>(file);
            target->temporary = name;
            return true;
        }
        // Any failure other than a taken name ends the search, and so does running through all 100
        // names.
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    *reason = error_text();
    return false;
}

bool platform_output_write(OutputTarget* target, const void* data, uint32_t size, std::string* reason) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile may write less than asked, so the loop moves past what was written. A zero
        // count is treated as failure, which keeps the loop from spinning.
        if (!WriteFile(file_of(target->handle), next, size, &written, nullptr) || written == 0) {
            *reason = error_text();
            return false;
        }
        next += written;
        size -= written;
    }
    return true;
}

bool platform_output_close(OutputTarget* target, std::string* reason) {
    const HANDLE file = file_of(target->handle);
    // The handle is marked closed first, so a later discard never closes it a second time, even
    // when flushing or closing fails.
    target->handle = -1;
    // Flushing comes before the rename can show the file under its final name. Close is still
    // attempted when the flush fails.
    const bool flushed = FlushFileBuffers(file) != 0;
    if (!CloseHandle(file) || !flushed) {
        *reason = error_text();
        return false;
    }
    return true;
}

bool platform_output_renamable(const OutputTarget& target, std::string* reason) {
    const DWORD attributes = GetFileAttributesW(widen(target.path).c_str());
    // Before any rename, the temporary must still exist and the target path must not be a
    // directory.
    if (GetFileAttributesW(widen(target.temporary).c_str()) == INVALID_FILE_ATTRIBUTES ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        *reason = error_text();
        return false;
    }
    return true;
}

bool platform_output_rename(OutputTarget* target, std::string* reason) {
    // MOVEFILE_REPLACE_EXISTING lets the temporary take the place of a file already at the path.
    if (!MoveFileExW(widen(target->temporary).c_str(), widen(target->path).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        *reason = error_text();
        return false;
    }
    // Clearing the name keeps discard from deleting the file that now sits at its final path.
    target->temporary.clear();
    target->renamed = true;
    return true;
}

void platform_output_discard(OutputTarget* target) {
    if (target->handle != -1) {
        CloseHandle(file_of(target->handle));
        target->handle = -1;
    }
    if (!target->temporary.empty()) {
        DeleteFileW(widen(target->temporary).c_str());
        target->temporary.clear();
    }
}

bool platform_renames_held(const std::function<bool()>& renames) {
    // Nothing is held around the renames here; the callback runs and its result is returned as is.
    return renames();
}
