#include "inspect/dump/Digests.h"

#include <rhash.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "inspect/dump/DigestsShaInstructions.h"

namespace quenlow {
namespace {

// librhash has MD5 and SHA-1 of its own, in C, and can take libcrypto's
// instead: rhash_library_init() loads libcrypto for the algorithms that the
// mask set before it names. libcrypto's MD5 is a little faster than
// librhash's, and its SHA-1, on a processor without SHA instructions, half
// as fast again, so that over about a megabyte they win back the 1 ms that
// loading libcrypto costs, a third of a run over one image. A run therefore
// starts librhash without libcrypto and hashes its first megabyte with
// librhash's own code, so that one image of up to 512 KiB (any of Atari's
// TOS), or a dump and its reference compared, never loads it; past that,
// librhash is started again with libcrypto's MD5 and SHA-1. On a processor
// with SHA instructions SHA-1 comes from the program's own code for them
// (DigestsShaInstructions.h) from the first byte: as fast as libcrypto's,
// without loading it.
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
    DigestChoice fromLibrary = choice;
    if (choice.sha1 && HaveShaInstructions()) {
        digests.sha1 = Sha1WithShaInstructions(bytes);
        fromLibrary.sha1 = false;
    }
    if (!fromLibrary.md5 && !fromLibrary.sha1) return digests;
    const std::unique_ptr<rhash_context, ContextFreer> context(Library().NewContext(bytes.size(), fromLibrary));
    if (!context || rhash_update(context.get(), bytes.data(), bytes.size()) != 0 ||
        rhash_final(context.get(), nullptr) != 0)
        throw std::runtime_error("librhash cannot compute a digest");
    if (fromLibrary.md5) Take(context.get(), RHASH_MD5, digests.md5);
    if (fromLibrary.sha1) Take(context.get(), RHASH_SHA1, digests.sha1);
    return digests;
}

}  // namespace quenlow
