#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "inspect/header/HeaderLayout.h"

namespace quenlow {

// The bytes at the head of a ROM image that the decoding examines.
inline constexpr std::size_t kHeaderSize = header::kDetailsHeaderSize;

// The four build date bytes as texts. Each date text reads day/month/year
// when the header holds the order its name gives.
struct DateTexts {
    std::u16string DateKey;  // the four bytes as stored, eight digits
    std::u16string DateDMY;  // a header holding day, month, year
    std::u16string DateMDY;  // a header holding month, day, year
    std::u16string DateYMD;  // a header holding year, month, day

    bool operator==(const DateTexts&) const = default;
};

// What a ROM header says, as the details window shows it.
struct HeaderTexts {
    DateTexts dates;
    std::u16string tVer;
    std::u16string tDate;
    std::u16string ROMID;
    std::optional<std::u16string> nation;  // none when the ROM ID is unknown
};

// Decodes the version, build date, ROM ID and nation of a TOS or EmuTOS
// header. Any 48 bytes decode; nothing here fails.
HeaderTexts DecodeHeader(std::span<const std::uint8_t, kHeaderSize> header);

}  // namespace quenlow
