#include "inspect/dump/Digests.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quenlow {
namespace {

template <std::size_t N>
void Digest(const EVP_MD* kind, std::span<const std::uint8_t> bytes, std::array<std::uint8_t, N>& into) {
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), into.data(), &length, kind, nullptr) != 1 || length != N)
        throw std::runtime_error("libcrypto cannot compute a digest");
}

}  // namespace

Digests ComputeDigests(std::span<const std::uint8_t> bytes) {
    Digests digests{};
    Digest(EVP_md5(), bytes, digests.md5);
    Digest(EVP_sha1(), bytes, digests.sha1);
    return digests;
}

}  // namespace quenlow
