#include "inspect/dump/Digests.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quenlow {
namespace {

std::string Hex(std::span<const std::uint8_t> digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

struct Answer {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string_view md5, sha1;
};

Answer Text(std::string_view text, std::string_view md5, std::string_view sha1) {
    std::string name = "\"";
    name.append(text).append("\"");
    return {name, {text.begin(), text.end()}, md5, sha1};
}

// The published answers (RFC 1321 and FIPS 180's examples), in a run's
// order: a run on Linux hashes its first megabyte with librhash's own code
// and what follows with libcrypto's, so the same small texts come both
// before and after the two million bytes that take it past that point. Its
// SHA-1 comes from the SHA instructions where the processor has them, and
// CTest runs these again with them taken away (NoShaInstructions.*).
TEST(Digests, KnownAnswersBeforeAndAfterALargeInput) {
    const Answer abc = Text("abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d");
    const Answer empty = Text("", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const Answer million{"a million 'a'", std::vector<std::uint8_t>(1000000, 'a'),
                         "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"};
    for (const Answer* answer : {&abc, &empty, &million, &million, &abc, &empty}) {
        SCOPED_TRACE(answer->name);
        const Digests digests = ComputeDigests(answer->bytes);
        EXPECT_EQ(Hex(digests.md5), answer->md5);
        EXPECT_EQ(Hex(digests.sha1), answer->sha1);
    }
}

}  // namespace
}  // namespace quenlow
