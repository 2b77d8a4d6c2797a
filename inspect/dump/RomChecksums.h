#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The cyclic redundancy checks of a dump: the CRC-32 that catalogues of
// images list, and the CRC-16 that Atari's ROMs carry for each chip.
namespace quenlow {

// CRC-32 (IEEE 802.3, as zip and catalogues of images use it).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// CRC-16/XMODEM: polynomial 0x1021, start 0, no final XOR; "123456789"
// gives 0x31C3. Atari's build tools stored it big-endian in the last two
// bytes of each chip, so that the CRC over a good chip's bytes is 0.
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> bytes);

// The byte lanes of `image` split over `chips` chips (lane i holds the bytes
// i, i + chips, i + 2 * chips, ...) whose CRC-16 is not 0, counted from 0.
std::vector<int> FailingLanes(std::span<const std::uint8_t> image, std::size_t chips);

}  // namespace quenlow
