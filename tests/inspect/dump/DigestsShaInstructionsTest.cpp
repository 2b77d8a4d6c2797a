#include "inspect/dump/DigestsShaInstructions.h"

#include <gtest/gtest.h>
#include <rhash.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quenlow {
namespace {

// librhash's SHA-1, the yardstick.
std::array<std::uint8_t, 20> LibrarySha1(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 20> digest{};
    if (rhash_msg(RHASH_SHA1, bytes.data(), bytes.size(), digest.data()) != 0) ADD_FAILURE() << "librhash refused";
    return digest;
}

// Every length up to five blocks, so that the end falls on each byte of a
// block: the padding and the length fit in the last block or need another.
// Each from an odd address too, which the loads must take.
TEST(ShaInstructions, Sha1AgreesWithLibrhashAtEveryLengthAndAlignment) {
    if (!HaveShaInstructions()) GTEST_SKIP() << "this processor has no SHA instructions, or the run may not use them";
    std::vector<std::uint8_t> bytes(5 * 64 + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    for (std::size_t start = 0; start < 4; ++start)
        for (std::size_t length = 0; start + length <= bytes.size(); ++length) {
            const std::span<const std::uint8_t> part(bytes.data() + start, length);
            ASSERT_EQ(Sha1WithShaInstructions(part), LibrarySha1(part))
                << "from " << start << ", " << length << " bytes";
        }
}

TEST(ShaInstructions, Sha1AgreesWithLibrhashOverAWholeImage) {
    if (!HaveShaInstructions()) GTEST_SKIP() << "this processor has no SHA instructions, or the run may not use them";
    std::vector<std::uint8_t> image(512 * 1024);
    std::uint32_t noise = 1;
    for (auto& byte : image) byte = static_cast<std::uint8_t>((noise = noise * 1664525 + 1013904223) >> 24);
    EXPECT_EQ(Sha1WithShaInstructions(image), LibrarySha1(image));
}

// The setting as libcrypto reads it: what follows the colon names cpuid's
// leaf 7 features (SHA is bit 29), a tilde takes those named away, and a
// setting without a colon leaves none of them.
TEST(ShaInstructions, OpensslSettingTakesThemAwayAsLibcryptoReadsIt) {
    struct Case {
        const char* setting;
        bool allowed;
    };
    const Case cases[] = {
        {nullptr, true},
        {":~0x20000000", false},
        {"~0x0:~0x20000000", false},
        {":~0x20000000000", true},  // leaf 7's ECX, not SHA
        {":~0x1", true},
        {":0x20000000", true},
        {":0x1", false},
        {":04000000000", true},  // octal, as libcrypto reads a leading 0
        {"0x0", false},
        {"", false},
        {"~0x200000", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaInstructionsAllowedBy(c.setting), c.allowed) << (c.setting ? c.setting : "unset");
}

}  // namespace
}  // namespace quenlow
