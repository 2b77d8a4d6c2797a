#include "inspect/dump/DumpTables.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include <iterator>
#include <string>

namespace quenlow {
namespace {

// Each country code of the configuration word with the country the report
// names, written out here rather than taken from the table.
TEST(DumpTables, EveryCountryCodeNamesItsCountry) {
    const struct {
        int code;
        const char* country;
    } cases[] = {
        {0, "US"},  {1, "DE"},  {2, "FR"},  {3, "UK"},  {4, "ES"},     {5, "IT"},     {6, "SE"},  {7, "CH-FR"},
        {8, "CH-DE"}, {9, "TR"}, {10, "FI"}, {11, "NO"}, {12, "DK"}, {13, "SA"}, {14, "NL"}, {15, "CZ"},
        {16, "HU"}, {17, "PL"}, {19, "RU"}, {24, "RO"}, {31, "GR"}, {54, "CA"}, {127, "all"},
    };
    for (const auto& c : cases) EXPECT_EQ(CountryOfCode(c.code), c.country) << "code " << c.code;
    EXPECT_EQ(std::size(kCountries), std::size(cases)) << "a country the cases above do not name";
    for (const int unknown : {18, 20, 23, 25, 30, 32, 126, 128, -1}) EXPECT_EQ(CountryOfCode(unknown), std::nullopt) << unknown;
}

TEST(DumpTables, EveryTosVersionNamesItsMachine) {
    const struct {
        std::uint16_t version;
        const char* machine;
    } cases[] = {
        {0x0100, "ST/Mega ST"}, {0x0102, "ST/Mega ST"}, {0x0104, "ST/Mega ST"}, {0x0106, "STE"},
        {0x0162, "STE"},        {0x0205, "Mega STE"},   {0x0206, "STE/Mega STE"}, {0x0207, "Sparrow"},
        {0x0208, "ST Book"},    {0x0300, "TT"},         {0x0301, "TT"},         {0x0306, "TT"},
        {0x0309, "TT"},         {0x0400, "Falcon"},     {0x0404, "Falcon"},     {0x0409, "Falcon"},
    };
    for (const auto& c : cases) EXPECT_EQ(MachineOfVersion(c.version), c.machine) << std::hex << c.version;
    for (const std::uint16_t unknown : {0x0000, 0x0099, 0x0105, 0x0107, 0x0161, 0x0163, 0x0204, 0x0209, 0x02FF, 0x030A,
                                        0x03FF, 0x040A, 0x0500})
        EXPECT_EQ(MachineOfVersion(unknown), std::nullopt) << std::hex << unknown;
}

TEST(DumpTables, KindsAndChecksumStatesHaveTheirNames) {
    EXPECT_EQ(NameOf(RomKind::Tos).key, "tos");
    EXPECT_EQ(NameOf(RomKind::RamTos).key, "ram-tos");
    EXPECT_EQ(NameOf(RomKind::EmuTos).key, "emutos");
    EXPECT_EQ(NameOf(RomKind::Unknown).key, "unknown");
    EXPECT_EQ(NameOf(RomKind::Tos).title, "TOS");
    EXPECT_EQ(NameOf(RomKind::RamTos).title, "RAM TOS");
    EXPECT_EQ(NameOf(RomKind::EmuTos).title, "EmuTOS");
    EXPECT_EQ(NameOf(RomCrc::Good), "good");
    EXPECT_EQ(NameOf(RomCrc::Bad), "bad");
    EXPECT_EQ(NameOf(RomCrc::None), "none");
    EXPECT_EQ(NameOf(RomCrc::Unchecked), "unchecked");
}

// The codes scripts read, typed here: a typo in the table shows.
TEST(DumpTables, EveryProblemHasItsCode) {
    const std::pair<Problem, std::string_view> cases[] = {
        {Problem::ByteSwapped, "byte-swapped"}, {Problem::SplitChip, "split-chip"},  {Problem::OverDump, "over-dump"},
        {Problem::BlankFill, "blank-fill"},     {Problem::UnderDump, "under-dump"},  {Problem::ExtraData, "extra-data"},
        {Problem::OddSize, "odd-size"},         {Problem::BadRomCrc, "bad-rom-crc"}, {Problem::NotTos, "not-tos"},
        {Problem::TooLarge, "too-large"},       {Problem::KnownBadDump, "known-bad-dump"},
    };
    for (const auto& [problem, code] : cases) EXPECT_EQ(NameOf(problem), code);
    EXPECT_EQ(std::size(kProblemNames), std::size(cases));
}

}  // namespace
}  // namespace quenlow
