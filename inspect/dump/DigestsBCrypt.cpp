#include "inspect/dump/Digests.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace quenlow {
namespace {

struct AlgorithmCloser {
    using pointer = BCRYPT_ALG_HANDLE;
    void operator()(BCRYPT_ALG_HANDLE algorithm) const noexcept { BCryptCloseAlgorithmProvider(algorithm, 0); }
};
using UniqueAlgorithm = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmCloser>;

UniqueAlgorithm OpenAlgorithm(const wchar_t* name) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, name, nullptr, 0)))
        throw std::runtime_error("CNG offers no digest algorithm");
    return UniqueAlgorithm(algorithm);
}

// Opening a provider costs more than hashing a small image, so each is
// opened once for the whole run.
struct Algorithms {
    UniqueAlgorithm md5 = OpenAlgorithm(BCRYPT_MD5_ALGORITHM);
    UniqueAlgorithm sha1 = OpenAlgorithm(BCRYPT_SHA1_ALGORITHM);
};

struct HashCloser {
    using pointer = BCRYPT_HASH_HANDLE;
    void operator()(BCRYPT_HASH_HANDLE hash) const noexcept { BCryptDestroyHash(hash); }
};
using UniqueHash = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashCloser>;

// Through the calls Windows has had since Vista (BCryptHash, one call for
// all, came only with Windows 10), so that the programs run on every system
// they declare. The hash keeps its own object, which CNG allocates.
template <std::size_t N>
void Digest(BCRYPT_ALG_HANDLE algorithm, std::span<const std::uint8_t> bytes, std::array<std::uint8_t, N>& into) {
    BCRYPT_HASH_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &handle, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("CNG cannot compute a digest");
    const UniqueHash hash(handle);
    for (std::size_t at = 0; at < bytes.size();) {
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, std::numeric_limits<ULONG>::max()));
        if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), const_cast<PUCHAR>(bytes.data() + at), chunk, 0)))
            throw std::runtime_error("CNG cannot compute a digest");
        at += chunk;
    }
    if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), into.data(), N, 0)))
        throw std::runtime_error("CNG cannot compute a digest");
}

}  // namespace

Digests ComputeDigests(std::span<const std::uint8_t> bytes) {
    static const Algorithms algorithms;
    Digests digests{};
    Digest(algorithms.md5.get(), bytes, digests.md5);
    Digest(algorithms.sha1.get(), bytes, digests.sha1);
    return digests;
}

}  // namespace quenlow
