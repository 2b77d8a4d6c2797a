#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quenlow {

// Which of the header's date texts an EmuTOS release is shown with: the
// releases 0.7 to 0.8.5 wrote their build date year first.
enum class DateOrder { MonthDayYear, YearMonthDay };

struct Release {
    std::u16string_view version;
    DateOrder order;
};

struct ReleaseRow {
    std::u16string_view dateKey;  // the build date bytes as stored, eight digits
    Release release;
};

struct NationRow {
    std::u16string_view romId;  // two uppercase hexadecimal digits
    std::u16string_view nation;
};

// The tables themselves, in their order: EmuTOS releases oldest first.
std::span<const ReleaseRow> Releases();
std::span<const NationRow> Nations();

// The EmuTOS release built on the date whose header bytes read as `dateKey`
// (eight hexadecimal digits, as stored), if it is a known release.
std::optional<Release> FindRelease(std::u16string_view dateKey);

// The nation that a ROM ID (two uppercase hexadecimal digits) stands for.
std::optional<std::u16string_view> FindNation(std::u16string_view romId);

}  // namespace quenlow
