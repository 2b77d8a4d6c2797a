#include "inspect/dump/RomChecksums.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "inspect/dump/ByteReading.h"

namespace quenlow {
namespace {

constexpr std::uint32_t kPolynomial = 0x1021;

// kSlices[k][b]: the CRC that byte b leaves once k zero bytes have followed
// it. The CRC of sixteen bytes is then the XOR of sixteen lookups that do not
// wait on each other (slicing by 16): over ten times the speed of a lookup a
// byte, each of which waits on the one before, and twice that of slicing by
// 8 here, whose shorter steps each wait on the last.
constexpr auto kSlices = [] {
    std::array<std::array<std::uint16_t, 256>, 16> slices{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc & 0x8000 ? kPolynomial : 0);
        slices[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < slices.size(); ++k)
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint16_t before = slices[k - 1][byte];
            slices[k][byte] = static_cast<std::uint16_t>(before << 8 ^ slices[0][before >> 8]);
        }
    return slices;
}();

// The register after sixteen more bytes, `stride` apart from b[0]. The
// register's two bytes are XORed into the first two bytes, which is what
// feeding those bytes to it would do; the lookups that do not need the
// register come first, so that they overlap the step before.
template <typename Stride>
std::uint32_t Sixteen(const std::uint8_t* b, std::uint32_t crc, Stride stride) {
    const auto& t = kSlices;
    const auto s = [&](std::size_t k) { return b[k * stride]; };
    return t[0][s(15)] ^ t[1][s(14)] ^ t[2][s(13)] ^ t[3][s(12)] ^ t[4][s(11)] ^ t[5][s(10)] ^ t[6][s(9)] ^
           t[7][s(8)] ^ t[8][s(7)] ^ t[9][s(6)] ^ t[10][s(5)] ^ t[11][s(4)] ^ t[12][s(3)] ^ t[13][s(2)] ^
           t[14][(crc & 0xFF) ^ s(1)] ^ t[15][(crc >> 8) ^ s(0)];
}

std::uint32_t OneByte(std::uint32_t crc, std::uint8_t byte) { return (crc << 8 & 0xFFFF) ^ kSlices[0][(crc >> 8) ^ byte]; }

// `count` bytes, `stride` apart from bytes[0].
template <typename Stride>
std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::size_t count, Stride stride) {
    std::uint32_t crc = 0;
    std::size_t at = 0;
    for (; count >= 16; count -= 16, at += 16 * stride) crc = Sixteen(bytes.data() + at, crc, stride);
    for (; count > 0; --count, at += stride) crc = OneByte(crc, bytes[at]);
    return static_cast<std::uint16_t>(crc);
}

// Every lane's register stepped from the same stretch of 16 x Lanes bytes:
// one pass over the image instead of one a lane, and chains that do not wait
// on each other, so that the lanes' lookups overlap.
template <std::size_t Lanes>
std::array<std::uint16_t, kMostLanes> LaneCrc16s(std::span<const std::uint8_t> bytes) {
    constexpr std::integral_constant<std::size_t, Lanes> stride;
    std::array<std::uint32_t, Lanes> crcs{};
    std::size_t at = 0;
    for (; bytes.size() - at >= 16 * Lanes; at += 16 * Lanes)
        for (std::size_t lane = 0; lane < Lanes; ++lane) crcs[lane] = Sixteen(bytes.data() + at + lane, crcs[lane], stride);
    // `at` is a whole number of rounds, so byte `at` is lane 0's.
    for (; at < bytes.size(); ++at) crcs[at % Lanes] = OneByte(crcs[at % Lanes], bytes[at]);
    std::array<std::uint16_t, kMostLanes> result{};
    std::copy(crcs.begin(), crcs.end(), result.begin());
    return result;
}

}  // namespace

std::string Crc32Text(std::span<const std::uint8_t> bytes) { return HexDigits(Crc32(bytes), 8, "0123456789abcdef"); }

// The stride a constant, so that the loop over whole files reads its bytes
// at fixed offsets.
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes) {
    return Crc16(bytes, bytes.size(), std::integral_constant<std::size_t, 1>{});
}

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes, std::size_t stride) {
    return Crc16(bytes, (bytes.size() + stride - 1) / stride, stride);
}

std::array<std::uint16_t, kMostLanes> Crc16XmodemLanes(std::span<const std::uint8_t> bytes, std::size_t lanes) {
    switch (lanes) {
        case 1: return LaneCrc16s<1>(bytes);
        case 2: return LaneCrc16s<2>(bytes);
        case 3: return LaneCrc16s<3>(bytes);
        default: return LaneCrc16s<4>(bytes);
    }
}

}  // namespace quenlow
