#include <algorithm>

#include <zlib.h>

#include "inspect/dump/RomChecksums.h"

// The Windows builds' CRC-32: zlib's, which the MinGW builds link statically
// already, for the archives.
namespace quenlow {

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

}  // namespace quenlow
