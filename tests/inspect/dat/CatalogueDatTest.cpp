#include "inspect/dat/CatalogueDat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inspect/dat/DatReading.h"
#include "inspect/dat/DatWriting.h"
#include "inspect/dump/DumpTables.h"

namespace quenlow {
namespace {

const Dat& Catalogue() {
    static const Dat dat = CatalogueDat(KnownDumps());
    return dat;
}

const DatGame* GameNamed(const Dat& dat, std::string_view name) {
    for (const DatGame& game : dat.games)
        if (game.name == name) return &game;
    return nullptr;
}

std::vector<std::string> RomNames(const DatGame& game) {
    std::vector<std::string> names;
    for (const DatRom& rom : game.roms) names.push_back(rom.name);
    return names;
}

// Each listed hash of the row is the rom's, and the rom is a bad dump when
// the row's source says so.
bool Holds(const DatRom& rom, const KnownDump& row) {
    return rom.size == row.size && (row.crc32.empty() || rom.crc32 == row.crc32) &&
           (row.md5.empty() || rom.md5 == row.md5) && (row.sha1.empty() || rom.sha1 == row.sha1) &&
           (!row.badDump || rom.status == RomStatus::BadDump);
}

TEST(CatalogueDat, EveryRowOfTheCatalogueIsARomOfAGame) {
    for (const KnownDump& row : KnownDumps()) {
        int holders = 0;
        for (const DatGame& game : Catalogue().games)
            for (const DatRom& rom : game.roms) holders += Holds(rom, row) ? 1 : 0;
        EXPECT_EQ(holders, 1) << row.version << " " << row.country << " " << row.part << " " << row.source;
    }
}

TEST(CatalogueDat, GameAndRomNamesAreUniqueAndFollowOneAnother) {
    std::set<std::string> games, roms;
    for (const DatGame& game : Catalogue().games) {
        EXPECT_TRUE(games.insert(game.name).second) << game.name;
        ASSERT_FALSE(game.roms.empty()) << game.name;
        for (const DatRom& rom : game.roms) {
            EXPECT_TRUE(roms.insert(rom.name).second) << rom.name;
            // A file name on every system: no separators, no spaces.
            EXPECT_EQ(rom.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"), std::string::npos) << rom.name;
            if (game.roms.size() == 1) EXPECT_EQ(rom.name, game.name + ".img");
            else EXPECT_TRUE(rom.name.starts_with(game.name + "-")) << rom.name;
        }
    }
    // One game per image (no two rows of the catalogue list one image), and
    // one per chip set: 2.05's two lanes, 1.0x's six chips for DE and for FR.
    EXPECT_EQ(Catalogue().games.size(), KnownDumps().size() - 14 + 3);
}

TEST(CatalogueDat, NamesFollowTheRule) {
    const struct {
        std::string game, description;
        std::vector<std::string> roms;
    } cases[] = {
        {"tos206de", "TOS 2.06 (DE, STE/Mega STE)", {"tos206de.img"}},
        {"tos104sg", "TOS 1.04 (CH-DE, ST/Mega ST)", {"tos104sg.img"}},
        {"tos104sf", "TOS 1.04 (CH-FR, ST/Mega ST)", {"tos104sf.img"}},
        {"tos206", "TOS 2.06 (STE/Mega STE)", {"tos206.img"}},
        {"tos404", "TOS 4.04 (Falcon)", {"tos404.img"}},
        {"tos099us", "TOS 0.99 (US, ST)", {"tos099us.img"}},
        // Three sources, three images: the catalogue's order decides.
        {"tos104de", "TOS 1.04 (DE, ST/Mega ST)", {"tos104de.img"}},
        {"tos104de-2", "TOS 1.04 (DE, ST/Mega ST), alternative 2", {"tos104de-2.img"}},
        {"tos104de-3", "TOS 1.04 (DE, ST/Mega ST), alternative 3", {"tos104de-3.img"}},
        // Whole images before the chip set.
        {"tos205us", "TOS 2.05 (US, Mega STE)", {"tos205us.img"}},
        {"tos205us-2", "TOS 2.05 (US, Mega STE), alternative 2", {"tos205us-2.img"}},
        {"tos205us-3", "TOS 2.05 (US, Mega STE), 2 chips, alternative 3", {"tos205us-3-hi.img", "tos205us-3-lo.img"}},
        {"tos10xde",
         "TOS 1.0x (DE, ST), 6 chips",
         {"tos10xde-hi0.img", "tos10xde-lo0.img", "tos10xde-hi1.img", "tos10xde-lo1.img", "tos10xde-hi2.img",
          "tos10xde-lo2.img"}},
        {"etos256us", "EmuTOS 1.3 (US, STE)", {"etos256us.img"}},
        {"etos192uk-1.3", "EmuTOS 1.3 (UK, ST)", {"etos192uk-1.3.img"}},
        {"etos192us-0.9.9.1", "EmuTOS 0.9.9.1 (US, ST)", {"etos192us-0.9.9.1.img"}},
        {"etos1024k-1.2.1", "EmuTOS 1.2.1 (all languages, ST/STE/TT/Falcon/ARAnyM)", {"etos1024k-1.2.1.img"}},
    };
    for (const auto& c : cases) {
        const DatGame* game = GameNamed(Catalogue(), c.game);
        ASSERT_NE(game, nullptr) << c.game;
        EXPECT_EQ(game->description, c.description) << c.game;
        EXPECT_EQ(RomNames(*game), c.roms) << c.game;
    }
    EXPECT_EQ(GameNamed(Catalogue(), "tos205us")->roms[0].status, RomStatus::BadDump);
    EXPECT_EQ(GameNamed(Catalogue(), "tos205us-3")->roms[0].status, RomStatus::BadDump);
    EXPECT_EQ(GameNamed(Catalogue(), "tos205us-3")->roms[1].status, RomStatus::Good);
    EXPECT_EQ(GameNamed(Catalogue(), "etos192uk"), nullptr);
}

// The report's countries, from its own table: each gives a name of its own.
TEST(CatalogueDat, EveryCountryOfTheReportHasACodeOfItsOwn) {
    std::vector<std::string> hashes;
    for (std::size_t row = 0; row < std::size(kCountries); ++row) hashes.push_back(std::to_string(10000000 + row));
    std::vector<KnownDump> rows;
    for (const CountryRow& country : kCountries)
        rows.push_back({"2.06", country.country, "STE", 262144, "whole", hashes[rows.size()], "", "", "test", "", false});
    std::map<std::string, std::string> descriptions;
    for (const DatGame& game : CatalogueDat(rows).games) descriptions[game.name] = game.description;
    EXPECT_EQ(descriptions.size(), rows.size());
    EXPECT_EQ(descriptions["tos206sg"], "TOS 2.06 (CH-DE, STE)");
    EXPECT_EQ(descriptions["tos206sf"], "TOS 2.06 (CH-FR, STE)");
    EXPECT_EQ(descriptions["tos206us"], "TOS 2.06 (US, STE)");
    EXPECT_EQ(descriptions["tos206"], "TOS 2.06 (all languages, STE)");
}

// Rows are one image when a hash both list agrees and none disagrees; the
// rom then has every hash of them, and is bad when one source says so.
TEST(CatalogueDat, RowsWhoseHashesAgreeAreOneRomWithAllTheirHashes) {
    constexpr std::string_view crc = "d3c32283", md5 = "c1c57ce48e8ee4135885cee9e63a68a2",
                               sha1 = "735793fdba07fe8d5295caa03484f6ef3de931f5",
                               otherSha1 = "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", otherMd5 = "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee";
    const KnownDump rows[] = {
        {"1.02", "US", "ST", 196608, "whole", crc, "", "", "one source", "", false},
        {"1.02", "US", "ST", 196608, "whole", crc, sha1, "", "another, which flags it", "", true},
        {"1.02", "US", "ST", 196608, "whole", "", sha1, md5, "a third, agreeing on the SHA-1", "", false},
        {"1.02", "US", "ST", 196608, "whole", crc, otherSha1, "", "a fourth: its SHA-1 disagrees", "", false},
        {"1.02", "US", "ST", 196608, "whole", "", "", otherMd5, "a fifth: no hash to agree on", "", false},
        {"1.02", "US", "ST", 196609, "whole", crc, "", "", "a sixth: another size", "", false},
    };
    const Dat dat = CatalogueDat(rows);
    ASSERT_EQ(dat.games.size(), 4u);
    const DatRom& merged = dat.games[0].roms.at(0);
    EXPECT_EQ(merged.name, "tos102us.img");
    EXPECT_EQ(merged.crc32, crc);
    EXPECT_EQ(merged.md5, md5);
    EXPECT_EQ(merged.sha1, sha1);
    EXPECT_EQ(merged.status, RomStatus::BadDump);
    EXPECT_EQ(dat.games[1].roms.at(0).sha1, otherSha1);
    EXPECT_EQ(dat.games[2].roms.at(0).md5, otherMd5);
    EXPECT_EQ(dat.games[3].roms.at(0).size, 196609u);
    EXPECT_EQ(dat.games[3].name, "tos102us-4");
}

// Collecting and a collection's DAT name an image as the catalogue's DAT
// does: a file with exactly a row's size and listed hashes takes the name of
// the rom that holds the row, and two images never share a name.
TEST(CatalogueNames, EveryRowsImageIsNamedAsTheCatalogueDatNamesIt) {
    const CatalogueNames names(BuiltInCatalogue());
    std::map<std::string, const DatRom*> imageNamed;
    for (const KnownDump& row : KnownDumps()) {
        SCOPED_TRACE(std::string(row.version) + " " + std::string(row.country) + " " + std::string(row.part) + " " +
                     std::string(row.source));
        const DatRom* holder = nullptr;
        for (const DatGame& game : Catalogue().games)
            for (const DatRom& rom : game.roms)
                if (Holds(rom, row)) holder = &rom;
        ASSERT_NE(holder, nullptr);
        const auto name = names.NameOf(SizeAndHashesOf(row));
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, holder->name);
        const auto [named, added] = imageNamed.emplace(*name, holder);
        EXPECT_TRUE(added || named->second == holder) << *name << " names two images";
    }
}

// A row that lists only an MD5 and one that lists only a CRC-32 and a SHA-1
// share no hash: of one size, they are still two images with two names.
TEST(CatalogueNames, RowsOfOneSizeWithNoHashKindInCommonAreTwoImages) {
    // The catalogue has such rows, at 192 and 256 KiB.
    std::set<std::uint64_t> md5Only, withoutMd5;
    for (const KnownDump& row : KnownDumps()) {
        if (row.crc32.empty() && row.sha1.empty()) md5Only.insert(row.size);
        if (row.md5.empty()) withoutMd5.insert(row.size);
    }
    EXPECT_TRUE(md5Only.contains(196608) && withoutMd5.contains(196608));
    EXPECT_TRUE(md5Only.contains(262144) && withoutMd5.contains(262144));

    const KnownDump rows[] = {
        {"9.01", "US", "ST", 196608, "whole", "", "", "11111111111111111111111111111111", "md5 only", "", false},
        {"9.02", "US", "ST", 196608, "whole", "22222222", "2222222222222222222222222222222222222222", "",
         "CRC-32 and SHA-1", "", false},
    };
    const auto catalogue = BuiltInCatalogue().With(rows);
    const CatalogueNames names(catalogue);
    EXPECT_EQ(names.NameOf(SizeAndHashesOf(rows[0])), "tos901us.img");
    EXPECT_EQ(names.NameOf(SizeAndHashesOf(rows[1])), "tos902us.img");
    // A file of that size with other hashes is neither.
    EXPECT_EQ(names.NameOf({196608, "33333333", "33333333333333333333333333333333",
                            "3333333333333333333333333333333333333333"}),
              std::nullopt);
}

TEST(CatalogueDat, TheCatalogueDatReadsBackAsWritten) {
    for (const DatFormat format : {DatFormat::Logiqx, DatFormat::Clrmamepro}) {
        const Dat read = ReadDatText(DatText(Catalogue(), format), u"catalogue.dat");
        EXPECT_EQ(DatText(read, format), DatText(Catalogue(), format));
        EXPECT_EQ(read.games.size(), Catalogue().games.size());
    }
}

}  // namespace
}  // namespace quenlow
