#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Storing Atari's chip checksums again after an image was patched on
// purpose, so that each chip checks to zero as the build tools left it.
namespace quenlow {

// `image` with the CRC-16 of each checked chip stored in its last two bytes.
// A good image comes back byte for byte. Throws Refusal for an image that
// stores no checksums, or is not the size they are stored for.
std::vector<std::uint8_t> FixChecksums(std::span<const std::uint8_t> image);

}  // namespace quenlow
