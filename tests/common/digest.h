// SHA-256 of a byte range as lowercase hex, for comparing renders with
// recorded hashes.
#ifndef VANTOR_TESTS_DIGEST_H
#define VANTOR_TESTS_DIGEST_H

#include <openssl/sha.h>

#include <cstddef>
#include <cstdio>
#include <string>

inline std::string sha256_hex(const void* data, size_t size) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(static_cast<const unsigned char*>(data), size, digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

#endif
