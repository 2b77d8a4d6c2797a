#include "inspect/dump/RomChecksums.h"

#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include <random>
#include <string_view>
#include <vector>

namespace quenlow {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(RomChecksums, KnownAnswers) {
    const struct {
        std::string_view text;
        std::size_t stride;
        std::uint16_t crc16;
    } cases[] = {
        {"123456789", 1, 0x31C3},  // the check value CRC catalogues give
        {"", 1, 0x0000},
        {"123456789", 2, 0x04A7},  // "13579"
        {"123456789", 4, 0xAF8F},  // "159"
        {"0123456789", 2, 0xCC62},  // "02468"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ", stride " + std::to_string(c.stride));
        EXPECT_EQ(Crc16Xmodem(AsBytes(c.text), c.stride), c.crc16);
        if (c.stride == 1) {
            EXPECT_EQ(Crc16Xmodem(AsBytes(c.text)), c.crc16);
        }
    }
    EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u);
}

// Boost's CRC-16/XMODEM, a byte at a time: `count` bytes, `stride` apart.
std::uint16_t BoostCrc16(std::span<const std::uint8_t> bytes, std::size_t count, std::size_t stride) {
    boost::crc_optimal<16, 0x1021, 0, 0, false, false> crc;
    for (std::size_t i = 0; i < count; ++i) crc.process_byte(bytes[i * stride]);
    return crc.checksum();
}

Bytes RandomBytes(std::size_t size) {
    std::mt19937 random(1989);
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Every length up to 100, so that sixteen bytes a step meets each of the
// tails it leaves, from unaligned starts; then whole chips and odd lengths
// of their size. Each at strides 1 to 4, as the bytes of one chip lie in an
// image whose chips take turns.
TEST(RomChecksums, Crc16AgreesWithBoostAtEveryLengthStartAndStride) {
    const Bytes bytes = RandomBytes(1024 * 1024 + 16);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 100; ++length) lengths.push_back(length);
    lengths.insert(lengths.end(), {4093, 65'535, 196'608, 262'141, 524'288, 1'048'577});
    for (const std::size_t stride : {1, 2, 3, 4}) {
        for (const std::size_t length : lengths) {
            for (const std::size_t start : {0, 1, 3, 7}) {
                const auto part = std::span(bytes).subspan(start, length);
                const std::uint16_t expected = BoostCrc16(part, (length + stride - 1) / stride, stride);
                ASSERT_EQ(Crc16Xmodem(part, stride), expected)
                    << length << " bytes from " << start << ", stride " << stride;
                if (stride == 1) {
                    ASSERT_EQ(Crc16Xmodem(part), expected) << length << " bytes from " << start;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quenlow
