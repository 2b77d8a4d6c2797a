#include "inspect/header/IdentificationTables.h"

#include <algorithm>
#include <array>

namespace quenlow {
namespace {

constexpr auto kMDY = DateOrder::MonthDayYear;
constexpr auto kYMD = DateOrder::YearMonthDay;

// Every EmuTOS release from 0.6 to 1.3, by the build date in its header.
// 0.6 is known with two build dates, so it has two rows.
constexpr std::array<ReleaseRow, 32> kReleases{{
    {u"02222003", {u"0.6 (EmuTOS)", kMDY}},
    {u"02232003", {u"0.6 (EmuTOS)", kMDY}},
    {u"20030603", {u"0.7 (EmuTOS)", kYMD}},
    {u"20050530", {u"0.8 (EmuTOS)", kYMD}},
    {u"20050918", {u"0.8.1 (EmuTOS)", kYMD}},
    {u"20070405", {u"0.8.2 (EmuTOS)", kYMD}},
    {u"20080207", {u"0.8.3 (EmuTOS)", kYMD}},
    {u"20081114", {u"0.8.4 (EmuTOS)", kYMD}},
    {u"20100509", {u"0.8.5 (EmuTOS)", kYMD}},
    {u"11082011", {u"0.8.6 (EmuTOS)", kMDY}},
    {u"06192012", {u"0.8.7 (EmuTOS)", kMDY}},
    {u"02282013", {u"0.9 (EmuTOS)", kMDY}},
    {u"07032013", {u"0.9.1 (EmuTOS)", kMDY}},
    {u"02212014", {u"0.9.2 (EmuTOS)", kMDY}},
    {u"02262014", {u"0.9.3 (EmuTOS)", kMDY}},
    {u"03062015", {u"0.9.4 (EmuTOS)", kMDY}},
    {u"10252015", {u"0.9.5 (EmuTOS)", kMDY}},
    {u"05212016", {u"0.9.6 (EmuTOS)", kMDY}},
    {u"11172016", {u"0.9.7 (EmuTOS)", kMDY}},
    {u"04262017", {u"0.9.8 (EmuTOS)", kMDY}},
    {u"12112017", {u"0.9.9 (EmuTOS)", kMDY}},
    {u"12142017", {u"0.9.9.1 (EmuTOS)", kMDY}},
    {u"12232018", {u"0.9.10 (EmuTOS)", kMDY}},
    {u"06062019", {u"0.9.11 (EmuTOS)", kMDY}},
    {u"10142019", {u"0.9.12 (EmuTOS)", kMDY}},
    {u"09012020", {u"1.0 (EmuTOS)", kMDY}},
    {u"12062020", {u"1.0.1 (EmuTOS)", kMDY}},
    {u"07082021", {u"1.1 (EmuTOS)", kMDY}},
    {u"07192021", {u"1.1.1 (EmuTOS)", kMDY}},
    {u"08072022", {u"1.2 (EmuTOS)", kMDY}},
    {u"08162022", {u"1.2.1 (EmuTOS)", kMDY}},
    {u"03172024", {u"1.3 (EmuTOS)", kMDY}},
}};

// The nations of the ROM ID byte; several IDs share a name.
constexpr std::array<NationRow, 32> kNations{{
    {u"00", u"USA"},
    {u"02", u"Germany"},
    {u"03", u"Germany"},
    {u"04", u"France"},
    {u"05", u"France"},
    {u"07", u"United Kingdom"},
    {u"08", u"Spain"},
    {u"09", u"Spain"},
    {u"0B", u"Italy"},
    {u"0D", u"Sweden"},
    {u"0E", u"Russia"},
    {u"0F", u"Swiss French"},
    {u"10", u"Swiss German"},
    {u"11", u"Swiss German"},
    {u"13", u"Turkey"},
    {u"15", u"Finland"},
    {u"17", u"Norway"},
    {u"19", u"Denmark"},
    {u"1B", u"Netherland"},
    {u"1D", u"Netherland"},
    {u"1E", u"Czech"},
    {u"1F", u"Czech"},
    {u"21", u"Hungary"},
    {u"23", u"Poland"},
    {u"24", u"Greece"},
    {u"25", u"Greece"},
    {u"27", u"Russia"},
    {u"31", u"Romania"},
    {u"3F", u"Greece"},
    {u"D8", u"Swiss German modified"},
    {u"FE", u"Multilanguage"},
    {u"FF", u"Multilanguage"},
}};

}  // namespace

std::span<const ReleaseRow> Releases() { return kReleases; }

std::span<const NationRow> Nations() { return kNations; }

std::optional<Release> FindRelease(std::u16string_view dateKey) {
    const auto row = std::ranges::find(kReleases, dateKey, &ReleaseRow::dateKey);
    if (row == kReleases.end()) return std::nullopt;
    return row->release;
}

std::optional<std::u16string_view> FindNation(std::u16string_view romId) {
    const auto row = std::ranges::find(kNations, romId, &NationRow::romId);
    if (row == kNations.end()) return std::nullopt;
    return row->nation;
}

}  // namespace quenlow
