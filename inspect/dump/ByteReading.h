#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "inspect/system/Text.h"

// Reading a dump's bytes as the 68000 stores them (big-endian), bounds
// checked, and the texts the report writes of numbers and sizes.
namespace quenlow {

inline std::optional<std::uint16_t> Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at >= bytes.size() || bytes.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

inline std::optional<std::uint32_t> Long(std::span<const std::uint8_t> bytes, std::size_t at) {
    const auto high = Word(bytes, at), low = Word(bytes, at + 2);
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint32_t>(*high) << 16 | *low;
}

inline bool HasText(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return at <= bytes.size() && bytes.size() - at >= text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// At least `digits` hexadecimal digits of `value`, in `alphabet`'s case.
inline std::string HexDigits(std::uint64_t value, int digits, const char* alphabet = "0123456789ABCDEF") {
    std::string text;
    while (value != 0 || digits > 0) {
        text.insert(text.begin(), alphabet[value & 0x0F]);
        value >>= 4;
        --digits;
    }
    return text;
}

// "192 KiB", "1 MiB", "300000 bytes".
inline std::string SizeText(std::size_t size) {
    if (size != 0 && size % (1024 * 1024) == 0) return std::to_string(size / (1024 * 1024)) + " MiB";
    if (size != 0 && size % 1024 == 0) return std::to_string(size / 1024) + " KiB";
    return Counted(size, "byte", "bytes");
}

// Exchanges the two bytes of each 16-bit word, in place: what a programmer
// that reads 16-bit EPROMs little-endian does to a dump.
inline void SwapWords(std::span<std::uint8_t> bytes) {
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
}

// The value every byte of `bytes` has when they are the blank fill of an
// erased EPROM (FF) or of a zeroed buffer (00).
inline std::optional<std::uint8_t> BlankFill(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || (bytes[0] != 0xFF && bytes[0] != 0x00)) return std::nullopt;
    // Each byte equal to the one after it, in one memcmp: a chip read as a
    // 2 MiB EPROM is looked at for it by every chip layout, and a byte-wise
    // loop took most of an audit of such reads.
    if (std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) != 0) return std::nullopt;
    return bytes[0];
}

}  // namespace quenlow
