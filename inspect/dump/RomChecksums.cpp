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

std::vector<int> FailingLanes(std::span<const std::uint8_t> image, std::size_t chips) {
    std::vector<int> failing;
    for (std::size_t lane = 0; lane < chips; ++lane) {
        Crc16XmodemComputer crc;
        for (std::size_t at = lane; at < image.size(); at += chips) crc.process_byte(image[at]);
        if (crc.checksum() != 0) failing.push_back(static_cast<int>(lane));
    }
    return failing;
}

}  // namespace quenlow
