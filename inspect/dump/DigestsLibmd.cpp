#include "inspect/dump/Digests.h"

#include <md5.h>
#include <sha1.h>

namespace quenlow {

// The web page's digests: libmd's MD5 and SHA-1, built into the page. A
// browser has no system library to load and no processor instructions to
// ask for, so each digest is one pass of the library's own code.
Digests ComputeDigests(std::span<const std::uint8_t> bytes, DigestChoice choice) {
    Digests digests{};
    if (choice.md5) {
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, bytes.data(), bytes.size());
        MD5Final(digests.md5.data(), &context);
    }
    if (choice.sha1) {
        SHA1_CTX context;
        SHA1Init(&context);
        SHA1Update(&context, bytes.data(), bytes.size());
        SHA1Final(digests.sha1.data(), &context);
    }
    return digests;
}

}  // namespace quenlow
