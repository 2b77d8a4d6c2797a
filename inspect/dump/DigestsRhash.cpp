#include "inspect/dump/Digests.h"

#include <rhash.h>

#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace quenlow {
namespace {

// librhash has MD5 and SHA-1 of its own, in C, and can take libcrypto's
// instead: rhash_library_init() loads libcrypto for the algorithms that the
// mask set before it names. libcrypto's SHA-1 uses the processor's SHA
// instructions, over twice as fast, and its MD5 is a little faster, so that
// over about a megabyte they win back the 0.8 ms that loading libcrypto
// costs, a quarter of a run over one image. A run therefore starts librhash
// without libcrypto and hashes its first megabyte with librhash's own code,
// so that one image of up to 512 KiB (any of Atari's TOS), or a dump and its
// reference compared, never loads it; past that, librhash is started again
// with libcrypto's MD5 and SHA-1.
// Where libcrypto is missing librhash keeps its own code. The digests are
// the same whichever code computes them.
constexpr unsigned long long kBytesBeforeLibcrypto = 1024 * 1024;

class DigestLibrary {
public:
    DigestLibrary() {
        rhash_set_openssl_mask(0);
        rhash_library_init();
    }

    // A context for the chosen digests of `bytes` more. librhash takes the code
    // of each algorithm from its table when it makes a context, and starting
    // again rewrites that table, so both happen under the lock; the hashing
    // itself, on the context alone, does not need it.
    rhash NewContext(std::size_t bytes, DigestChoice choice) {
        const std::lock_guard lock(mutex_);
        hashed_ += bytes;
        if (!withLibcrypto_ && hashed_ > kBytesBeforeLibcrypto) {
            withLibcrypto_ = true;
            rhash_set_openssl_mask(RHASH_MD5 | RHASH_SHA1);
            rhash_library_init();
        }
        unsigned ids[2];
        std::size_t count = 0;
        if (choice.md5) ids[count++] = RHASH_MD5;
        if (choice.sha1) ids[count++] = RHASH_SHA1;
        return rhash_init_multi(count, ids);
    }

private:
    std::mutex mutex_;
    unsigned long long hashed_ = 0;
    bool withLibcrypto_ = false;
};

DigestLibrary& Library() {
    static DigestLibrary library;
    return library;
}

struct ContextFreer {
    void operator()(rhash context) const noexcept { rhash_free(context); }
};

template <std::size_t N>
void Take(rhash context, unsigned id, std::array<std::uint8_t, N>& into) {
    if (rhash_print(reinterpret_cast<char*>(into.data()), context, id, RHPR_RAW) != N)
        throw std::runtime_error("librhash cannot compute a digest");
}

}  // namespace

Digests ComputeDigests(std::span<const std::uint8_t> bytes, DigestChoice choice) {
    Digests digests{};
    if (!choice.md5 && !choice.sha1) return digests;
    const std::unique_ptr<rhash_context, ContextFreer> context(Library().NewContext(bytes.size(), choice));
    if (!context || rhash_update(context.get(), bytes.data(), bytes.size()) != 0 ||
        rhash_final(context.get(), nullptr) != 0)
        throw std::runtime_error("librhash cannot compute a digest");
    if (choice.md5) Take(context.get(), RHASH_MD5, digests.md5);
    if (choice.sha1) Take(context.get(), RHASH_SHA1, digests.sha1);
    return digests;
}

}  // namespace quenlow
