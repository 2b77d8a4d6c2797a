#include "inspect/dump/DumpTables.h"

#include <algorithm>
#include <iterator>

namespace quenlow {

std::optional<std::string_view> CountryOfCode(int code) {
    const auto row = std::ranges::find(kCountries, code, &CountryRow::code);
    if (row == std::end(kCountries)) return std::nullopt;
    return row->country;
}

std::optional<std::string_view> MachineOfVersion(std::uint16_t version) {
    for (const auto& row : kVersionMachines)
        if (version >= row.first && version <= row.last) return row.machine;
    return std::nullopt;
}

}  // namespace quenlow
