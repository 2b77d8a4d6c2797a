#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The cyclic redundancy checks of a dump: the CRC-32 that catalogues of
// images list, and the CRC-16 that Atari's ROMs carry for each chip.
namespace quenlow {

// CRC-32 (IEEE 802.3, as zip and catalogues of images use it).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// The CRC-32 of `bytes` as every output shows it: eight lower-case hex digits.
std::string Crc32Text(std::span<const std::uint8_t> bytes);

// CRC-16/XMODEM: polynomial 0x1021, start 0, no final XOR; "123456789"
// gives 0x31C3. Atari's build tools stored it big-endian in the last two
// bytes of each chip, so that the CRC over a good chip's bytes is 0.
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes);

// The CRC-16/XMODEM of every `stride`-th byte of `bytes`, from the first:
// one chip's bytes, read where they lie in an image whose chips take turns
// byte by byte. `stride` is at least 1.
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes, std::size_t stride);

// The most byte lanes a chip set has: the TT's four.
inline constexpr std::size_t kMostLanes = 4;

// Crc16Xmodem(bytes.subspan(lane), lanes) for each lane from 0 to lanes - 1
// at once (0 for a lane with no bytes; entries from `lanes` on are 0): every
// chip of a block, read in one pass. `lanes` is 1 to kMostLanes.
std::array<std::uint16_t, kMostLanes> Crc16XmodemLanes(std::span<const std::uint8_t> bytes, std::size_t lanes);

}  // namespace quenlow
