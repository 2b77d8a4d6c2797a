#include "inspect/dump/RomChecksums.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include <zlib.h>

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

// `count` bytes, `stride` apart from bytes[0]. The register's two bytes are
// XORed into the next two bytes, which is what feeding those bytes to it
// would do; the lookups that do not need the register come first, so that
// they overlap the step before.
template <typename Stride>
std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::size_t count, Stride stride) {
    const auto& t = kSlices;
    std::uint32_t crc = 0;
    std::size_t at = 0;
    for (; count >= 16; count -= 16, at += 16 * stride) {
        const std::uint8_t* b = bytes.data() + at;
        const auto s = [&](std::size_t k) { return b[k * stride]; };
        crc = t[0][s(15)] ^ t[1][s(14)] ^ t[2][s(13)] ^ t[3][s(12)] ^ t[4][s(11)] ^ t[5][s(10)] ^ t[6][s(9)] ^
              t[7][s(8)] ^ t[8][s(7)] ^ t[9][s(6)] ^ t[10][s(5)] ^ t[11][s(4)] ^ t[12][s(3)] ^ t[13][s(2)] ^
              t[14][(crc & 0xFF) ^ s(1)] ^ t[15][(crc >> 8) ^ s(0)];
    }
    for (; count > 0; --count, at += stride) crc = (crc << 8 & 0xFFFF) ^ t[0][(crc >> 8) ^ bytes[at]];
    return static_cast<std::uint16_t>(crc);
}

}  // namespace

std::string Crc32Text(std::span<const std::uint8_t> bytes) { return HexDigits(Crc32(bytes), 8, "0123456789abcdef"); }

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    // zlib's CRC-32 takes several bytes a step: ten times Boost's speed here.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < bytes.size();) {
        const auto length = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        crc = crc32(crc, bytes.data() + at, length);
        at += length;
    }
    return static_cast<std::uint32_t>(crc);
}

// The stride a constant, so that the loop over whole files reads its bytes
// at fixed offsets.
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes) {
    return Crc16(bytes, bytes.size(), std::integral_constant<std::size_t, 1>{});
}

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes, std::size_t stride) {
    return Crc16(bytes, (bytes.size() + stride - 1) / stride, stride);
}

}  // namespace quenlow
