#include "inspect/dump/Digests.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <stdexcept>

namespace quenlow {
namespace {

template <auto Free>
struct Freer {
    template <typename T>
    void operator()(T* handle) const noexcept {
        Free(handle);
    }
};

template <typename T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;

// MD5 and SHA-1 from a library context of the program's own, with OpenSSL's
// default provider loaded into it. A system whose OpenSSL configuration
// restricts the default context to FIPS algorithms refuses MD5 there; these
// digests only tell dumps apart and protect nothing, so that restriction is
// not theirs to follow, and the configuration never reaches this context.
class DigestLibrary {
public:
    DigestLibrary()
        : context_(Made(NewContext())),
          provider_(Made(OSSL_PROVIDER_load(context_.get(), "default"))),
          md5_(Made(EVP_MD_fetch(context_.get(), "MD5", nullptr))),
          sha1_(Made(EVP_MD_fetch(context_.get(), "SHA1", nullptr))) {}

    const EVP_MD* md5() const { return md5_.get(); }
    const EVP_MD* sha1() const { return sha1_.get(); }

private:
    // Starts libcrypto, before anything else calls it, with only what this
    // context needs. Left out, a fifth of a whole run over one 256 KiB image:
    // the system's configuration, which this context never sees; the tables
    // of every legacy cipher and digest, whose names a first fetch would
    // copy into the context; the library's error texts, which no message
    // here shows.
    static OSSL_LIB_CTX* NewContext() {
        constexpr std::uint64_t kLeftOut = OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                           OPENSSL_INIT_NO_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS;
        return OPENSSL_init_crypto(kLeftOut, nullptr) == 1 ? OSSL_LIB_CTX_new() : nullptr;
    }

    template <typename T>
    static T* Made(T* handle) {
        if (handle == nullptr) throw std::runtime_error("libcrypto offers no MD5 or SHA-1");
        return handle;
    }

    // In the order they are made, so that they are freed the other way round.
    Owned<OSSL_LIB_CTX, OSSL_LIB_CTX_free> context_;
    Owned<OSSL_PROVIDER, OSSL_PROVIDER_unload> provider_;
    Owned<EVP_MD, EVP_MD_free> md5_;
    Owned<EVP_MD, EVP_MD_free> sha1_;
};

const DigestLibrary& Library() {
    static const DigestLibrary library;
    return library;
}

template <std::size_t N>
void Digest(const EVP_MD* kind, std::span<const std::uint8_t> bytes, std::array<std::uint8_t, N>& into) {
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), into.data(), &length, kind, nullptr) != 1 || length != N)
        throw std::runtime_error("libcrypto cannot compute a digest");
}

}  // namespace

Digests ComputeDigests(std::span<const std::uint8_t> bytes) {
    const DigestLibrary& library = Library();
    Digests digests{};
    Digest(library.md5(), bytes, digests.md5);
    Digest(library.sha1(), bytes, digests.sha1);
    return digests;
}

}  // namespace quenlow
