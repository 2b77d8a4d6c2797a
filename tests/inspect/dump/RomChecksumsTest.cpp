#include "inspect/dump/RomChecksums.h"

#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include <algorithm>
#include <array>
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

// Every lane's CRC at once, as a block's chips are checked: "123456789" in
// one lane, and in two and four lanes ("13579" and "2468"; "159", "26",
// "37" and "48"); the lanes a stretch does not reach stay 0.
TEST(RomChecksums, LaneCrcsKnownAnswers) {
    using Crcs = std::array<std::uint16_t, kMostLanes>;
    EXPECT_EQ(Crc16XmodemLanes(AsBytes("123456789"), 1), (Crcs{0x31C3, 0, 0, 0}));
    EXPECT_EQ(Crc16XmodemLanes(AsBytes("123456789"), 2), (Crcs{0x04A7, Crc16Xmodem(AsBytes("2468")), 0, 0}));
    EXPECT_EQ(Crc16XmodemLanes(AsBytes("123456789"), 4),
              (Crcs{0xAF8F, Crc16Xmodem(AsBytes("26")), Crc16Xmodem(AsBytes("37")), Crc16Xmodem(AsBytes("48"))}));
    EXPECT_EQ(Crc16XmodemLanes(AsBytes("1"), 4), (Crcs{Crc16Xmodem(AsBytes("1")), 0, 0, 0}));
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

// The lanes read together agree with each lane read on its own, at every
// length that ends a lane early or late and past the steps of 16 bytes a
// lane, in each chip set's lane count.
TEST(RomChecksums, LaneCrcsAgreeWithEachLaneOnItsOwn) {
    const Bytes bytes = RandomBytes(128 * 1024 + 8);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 200; ++length) lengths.push_back(length);
    lengths.insert(lengths.end(), {4093, 65'535, 131'070, 131'072 + 5});
    for (const std::size_t lanes : {1, 2, 4}) {
        for (const std::size_t length : lengths) {
            for (const std::size_t start : {0, 3}) {
                const auto part = std::span(bytes).subspan(start, length);
                const auto crcs = Crc16XmodemLanes(part, lanes);
                for (std::size_t lane = 0; lane < kMostLanes; ++lane) {
                    const std::uint16_t alone = lane < std::min(lanes, length) ? Crc16Xmodem(part.subspan(lane), lanes) : 0;
                    ASSERT_EQ(crcs[lane], alone) << length << " bytes from " << start << ", lane " << lane << " of " << lanes;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quenlow
