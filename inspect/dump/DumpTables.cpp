#include "inspect/dump/DumpTables.h"

#include <algorithm>
#include <iterator>

namespace quenlow {

const RomKindName& NameOf(RomKind kind) { return *std::ranges::find(kRomKindNames, kind, &RomKindName::kind); }

std::string_view NameOf(RomCrc state) { return std::ranges::find(kRomCrcNames, state, &RomCrcName::state)->key; }

std::string_view NameOf(Problem problem) {
    return std::ranges::find(kProblemNames, problem, &ProblemName::problem)->key;
}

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
