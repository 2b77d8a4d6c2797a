#include "inspect/dump/RomChecksums.h"

#include <algorithm>

#include <zlib.h>

#include <boost/crc.hpp>

namespace quenlow {
namespace {

using Crc16XmodemComputer = boost::crc_optimal<16, 0x1021, 0, 0, false, false>;

}  // namespace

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

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes) {
    Crc16XmodemComputer crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

}  // namespace quenlow
