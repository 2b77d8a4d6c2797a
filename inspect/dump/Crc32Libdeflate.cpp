#include <libdeflate.h>

#include "inspect/dump/RomChecksums.h"

// Linux's CRC-32: libdeflate's folds 16 to 64 bytes a step with the
// processor's carry-less multiplication where it has one (chosen at the
// first call), several times zlib's speed, which the report's hashing
// feels on every image.
namespace quenlow {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) { return libdeflate_crc32(0, bytes.data(), bytes.size()); }

}  // namespace quenlow
