#include "inspect/dump/KnownDumps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dump/DumpTables.h"

namespace quenlow {
namespace {

using Found = std::vector<const KnownDump*>;

const KnownDump& Row(std::string_view version, std::string_view country, std::string_view source) {
    for (const auto& row : KnownDumps())
        if (row.version == version && row.country == country && row.source.starts_with(source)) return row;
    throw std::runtime_error("no such row in the catalogue");
}

TEST(KnownDumps, EveryRowNamesItsSourceAndListsAHash) {
    ASSERT_FALSE(KnownDumps().empty());
    for (const auto& row : KnownDumps()) {
        EXPECT_FALSE(row.source.empty()) << row.version;
        EXPECT_FALSE(row.crc32.empty() && row.md5.empty() && row.sha1.empty()) << row.version << " " << row.source;
    }
}

TEST(KnownDumps, ARowMatchesWhenAHashAgreesAndNoneOfItsHashesDisagrees) {
    const KnownDump& emutos = Row("EmuTOS 1.3", "UK", "bbbradsmith");  // lists all three hashes
    const KnownDump& mame = Row("1.04", "UK", "mamedev");               // CRC-32 and SHA-1
    const KnownDump& batocera = Row("1.04", "UK", "batocera");          // MD5
    const std::string otherCrc32(8, '0'), otherMd5(32, '0'), otherSha1(40, '0');
    const struct {
        const char* name;
        std::uint64_t size;
        std::string_view crc32, md5, sha1;
        Found found;
    } cases[] = {
        {"CRC-32 alone", emutos.size, emutos.crc32, "", "", {&emutos}},
        {"MD5 alone", emutos.size, "", emutos.md5, "", {&emutos}},
        {"SHA-1 alone", emutos.size, "", "", emutos.sha1, {&emutos}},
        {"all three", emutos.size, emutos.crc32, emutos.md5, emutos.sha1, {&emutos}},
        {"CRC-32 agrees, MD5 disagrees", emutos.size, emutos.crc32, otherMd5, "", {}},
        {"MD5 and SHA-1 agree, CRC-32 disagrees", emutos.size, otherCrc32, emutos.md5, emutos.sha1, {}},
        {"a forged CRC-32: the SHA-1 disagrees", mame.size, mame.crc32, otherMd5, otherSha1, {}},
        {"two sources list one image by different hashes", mame.size, mame.crc32, batocera.md5, mame.sha1,
         {&mame, &batocera}},
        {"an MD5 one row does not list and the other's disagrees with", mame.size, mame.crc32, otherMd5, mame.sha1,
         {&mame}},
        {"a row of the size that lists only an MD5 shares no hash with a file known by CRC-32 and SHA-1", mame.size,
         mame.crc32, "", mame.sha1, {&mame}},
        {"wrong size", emutos.size + 1, emutos.crc32, emutos.md5, emutos.sha1, {}},
        {"no hashes given", emutos.size, "", "", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BuiltInCatalogue().Find(c.size, c.crc32, c.md5, c.sha1), c.found) << c.name;
}

// MAME flags the 2.05 even lane, a whole 2.05 and a 4.00 one byte short.
TEST(KnownDumps, OnlyTheRowsTheirSourcesFlagAreBadDumps) {
    std::vector<std::string_view> bad;
    for (const auto& row : KnownDumps())
        if (row.badDump) bad.push_back(row.crc32);
    EXPECT_EQ(bad, (std::vector<std::string_view>{"befac3ab", "d8845f8d", "1fbc5396"}));
}

std::vector<std::string_view> MachineWords(std::string_view machine) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t slash = machine.find('/', start);
        words.push_back(machine.substr(start, slash - start));
        if (slash == std::string_view::npos) return words;
        start = slash + 1;
    }
}

// Taken from the report's own tables, so that the catalogue cannot drift
// from the words the report prints beside it.
TEST(KnownDumps, EveryRowSpeaksTheReportsWords) {
    std::set<std::string_view> countries, machineWords;
    for (const auto& row : kCountries) countries.insert(CountryOfCode(row.code).value());
    for (const auto& row : kVersionMachines)
        for (const auto word : MachineWords(row.machine)) machineWords.insert(word);
    for (const auto& bit : kMachineBits) machineWords.insert(bit.machine);

    for (const auto& row : KnownDumps()) {
        SCOPED_TRACE(std::string(row.version) + " " + std::string(row.source));
        EXPECT_TRUE(row.country.empty() || countries.contains(row.country)) << row.country;
        if (row.machine.empty()) continue;
        for (const auto word : MachineWords(row.machine)) EXPECT_TRUE(machineWords.contains(word)) << row.machine;
    }
}

}  // namespace
}  // namespace quenlow
