#pragma once

#include <array>
#include <cstdint>
#include <span>

// The cryptographic digests of a dump, from a system library: librhash on
// POSIX systems (with libcrypto's code once a run has hashed enough to pay
// for loading it, and SHA-1 on the processor's SHA instructions where it has
// them), CNG (BCrypt) on Windows, libmd's own code in the web page.
namespace quenlow {

struct Digests {
    std::array<std::uint8_t, 16> md5;
    std::array<std::uint8_t, 20> sha1;
};

// Which digests to compute: a file that the catalogue can know only by its
// MD5 needs no SHA-1.
struct DigestChoice {
    bool md5 = true;
    bool sha1 = true;
};

// The MD5 and SHA-1 digests of `bytes`, those not chosen left zero. Throws
// std::runtime_error when the system's library refuses, which it does only
// when it is broken.
Digests ComputeDigests(std::span<const std::uint8_t> bytes, DigestChoice choice = {});

}  // namespace quenlow
