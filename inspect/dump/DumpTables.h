#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "inspect/system/EnumNames.h"

// The fixed tables of the dump report: the kinds of image, the states of
// the ROM checksum and the problems with their names, the machines of Atari's TOS versions
// and of EmuTOS's machine mask, and the countries of the header's country
// codes. The catalogue of known dumps speaks the same words.
namespace quenlow {

enum class RomKind { Tos, RamTos, EmuTos, Unknown };

// Whether the ROM checksums Atari's build tools stored hold. Unchecked: the
// image stores them, but the file is not the size they were stored for.
enum class RomCrc { Good, Bad, None, Unchecked };

// What can be wrong with a dump; its key is the short code scripts read.
enum class Problem {
    ByteSwapped, SplitChip, OverDump, BlankFill, UnderDump, ExtraData, OddSize, BadRomCrc, NotTos, TooLarge, KnownBadDump
};

struct RomKindName {
    std::string_view key;    // in JSON and CSV
    std::string_view title;  // in the text report
};
inline constexpr EnumNames<RomKind, RomKind::Unknown, RomKindName> kRomKindNames{
    RomKindName{"tos", "TOS"},
    RomKindName{"ram-tos", "RAM TOS"},
    RomKindName{"emutos", "EmuTOS"},
    RomKindName{"unknown", "unknown"},
};

inline constexpr EnumNames<RomCrc, RomCrc::Unchecked> kRomCrcNames{"good", "bad", "none", "unchecked"};

inline constexpr EnumNames<Problem, Problem::KnownBadDump> kProblemNames{
    "byte-swapped", "split-chip", "over-dump", "blank-fill", "under-dump",    "extra-data",
    "odd-size",     "bad-rom-crc", "not-tos",  "too-large",  "known-bad-dump",
};

inline const RomKindName& NameOf(RomKind kind) { return kRomKindNames[kind]; }
inline std::string_view NameOf(RomCrc state) { return kRomCrcNames[state]; }
inline std::string_view NameOf(Problem problem) { return kProblemNames[problem]; }

// The bits of the EmuTOS machine mask, in the order they are named.
struct MachineBit {
    int bit;
    std::string_view machine;
};
inline constexpr MachineBit kMachineBits[] = {
    {0, "ST"}, {1, "STE"}, {2, "TT"}, {3, "Falcon"}, {4, "FireBee"}, {5, "ColdFire board"}, {6, "Amiga"},
    {8, "ARAnyM"},
};

// The machines of Atari's TOS versions, by the version word of the header.
struct VersionMachine {
    std::uint16_t first, last;
    std::string_view machine;
};
inline constexpr VersionMachine kVersionMachines[] = {
    {0x0100, 0x0104, "ST/Mega ST"}, {0x0106, 0x0106, "STE"},          {0x0162, 0x0162, "STE"},
    {0x0205, 0x0205, "Mega STE"},   {0x0206, 0x0206, "STE/Mega STE"}, {0x0207, 0x0207, "Sparrow"},
    {0x0208, 0x0208, "ST Book"},    {0x0300, 0x0309, "TT"},           {0x0400, 0x0409, "Falcon"},
};
// The ST Book's TOS 2.08 calls itself 2.06; it is told by its GEMDOS date.
inline constexpr std::string_view kStBook = "ST Book";

// The countries of the header's country code (bits 1-15 of the
// configuration word), those EmuTOS's tos-lang-change knows (emutos/emutos
// tools/tos-lang-change.c @6ca13904b3bc, countries[]). 54 is Catalan, which
// EmuTOS's images call "ca" (etos256ca.img), not Canada (its
// include/ctrycodes.h, COUNTRY_CA). The ROM nation of the details, keyed by
// the ROM ID byte, is a table of its own and names a few IDs otherwise.
struct CountryRow {
    int code;
    std::string_view country;
};
inline constexpr CountryRow kCountries[] = {
    {0, "US"},     {1, "DE"},     {2, "FR"},  {3, "UK"},  {4, "ES"},  {5, "IT"},  {6, "SE"},  {7, "CH-FR"},
    {8, "CH-DE"},  {9, "TR"},     {10, "FI"}, {11, "NO"}, {12, "DK"}, {13, "SA"}, {14, "NL"}, {15, "CZ"},
    {16, "HU"},    {17, "PL"},    {19, "RU"}, {24, "RO"}, {31, "GR"}, {54, "CA"}, {127, "all"},
};

// The country a country code stands for ("UK", "CH-DE", "all" for EmuTOS's
// multi-language images), if it is a known one.
std::optional<std::string_view> CountryOfCode(int code);

// The machine of an Atari TOS version word, if it is a known one.
std::optional<std::string_view> MachineOfVersion(std::uint16_t version);

}  // namespace quenlow
