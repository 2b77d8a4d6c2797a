#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "inspect/audit/Audit.h"
#include "inspect/audit/Collect.h"
#include "inspect/audit/CollectionDat.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/audit/AuditInputs.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"
#include "tests/inspect/collection/TestArchives.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

using namespace testing;
namespace fs = std::filesystem;

DatRom RomOf(const std::string& name, const Bytes& bytes, RomStatus status = RomStatus::Good) {
    const DumpReport report = ReportDump(BuiltInCatalogue(), bytes, true);
    return {name, bytes.size(), report.hashes->crc32, report.hashes->md5, report.hashes->sha1, status};
}

// Group 0 for every file lets chips among them be joined; a test that wants them kept apart
// changes the group afterwards. The files need not exist: naming one that was not written is how a
// test gets an unreadable input.
std::vector<AuditInput> InputsIn(const TempFolder& folder, const std::vector<std::string>& names) {
    std::vector<AuditInput> inputs;
    for (const auto& name : names) inputs.push_back({(folder / name).u16string(), 0});
    return inputs;
}

// Keeps the items' order, so one comparison checks how many items there are, their order and their
// classes.
std::vector<std::string> Statuses(const AuditResult& result) {
    std::vector<std::string> statuses;
    for (const auto& item : result.items) statuses.emplace_back(NameOf(item.status));
    return statuses;
}

// One folder of everything an audit tells apart; the DAT lists what it
// should know.
class AuditOfAFolder : public ::testing::Test {
protected:
    const Bytes tos206 = LayoutImage(LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips"), 1);
    // Unlike tos206 in both lanes: its GEMDOS date differs in both bytes.
    const Bytes other206 = LayoutImage(LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips"), 0x0102);
    const Bytes tt = LayoutImage(LayoutNamed("TOS 3.0x (TT)", "four 128 KiB chips"), 3);
    const Bytes unknown162 = TosImage(256 * kKiB, {.version = 0x0162});
    TempFolder folder;

    // The games cover each outcome of coverage. No test writes gone.img, so "Missing" stays
    // missing. bad.img repeats the Noise call that makes h-bad.img, so the two match by checksum.
    // never.img has the very checksums of f-tos162.img, yet as a NoDump entry it must neither make
    // that file known nor count as found.
    AuditDat TestDat() const {
        AuditDat dat{(folder / "test.dat").u16string(), {}};
        auto& games = dat.dat.games;
        games.push_back({"TOS 2.06", "", {RomOf("tos206.img", tos206)}});
        games.push_back({"TOS 2.06 chips", "", {RomOf("hi.bin", Lane(other206, 2, 0)), RomOf("lo.bin", Lane(other206, 2, 1))}});
        games.push_back({"TOS 3.06", "", {RomOf("tos306.img", tt)}});
        games.push_back({"Missing", "", {RomOf("gone.img", TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000}))}});
        games.push_back({"Bad", "", {RomOf("bad.img", Noise(256 * kKiB, 9), RomStatus::BadDump)}});
        games.push_back({"Not dumped", "", {RomOf("never.img", unknown162, RomStatus::NoDump)}});
        return dat;
    }
};

TEST_F(AuditOfAFolder, TellsEachKindOfItemAndJoinsTheChipsOfASet) {
    folder.Write("a-tos206.img", tos206);
    folder.Write("b-swapped.img", ByteSwapped(tos206));
    // Given LO first: the set's order is what the checksums confirm.
    folder.Write("c-lo.bin", Lane(other206, 2, 1));
    folder.Write("d-hi.bin", Lane(other206, 2, 0));
    folder.Write("e-lane2.bin", Lane(tt, 4, 2));
    folder.Write("f-tos162.img", unknown162);
    folder.Write("g-readme.txt", {'h', 'i', '\n'});
    folder.Write("h-bad.img", Noise(256 * kKiB, 9));
    const std::vector<AuditDat> dats{TestDat()};
    const AuditResult result = AuditCollection(
        BuiltInCatalogue(),
        InputsIn(folder, {"a-tos206.img", "b-swapped.img", "c-lo.bin", "d-hi.bin", "e-lane2.bin", "f-tos162.img",
                          "g-readme.txt", "h-bad.img"}),
        dats);

    EXPECT_EQ(Statuses(result), (std::vector<std::string>{"known", "repairable", "chip-set", "chip", "unknown",
                                                          "not-tos", "bad-dump"}));
    ASSERT_EQ(result.items[0].known.size(), 1u);
    EXPECT_EQ(result.items[0].known[0].dat, 0u);
    EXPECT_EQ(result.items[0].known[0].game, "TOS 2.06");
    EXPECT_EQ(result.items[0].known[0].rom, "tos206.img");
    ASSERT_TRUE(result.items[1].repaired);
    EXPECT_EQ(result.items[1].repaired->code, Problem::ByteSwapped);
    ASSERT_EQ(result.items[1].repaired->known.size(), 1u);
    EXPECT_EQ(result.items[1].repaired->known[0].rom, "tos206.img");

    const AuditItem& set = result.items[2];
    ASSERT_EQ(set.parts.size(), 2u);
    EXPECT_EQ(Utf8(set.parts[0].path), (folder / "d-hi.bin").string());
    ASSERT_TRUE(set.parts[0].chip && set.parts[1].chip);
    EXPECT_EQ(set.parts[0].chip->name, "HI");
    EXPECT_EQ(set.parts[0].chip->lane, 0u);
    EXPECT_EQ(set.parts[1].chip->name, "LO");
    EXPECT_EQ(set.parts[1].chip->block, 0u);
    EXPECT_EQ(set.size, 256 * kKiB);
    EXPECT_EQ(set.report.hashes->sha1, ReportDump(BuiltInCatalogue(), other206, true).hashes->sha1);

    EXPECT_TRUE(result.unreadable.empty());
    ASSERT_EQ(result.dats.size(), 1u);
    const DatCoverage& coverage = result.dats[0];
    EXPECT_EQ(coverage.games, 6u);
    EXPECT_EQ(coverage.complete, (std::vector<std::string>{"TOS 2.06", "TOS 2.06 chips"}));
    EXPECT_EQ(coverage.missing, (std::vector<std::string>{"TOS 3.06", "Missing", "Not dumped"}));
    EXPECT_EQ(coverage.badDumps, (std::vector<std::string>{"Bad"}));
    // The known image and its swapped copy are one image.
    EXPECT_EQ(result.duplicates, (std::vector<std::vector<std::size_t>>{{0, 1}}));
}

TEST_F(AuditOfAFolder, ChipsOfOneSetInDifferentFoldersStayChips) {
    folder.Write("hi.bin", Lane(other206, 2, 0));
    folder.Write("lo.bin", Lane(other206, 2, 1));
    auto inputs = InputsIn(folder, {"hi.bin", "lo.bin"});
    inputs[1].group = 1;
    EXPECT_EQ(Statuses(AuditCollection(BuiltInCatalogue(), inputs, {})), (std::vector<std::string>{"chip", "chip"}));
}

// A chip whose stored checksum fails joins no set: told alone (HI), it is a
// bad dump; told in the image it makes with its partner (LO, whose first
// bytes TOS 1.06's LO chip shares, which stores none), a chip that says so.
TEST_F(AuditOfAFolder, AChipReadBadlyIsABadDumpAndJoinsNoSet) {
    for (const std::size_t bad : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(bad == 0 ? "HI read badly" : "LO read badly");
        const TempFolder chips;
        Bytes lanes[] = {Lane(other206, 2, 0), Lane(other206, 2, 1)};
        lanes[bad][5000] ^= 4;
        chips.Write("hi.bin", lanes[0]);
        chips.Write("lo.bin", lanes[1]);
        const AuditResult result =
            AuditCollection(BuiltInCatalogue(), InputsIn(chips, {"hi.bin", "lo.bin"}), {TestDat()});
        std::vector<std::string> expected{"chip", "chip"};
        if (bad == 0) expected[bad] = "bad-dump";
        EXPECT_EQ(Statuses(result), expected);
        ASSERT_EQ(result.items.size(), 2u);
        const AuditItem& item = result.items[bad];
        const std::string why = item.notJoined.value_or("") + (item.report.problems.empty() ? "" : item.report.problems.back().text);
        EXPECT_NE(why.find("read badly"), std::string::npos) << why;
        ASSERT_EQ(result.dats.size(), 1u);
        EXPECT_EQ(std::ranges::count(result.dats[0].complete, "TOS 2.06 chips"), 0);
    }
}

// One chip read as a larger EPROM than its partner: the set is joined.
TEST_F(AuditOfAFolder, ChipsReadAsEpromsOfTwoSizesMakeTheirSet) {
    Bytes hi = Lane(tos206, 2, 0);
    hi.resize(256 * kKiB, 0xFF);
    folder.Write("hi.bin", hi);
    folder.Write("lo.bin", Lane(tos206, 2, 1));
    const AuditResult result = AuditCollection(BuiltInCatalogue(), InputsIn(folder, {"hi.bin", "lo.bin"}), {TestDat()});
    EXPECT_EQ(Statuses(result), std::vector<std::string>{"chip-set"});
    ASSERT_EQ(result.dats.size(), 1u);
    EXPECT_EQ(std::ranges::count(result.dats[0].complete, "TOS 2.06"), 1);
}

// Two boards' HI and LO chips, and the TT's four lanes, all in one folder.
// Each chip's checksum is its own, so HI of one TOS 2.06 checks out with LO
// of the other, and a TT's lanes with another TT's: only the catalogue tells
// the sets apart, and where it knows none, every file stays a chip.
TEST_F(AuditOfAFolder, FindsEachSetAmongTheChipsOfSeveralBoardsWhereNothingIsAmbiguous) {
    const std::vector<std::pair<std::string, Bytes>> files{
        {"1.bin", Lane(tos206, 2, 1)}, {"2.bin", Lane(other206, 2, 0)}, {"3.bin", Lane(tt, 4, 3)},
        {"4.bin", Lane(tos206, 2, 0)}, {"5.bin", Lane(tt, 4, 0)},       {"6.bin", Lane(other206, 2, 1)},
        {"7.bin", Lane(tt, 4, 1)},     {"8.bin", Lane(tt, 4, 2)}};
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        folder.Write(name, bytes);
        names.push_back(name);
    }
    const auto images = [](const AuditResult& result) {
        std::vector<std::string> sha1s;
        for (const auto& item : result.items)
            if (item.status == ItemStatus::ChipSet) sha1s.push_back(item.report.hashes->sha1);
        std::ranges::sort(sha1s);
        return sha1s;
    };
    const auto sha1 = [](const Bytes& image) { return ReportDump(BuiltInCatalogue(), image, true).hashes->sha1; };

    const AuditResult unlisted = AuditCollection(BuiltInCatalogue(), InputsIn(folder, names), {});
    EXPECT_EQ(Statuses(unlisted), std::vector<std::string>(8, "chip"));
    for (const auto& item : unlisted.items) {
        ASSERT_TRUE(item.notJoined) << Utf8(item.parts[0].path);
        EXPECT_EQ(item.notJoined->rfind("Not joined with ", 0), 0u) << *item.notJoined;
        EXPECT_NE(item.notJoined->find("though each chip's checksum holds. Per-chip checksums cannot tell one image's "
                                       "chip from another's"),
                  std::string::npos) << *item.notJoined;
    }

    // A DAT that lists both images of TOS 2.06 and the TT's pairs the chips rightly.
    AuditDat dat{u"pairs.dat", {}};
    dat.dat.games.push_back({"a", "", {RomOf("a.img", tos206), RomOf("b.img", other206), RomOf("tt.img", tt)}});
    const AuditResult listed = AuditCollection(BuiltInCatalogue(), InputsIn(folder, names), {dat});
    EXPECT_EQ(Statuses(listed), (std::vector<std::string>{"chip-set", "chip-set", "chip-set"}));
    std::vector<std::string> wanted{sha1(tos206), sha1(other206), sha1(tt)};
    std::ranges::sort(wanted);
    EXPECT_EQ(images(listed), wanted);
}

// Lanes 0 and 1 of one TT image with lanes 2 and 3 of another, and HI of
// one TOS 1.62 with LO of another, each image known to the DAT: the chips
// check out together and make a sound header, but no image anyone lists.
// They stay chips, each saying why, and what the DAT knows each chip as.
TEST_F(AuditOfAFolder, AMixtureOfTwoImagesChipsStaysChips) {
    const auto& ttLayout = LayoutNamed("TOS 3.0x (TT)", "four 128 KiB chips");
    const auto& tos162 = LayoutNamed("TOS 1.06 or 1.62", "two 128 KiB chips");
    const struct {
        const ChipLayout* layout;
        bool chipsListed;  // the DAT lists each image's chips; otherwise the two images whole
        const char* says;
    } cases[] = {
        {&ttLayout, false, "The chips make an image the catalogue does not know, though each chip's checksum holds."},
        {&tos162, true, "The chips are chips of different images the catalogue knows ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout->images));
        const TempFolder here;
        const Bytes first = LayoutImage(*c.layout), second = UnlikeInEveryChip(first, *c.layout);
        const std::size_t lanes = c.layout->lanes;
        AuditDat dat{u"two.dat", {}};
        dat.dat.games = {{"first", "", {}}, {"second", "", {}}};
        std::vector<AuditInput> inputs;
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const std::string name = "lane" + std::to_string(lane) + ".bin";
            inputs.push_back({here.Write(name, Lane(lane < lanes / 2 ? first : second, lanes, lane)).u16string(), 0});
            if (c.chipsListed)
                for (std::size_t image = 0; image < 2; ++image)
                    dat.dat.games[image].roms.push_back(RomOf(name, Lane(image == 0 ? first : second, lanes, lane)));
        }
        if (!c.chipsListed) {
            dat.dat.games[0].roms.push_back(RomOf("first.img", first));
            dat.dat.games[1].roms.push_back(RomOf("second.img", second));
        }
        const AuditResult result = AuditCollection(BuiltInCatalogue(), inputs, {dat});
        EXPECT_EQ(Statuses(result), std::vector<std::string>(lanes, "chip"));
        for (const auto& item : result.items) {
            ASSERT_TRUE(item.notJoined);
            EXPECT_NE(item.notJoined->find(c.says), std::string::npos) << *item.notJoined;
            EXPECT_NE(item.notJoined->find("Per-chip checksums cannot tell one image's chip from another's"),
                      std::string::npos) << *item.notJoined;
        }
        if (c.chipsListed)
            EXPECT_NE(result.items[0].notJoined->find("lane0.bin is lane0.bin of first (two.dat); "), std::string::npos)
                << *result.items[0].notJoined;
    }
}

// A spare copy of a chip, or of a whole set, is one more copy of what is
// joined: the set is made from one copy of each chip, the one named as the
// set's other chips are, and the copies are found more than once.
TEST_F(AuditOfAFolder, SpareCopiesOfAChipAreDuplicatesOfTheSet) {
    const std::vector<AuditDat> dats{TestDat()};
    const Bytes hi = Lane(tos206, 2, 0), lo = Lane(tos206, 2, 1);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::vector<std::string> statuses;
        std::vector<std::vector<std::size_t>> duplicates;
        std::vector<std::string> joined;  // the first set's files, in board order
    } cases[] = {
        {"a copy of HI",
         {{"copy of HI.bin", hi}, {"tos206-HI.bin", hi}, {"tos206-LO.bin", lo}},
         {"chip", "chip-set"},
         {{0, 1}},
         {"tos206-HI.bin", "tos206-LO.bin"}},
        {"a copy of HI named after the set, last",
         {{"tos206-HI.bin", hi}, {"tos206-LO.bin", lo}, {"tos206-HI (2).bin", hi}},
         {"chip-set", "chip"},
         {{0, 1}},
         {"tos206-HI.bin", "tos206-LO.bin"}},
        {"two copies of the set",
         {{"a-HI.bin", hi}, {"a-LO.bin", lo}, {"b-HI.bin", hi}, {"b-LO.bin", lo}},
         {"chip-set", "chip-set"},
         {{0, 1}},
         {"a-HI.bin", "a-LO.bin"}},
        {"three copies of LO", {{"1.bin", lo}, {"2.bin", hi}, {"3.bin", lo}, {"4.bin", lo}}, {"chip-set", "chip", "chip"},
         {{0, 1, 2}}, {"2.bin", "1.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder here;
        std::vector<AuditInput> inputs;
        for (const auto& [name, bytes] : c.files) inputs.push_back({here.Write(name, bytes).u16string(), 0});
        const AuditResult result = AuditCollection(BuiltInCatalogue(), inputs, dats, true);
        EXPECT_EQ(Statuses(result), c.statuses);
        EXPECT_EQ(result.duplicates, c.duplicates);
        const auto set = std::ranges::find(result.items, ItemStatus::ChipSet, &AuditItem::status);
        ASSERT_NE(set, result.items.end());
        std::vector<std::string> joined;
        for (const auto& part : set->parts) joined.push_back(std::filesystem::path(part.path).filename().string());
        EXPECT_EQ(joined, c.joined);
        EXPECT_EQ(set->report.hashes->sha1, ReportDump(BuiltInCatalogue(), tos206, true).hashes->sha1);
        EXPECT_EQ(set->image, tos206) << "collected once";
        for (const auto& item : result.items) {
            if (item.status != ItemStatus::Chip) continue;
            ASSERT_TRUE(item.notJoined);
            EXPECT_EQ(item.notJoined->rfind("A spare copy: its bytes are those of ", 0), 0u) << *item.notJoined;
            const std::string joinedCopy = Utf8(set->parts[0].path);
            if (c.joined[0] == "tos206-HI.bin") {
                EXPECT_NE(item.notJoined->find(joinedCopy + ", which is joined."), std::string::npos) << *item.notJoined;
            }
        }
    }
}

// Two TT images no catalogue knows, their lanes in one folder: each lane is
// said to be left out with its own image's lanes, as they are named.
TEST_F(AuditOfAFolder, ALaneLeftOutIsSaidWithTheLanesNamedAsItIs) {
    const auto& ttLayout = LayoutNamed("TOS 3.0x (TT)", "four 128 KiB chips");
    const Bytes first = LayoutImage(ttLayout), second = UnlikeInEveryChip(first, ttLayout);
    const TempFolder here;
    std::vector<AuditInput> inputs;
    for (const char* image : {"tos306a", "tos306b"})
        for (std::size_t lane = 0; lane < 4; ++lane)
            inputs.push_back({here.Write(std::string(image) + "-lane" + std::to_string(lane) + ".bin",
                                         Lane(image == std::string("tos306a") ? first : second, 4, lane))
                                  .u16string(),
                              0});
    const AuditResult result = AuditCollection(BuiltInCatalogue(), inputs, {});
    ASSERT_EQ(Statuses(result), std::vector<std::string>(8, "chip"));
    for (const auto& item : result.items) {
        const std::string name = std::filesystem::path(item.parts[0].path).filename().string();
        const std::string other = name.starts_with("tos306a") ? "tos306b" : "tos306a";
        ASSERT_TRUE(item.notJoined) << name;
        EXPECT_EQ(item.notJoined->rfind("Not joined with ", 0), 0u) << *item.notJoined;
        const std::string with = item.notJoined->substr(0, item.notJoined->find(": "));
        EXPECT_EQ(with.find(other), std::string::npos) << name << ": " << *item.notJoined;
        EXPECT_EQ(with.find(name), std::string::npos) << name << ": " << *item.notJoined;
    }
}

TEST_F(AuditOfAFolder, AFileThatCannotBeReadIsSaidAndTheRestAudited) {
    folder.Write("tos206.img", tos206);
    std::filesystem::create_directory(folder / "a-folder");
    const AuditResult result =
        AuditCollection(BuiltInCatalogue(), InputsIn(folder, {"missing.img", "a-folder", "tos206.img"}), {TestDat()});
    ASSERT_EQ(result.unreadable.size(), 2u);
    EXPECT_EQ(Utf8(result.unreadable[0].first), (folder / "missing.img").string());
    EXPECT_EQ(Statuses(result), (std::vector<std::string>{"known"}));
}

TEST_F(AuditOfAFolder, KeepsEachImageToCollectOnce) {
    folder.Write("1.img", tos206);
    folder.Write("2.img", tos206);
    folder.Write("3.img", ByteSwapped(tos206));
    folder.Write("4.img", unknown162);
    const AuditResult result =
        AuditCollection(BuiltInCatalogue(), InputsIn(folder, {"1.img", "2.img", "3.img", "4.img"}), {TestDat()}, true);
    // The first copy in the folder's order, whichever thread read it: every
    // run collects from the same file.
    EXPECT_EQ(result.items[0].image, tos206);
    EXPECT_TRUE(result.items[1].image.empty());
    // The repaired copy is kept too: without --repair the good file is collected, with it either.
    EXPECT_EQ(result.items[2].image, tos206);
    EXPECT_TRUE(result.items[3].image.empty());
}

// A TOS 1.04 written byte by byte at its header: the branch 60 2E, the
// version 01 04, the base FC0000 at 8, UK and PAL at 0x1C; noise after.
Bytes LiteralTos104() {
    Bytes image = Noise(192 * kKiB, 104);
    const std::uint8_t head[] = {0x60, 0x2E, 0x01, 0x04, 0x00, 0xFC, 0x00, 0x30, 0x00, 0xFC, 0x00, 0x00,
                                 0x00, 0xFC, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x00,
                                 0x04, 0x06, 0x19, 0x89, 0x00, 0x07, 0x12, 0xC6, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::ranges::copy(head, image.begin());
    return image;
}

// Each image once under every machine it runs on: a copy to repair as the
// image it repairs to, an image found twice by the item that names it,
// never a lone chip or a bad dump.
TEST_F(AuditOfAFolder, ListsTheImagesThatRunOnEachMachine) {
    const Bytes tos100 = TosImage(192 * kKiB, {.version = 0x0100, .base = 0xFC0000});
    const Bytes tos306 = SealChips(TosImage(512 * kKiB, {.version = 0x0306}), 4);
    AuditDat dat{(folder / "bad.dat").u16string(), {}};
    dat.dat.games.push_back({"TOS 1.00", "", {RomOf("tos100.img", tos100, RomStatus::BadDump)}});
    folder.Write("a-tos104.img", LiteralTos104());
    folder.Write("b-tos162-swapped.img", ByteSwapped(unknown162));
    folder.Write("c-tos162.img", unknown162);
    folder.Write("d-tos306-swapped.img", ByteSwapped(tos306));
    folder.Write("e-etos1024k.img", EmuTosImage(1024 * kKiB, 0x010F, "1.3"));
    folder.Write("f-lane2.bin", Lane(tt, 4, 2));
    folder.Write("g-tos100-bad.img", tos100);
    folder.Write("h-readme.txt", {'h', 'i', '\n'});
    const AuditResult result = AuditCollection(
        BuiltInCatalogue(),
        InputsIn(folder, {"a-tos104.img", "b-tos162-swapped.img", "c-tos162.img", "d-tos306-swapped.img",
                          "e-etos1024k.img", "f-lane2.bin", "g-tos100-bad.img", "h-readme.txt"}),
        {dat});
    ASSERT_EQ(Statuses(result), (std::vector<std::string>{"unknown", "repairable", "unknown", "repairable", "unknown",
                                                          "chip", "bad-dump", "not-tos"}));

    using Listed = std::vector<std::tuple<std::size_t, bool, bool>>;  // item, real hardware, repaired
    std::vector<std::pair<std::string, Listed>> machines;
    for (const auto& machine : result.machines) {
        Listed images;
        for (const auto& image : machine.images) images.emplace_back(image.item, image.realHardware, image.repaired);
        machines.emplace_back(machine.machine, images);
    }
    const Listed emutos{{4, false, false}};
    EXPECT_EQ(machines, (std::vector<std::pair<std::string, Listed>>{
                            {"ST", {{0, true, false}, {4, false, false}}},
                            {"Mega ST", {{0, true, false}, {4, false, false}}},
                            {"STE", {{2, true, false}, {4, false, false}}},
                            {"Mega STE", emutos},
                            {"TT", {{3, true, true}, {4, false, false}}},
                            {"Falcon", emutos},
                            {"ARAnyM", emutos},
                        }));
}

// Names from DATs and archives are data: what a file system takes of them.
TEST(SafeFileName, KeepsNothingThatNamesAnotherPlaceOrADevice) {
    // A name is first cut to what follows its last slash or backslash, so "folder/" leaves nothing
    // and gives no name. "C:x.img" has no separator, and its colon becomes an underscore. COM10 is
    // no device name, unlike CON or LPT9. The limit is 120 bytes with the extension kept: 116
    // letters and ".img". With 115 letters, byte 116 would be the first half of a character, so
    // the result stops at 119.
    const struct {
        std::string given;
        std::optional<std::string> safe;
    } cases[] = {
        {"tos206de.img", "tos206de.img"},
        {"../x.img", "x.img"},
        {"/etc/x.img", "x.img"},
        {"C:\\x.img", "x.img"},
        {"C:x.img", "C_x.img"},
        {"..", std::nullopt},
        {".hidden.img", "hidden.img"},
        {"name. ", "name"},
        {"CON.img", "_CON.img"},
        {"con", "_con"},
        {"lpt9.bin", "_lpt9.bin"},
        {"COM10.img", "COM10.img"},
        {"a<b>c:d\"e|f?g*h.img", "a_b_c_d_e_f_g_h.img"},
        {std::string("tab\there.img"), "tab_here.img"},
        {"folder/", std::nullopt},
        {std::string(200, 'x') + ".img", std::string(116, 'x') + ".img"},
        // Cut inside a two-byte character: the whole character goes.
        {std::string(115, 'x') + "\xC3\xA9\xC3\xA9.img", std::string(115, 'x') + ".img"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.given), c.safe) << c.given;
}

TEST_F(AuditOfAFolder, CollectionPlanNamesFromTheDatRefusesClashesAndRepairsOnlyWhenAsked) {
    folder.Write("swapped.img", ByteSwapped(tos206));
    folder.Write("tt.img", tt);
    folder.Write("other.img", other206);
    AuditDat dat = TestDat();
    // Two images the DAT names alike, in letters' case only.
    dat.dat.games.push_back({"Other", "", {RomOf("TOS306.IMG", other206)}});
    const AuditResult result =
        AuditCollection(BuiltInCatalogue(), InputsIn(folder, {"swapped.img", "tt.img", "other.img"}), {dat}, true);
    const CatalogueNames byCatalogue(BuiltInCatalogue());

    const CollectionPlan plain = PlanCollection(result, false, byCatalogue);
    EXPECT_TRUE(plain.files.empty());
    ASSERT_EQ(plain.refused.size(), 3u);
    EXPECT_EQ(plain.refused[0].item, 0u);
    EXPECT_EQ(plain.refused[0].reason, "repairable (byte-swapped)");
    EXPECT_EQ(plain.refused[0].remedy.kind, RemedyKind::CollectRepaired);
    EXPECT_NE(plain.refused[1].reason.find("another image takes the name"), std::string::npos);
    EXPECT_NE(plain.refused[2].reason.find("another image takes the name"), std::string::npos);
    EXPECT_EQ(plain.refused[1].remedy.kind, RemedyKind::None) << "a clash has no remedy but other names";

    const CollectionPlan repaired = PlanCollection(result, true, byCatalogue);
    ASSERT_EQ(repaired.files.size(), 1u);
    EXPECT_EQ(repaired.files[0].item, 0u);
    EXPECT_EQ(repaired.files[0].name, "tos206.img");
}

TEST_F(AuditOfAFolder, CollectionPlanTakesTheCatalogueNameWhereNoDatNamesTheImage) {
    folder.Write("tos206.img", tos206);
    // A catalogue row for the image, as the built-in catalogue would give it.
    const DumpReport report = ReportDump(BuiltInCatalogue(), tos206, true);
    const KnownDump row{"2.06", "NO", "STE/Mega STE", tos206.size(), "whole", report.hashes->crc32, report.hashes->sha1,
                        report.hashes->md5, "test", "", false};
    const Catalogue catalogue = BuiltInCatalogue().With({&row, 1});
    const AuditResult result = AuditCollection(catalogue, InputsIn(folder, {"tos206.img"}), {}, true);
    const CollectionPlan plan = PlanCollection(result, false, CatalogueNames(catalogue));
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].name, "tos206no.img");
    EXPECT_EQ(result.items[0].image, tos206);
}

// Two sources agree on an image's CRC-32, so the catalogue's DAT makes them
// one rom with both their other hashes; a file whose MD5 agrees with the one
// and whose SHA-1 disagrees with the other is the first row's image, but no
// rom of that DAT: it takes no name the DAT would reject.
TEST_F(AuditOfAFolder, CollectionPlanRefusesAnImageNoRomOfTheCatalogueDatIs) {
    folder.Write("tos206.img", tos206);
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), tos206, true).hashes;
    const std::string otherSha1(40, 'e');
    const KnownDump rows[] = {
        {"2.06", "NO", "STE", tos206.size(), "whole", hashes.crc32, "", hashes.md5, "by MD5", "", false},
        {"2.06", "NO", "STE", tos206.size(), "whole", hashes.crc32, otherSha1, "", "by another SHA-1", "", false},
    };
    const Catalogue catalogue = BuiltInCatalogue().With(rows);
    const AuditResult result = AuditCollection(catalogue, InputsIn(folder, {"tos206.img"}), {}, true);
    ASSERT_EQ(result.items.at(0).known.size(), 1u);
    const CollectionPlan plan = PlanCollection(result, false, CatalogueNames(catalogue));
    EXPECT_TRUE(plan.files.empty());
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_NE(plan.refused[0].reason.find("no rom of the catalogue's DAT has its hashes"), std::string::npos);
}

// A file may go into folders inside the one collected into: they are made
// with the set, and go again when it fails; a file where such a folder
// should be keeps the files that go in it from being written, and only
// those.
TEST_F(AuditOfAFolder, CollectsIntoFoldersMadeInsideTheFolder) {
    folder.Write("tos206.img", tos206);
    folder.Write("tt.img", tt);
    const std::vector<AuditInput> inputs = InputsIn(folder, {"tos206.img", "tt.img"});
    const AuditResult result = AuditCollection(BuiltInCatalogue(), inputs, {TestDat()}, true);
    CollectionPlan plan = PlanCollection(result, false, CatalogueNames(BuiltInCatalogue()));
    ASSERT_EQ(plan.files.size(), 2u);
    plan.files[1].folders = {"hatari", "tos"};
    const std::vector<std::u16string> read = FilesRead(inputs);

    const auto made = folder / "made";
    const Collected collected = CollectInto(result, plan, made.u16string(), read, false);
    EXPECT_FALSE(collected.failure);
    EXPECT_EQ(collected.written.size(), 2u);
    EXPECT_EQ(NamesIn(made), (std::vector<std::string>{"hatari", "tos206.img"}));
    EXPECT_EQ(ReadFile(made / "hatari" / "tos" / "tos306.img"), tt);

    const auto blocked = folder / "blocked";
    fs::create_directory(blocked);
    folder.Write(blocked / "hatari", {'x'});
    const Collected refused = CollectInto(result, plan, blocked.u16string(), read, false);
    ASSERT_EQ(refused.refused.size(), 1u);
    EXPECT_EQ(refused.refused[0].item, 1u);
    EXPECT_EQ(refused.refused[0].reason, (blocked / "hatari").string() + " is a file, not a folder");
    EXPECT_EQ(NamesIn(blocked), (std::vector<std::string>{"hatari", "tos206.img"}));
    EXPECT_EQ(ReadFile(blocked / "hatari"), Bytes{'x'});

    const auto failed = folder / "failed";
    detail::SetWriteSeams({[](detail::WriteStep step, std::size_t index) {
        if (step == detail::WriteStep::Placed && index == 1) throw WriteError("failed on purpose");
    }});
    const Collected none = CollectInto(result, plan, failed.u16string(), read, false);
    detail::SetWriteSeams({});
    EXPECT_EQ(none.failure, "failed on purpose; nothing was collected");
    EXPECT_FALSE(none.folderExists);
    EXPECT_FALSE(fs::exists(failed));
}

// A MAME set: a board's two chip files in one zip, named as MAME names them.
TEST_F(AuditOfAFolder, TheChipFilesOfAZipMakeTheImageTheyHold) {
    const Bytes tos205 = LayoutImage(LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips"), 0x0305);
    AuditDat dat{u"mame.dat", {}};
    dat.dat.games.push_back({"megaste", "", {RomOf("tos205.img", tos205)}});
    folder.Write("megaste.zip", MakeArchive(Writer::ZipDeflate, {{"atari mega ste 205 019 tms27c010.bin", Lane(tos205, 2, 1)},
                                                                 {"atari mega ste 205 018 tms27c010.bin", Lane(tos205, 2, 0)}}));
    const AuditResult result = AuditCollection(BuiltInCatalogue(), InputsIn(folder, {"megaste.zip"}), {dat});
    ASSERT_EQ(Statuses(result), std::vector<std::string>{"chip-set"});
    const AuditItem& set = result.items[0];
    ASSERT_EQ(set.parts.size(), 2u);
    ASSERT_TRUE(set.parts[0].chip && set.parts[1].chip);
    EXPECT_EQ(set.parts[0].member, "atari mega ste 205 018 tms27c010.bin");
    EXPECT_EQ(set.parts[0].chip->name, "HI");
    EXPECT_EQ(set.parts[1].member, "atari mega ste 205 019 tms27c010.bin");
    EXPECT_EQ(set.parts[1].chip->name, "LO");
    ASSERT_EQ(set.known.size(), 1u);
    EXPECT_EQ(set.known[0].game, "megaste");
}

// Each kind of archive, its members items of their own; what cannot be
// read is passed over with its reason, and nothing is written anywhere.
TEST_F(AuditOfAFolder, EveryKindOfArchiveIsAFolderOfItems) {
    const struct {
        std::string name;
        Bytes archive;
    } archives[] = {
        {"stored.zip", MakeArchive(Writer::ZipStored, {{"a/tos206.img", tos206}})},
        {"deflated.zip", MakeArchive(Writer::ZipDeflate, {{"../x.img", tos206}})},
        {"big.zip", MakeArchive(Writer::Zip64, {{"/etc/x.img", tos206}})},
        {"set.7z", MakeArchive(Writer::SevenZip, {{"C:\\x.img", tos206}})},
        {"set.tar", MakeArchive(Writer::Tar, {{"CON.img", tos206}})},
        {"tos206.img.gz", MakeGzip({"tos206.img", tos206})},
        {"nested.zip", MakeArchive(Writer::ZipStored, {{"inner.zip", MakeArchive(Writer::ZipStored, {{"x.img", tos206}})}})},
    };
    std::vector<std::string> names;
    for (const auto& archive : archives) {
        folder.Write(archive.name, archive.archive);
        names.push_back(archive.name);
    }
    const auto before = NamesIn(folder.path());
    const AuditResult result = AuditCollection(BuiltInCatalogue(), InputsIn(folder, names), {TestDat()});
    EXPECT_EQ(Statuses(result), std::vector<std::string>(6, "known"));
    const std::vector<std::string> members{"a/tos206.img", "../x.img", "/etc/x.img", "C:\\x.img", "CON.img", "tos206.img"};
    for (std::size_t i = 0; i < members.size() && i < result.items.size(); ++i) {
        EXPECT_EQ(Utf8(result.items[i].parts[0].path), (folder / archives[i].name).string());
        EXPECT_EQ(result.items[i].parts[0].member, members[i]);
    }
    // One image six times over.
    EXPECT_EQ(result.duplicates, (std::vector<std::vector<std::size_t>>{{0, 1, 2, 3, 4, 5}}));
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].member, "inner.zip");
    EXPECT_EQ(result.skipped[0].reason, "a zip archive inside an archive: not opened");
    EXPECT_EQ(NamesIn(folder.path()), before);
}

// A tar is read as it comes: what came before the damage stands. (A zip
// cut short has lost its directory, and with it every member.)
TEST_F(AuditOfAFolder, ADamagedArchiveIsUnreadableAfterWhatItGave) {
    Bytes tar = MakeArchive(Writer::Tar, {{"tos206.img", tos206}, {"other.img", other206}});
    tar.resize(tar.size() / 2 + 1000);
    folder.Write("cut.tar", tar);
    const AuditResult result = AuditCollection(BuiltInCatalogue(), InputsIn(folder, {"cut.tar"}), {TestDat()});
    EXPECT_EQ(Statuses(result), std::vector<std::string>{"known"});
    ASSERT_EQ(result.unreadable.size(), 1u);
    EXPECT_NE(result.unreadable[0].second.find("cut.tar"), std::string::npos) << result.unreadable[0].second;
}

// An early ST's six chips store no checksums: only the catalogue or a DAT
// can confirm the order of their blocks.
TEST_F(AuditOfAFolder, SixChipsOfAnEarlyStMakeTheImageADatKnows) {
    const ChipLayout& six = LayoutNamed("TOS 1.00-1.04", "six 32 KiB chips");
    const Bytes tos104 = LayoutImage(six, 0x0404);
    std::vector<std::string> names;
    for (std::size_t chip = ChipCount(six); chip-- > 0;) {
        names.push_back("chip" + std::to_string(chip) + ".bin");
        folder.Write(names.back(), ChipBytes(six, tos104, chip));
    }
    EXPECT_EQ(Statuses(AuditCollection(BuiltInCatalogue(), InputsIn(folder, names), {})),
              std::vector<std::string>(6, "chip"));

    AuditDat dat{u"st.dat", {}};
    dat.dat.games.push_back({"tos104", "", {RomOf("tos104.img", tos104)}});
    const AuditResult result = AuditCollection(BuiltInCatalogue(), InputsIn(folder, names), {dat});
    ASSERT_EQ(Statuses(result), std::vector<std::string>{"chip-set"});
    const AuditItem& set = result.items[0];
    ASSERT_EQ(set.parts.size(), 6u);
    for (std::size_t chip = 0; chip < 6; ++chip) {
        EXPECT_EQ(Utf8(FileNamePart(set.parts[chip].path)), "chip" + std::to_string(chip) + ".bin");
        ASSERT_TRUE(set.parts[chip].chip);
        EXPECT_EQ(set.parts[chip].chip->block, chip / 2);
        EXPECT_EQ(set.parts[chip].chip->name, chip % 2 == 0 ? "HI" : "LO");
    }
    EXPECT_EQ(set.report.hashes->sha1, ReportDump(BuiltInCatalogue(), tos104, true).hashes->sha1);

    // A DAT that lists the six chips, as MAME does, and not the image: each
    // file is known, the game complete, but which block comes first nothing
    // tells, so they are not joined.
    AuditDat chips{u"mame.dat", {}};
    chips.dat.games.push_back({"st", "", {}});
    for (std::size_t chip = 0; chip < 6; ++chip)
        chips.dat.games.back().roms.push_back(RomOf("tos104-" + std::to_string(chip) + ".bin", ChipBytes(six, tos104, chip)));
    const AuditResult byChips = AuditCollection(BuiltInCatalogue(), InputsIn(folder, names), {chips});
    EXPECT_EQ(Statuses(byChips), std::vector<std::string>(6, "chip"));
    ASSERT_EQ(byChips.dats.size(), 1u);
    EXPECT_EQ(byChips.dats[0].complete, std::vector<std::string>{"st"});
}


std::set<std::string> Keys(const std::vector<std::string>& names) {
    std::set<std::string> keys;
    for (const auto& name : names) keys.insert(FileNameKey(name));
    return keys;
}

// A collection's DAT is what collect names files by: its roms must be apart
// by the rule collect holds them apart by, letters' case aside, and a file
// named like a catalogue image never takes that image's name.
TEST_F(AuditOfAFolder, ACollectionDatNamesEveryRomApartAsCollectNeedsThem) {
    const ChipLayout& layout = LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips");
    const Bytes known = LayoutImage(layout, 0x0201);
    // Names apart only by case stand in folders apart, as Windows' keep them.
    for (const char* sub : {"a", "b", "c"}) std::filesystem::create_directories(folder / sub);
    folder.Write("a/x.img", LayoutImage(layout, 0x0202));
    folder.Write("b/x.img", LayoutImage(layout, 0x0203));
    folder.Write("c/X.IMG", LayoutImage(layout, 0x0204));
    folder.Write("c/TOS206NO.img", known);
    folder.Write("b/tos206no.img", LayoutImage(layout, 0x0205));
    std::vector<std::string> names{"a/x.img", "b/x.img", "c/X.IMG", "b/tos206no.img", "c/TOS206NO.img"};
    std::set<std::string> expected{"x.img", "x-2.img", "X-3.IMG", "tos206no.img", "tos206no-2.img"};
#ifdef _WIN32
    folder.Write("b/y_1.img", LayoutImage(layout, 0x0207));
    names.push_back("b/y_1.img");
    expected.insert("y_1.img");
#else
    // Two names collect makes one: a colon no Windows file name holds becomes "_".
    folder.Write("b/y:1.img", LayoutImage(layout, 0x0206));
    folder.Write("b/y_1.img", LayoutImage(layout, 0x0207));
    names.insert(names.end(), {"b/y:1.img", "b/y_1.img"});
    expected.insert({"y:1.img", "y_1-2.img"});
#endif
    AuditDat written{u"collection.dat", {}};
    {
        const DumpReport report = ReportDump(BuiltInCatalogue(), known, true);
        const KnownDump row{"2.06", "NO", "STE", known.size(), "whole", report.hashes->crc32, report.hashes->sha1,
                            report.hashes->md5, "test", "", false};
        const Catalogue catalogue = BuiltInCatalogue().With({&row, 1});
        written.dat = CollectionDat(catalogue, AuditCollection(catalogue, InputsIn(folder, names), {}));
    }
    std::vector<std::string> games, roms;
    for (const auto& game : written.dat.games) {
        games.push_back(game.name);
        for (const auto& rom : game.roms) roms.push_back(rom.name);
    }
    ASSERT_EQ(roms.size(), names.size());
    EXPECT_EQ(Keys(games).size(), names.size());
    const std::set<std::string> romNames(roms.begin(), roms.end());
    EXPECT_EQ(Keys(roms).size(), names.size());
    // The catalogue's image keeps its name; the file named like it moves aside.
    EXPECT_EQ(romNames, expected);

    const AuditResult audit = AuditCollection(BuiltInCatalogue(), InputsIn(folder, names), {written}, true);
    const CollectionPlan plan = PlanCollection(audit, false, CatalogueNames(BuiltInCatalogue()));
    EXPECT_TRUE(plan.refused.empty()) << plan.refused.front().reason;
    ASSERT_EQ(plan.files.size(), names.size());
}

// Two copies of one image, read by two threads: the audit keeps the bytes
// with whichever came first, and that copy stands for the image, never one
// that holds nothing to write.
TEST(CollectionPlan, TakesTheCopyOfAnImageThatHoldsItsBytes) {
    const Bytes image = Noise(64, 5);
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), image, true).hashes;
    const KnownDump row{"", "", "", image.size(), "whole", hashes.crc32, hashes.sha1, hashes.md5, "test", "", false};
    AuditResult audit;
    for (const bool holding : {false, true}) {
        AuditItem& item = audit.items.emplace_back();
        item.status = ItemStatus::Known;
        item.report.hashes = hashes;
        item.known = {{&row, 0, "game", "image.img", {}}};
        item.size = image.size();
        if (holding) item.image = image;
    }
    const CollectionPlan plan = PlanCollection(audit, false, CatalogueNames(BuiltInCatalogue()));
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].item, 1u);
}

// Whatever collect leaves out of a TOS item, it says why; a file that is no
// TOS image needs no word.
TEST_F(AuditOfAFolder, CollectionPlanSaysWhyEachTosItemIsNotCollected) {
    folder.Write("bad.img", Noise(256 * kKiB, 9));
    folder.Write("chip.bin", Lane(tos206, 2, 0));
    folder.Write("notes.txt", Noise(100, 1));
    folder.Write("unknown.img", unknown162);
    const AuditResult audit =
        AuditCollection(BuiltInCatalogue(), InputsIn(folder, {"bad.img", "chip.bin", "notes.txt", "unknown.img"}),
                        {TestDat()}, true);
    ASSERT_EQ(Statuses(audit), (std::vector<std::string>{"bad-dump", "chip", "not-tos", "unknown"}));
    const CollectionPlan plan = PlanCollection(audit, true, CatalogueNames(BuiltInCatalogue()));
    EXPECT_TRUE(plan.files.empty());
    std::vector<std::pair<std::size_t, std::string>> refused;
    for (const auto& entry : plan.refused) refused.emplace_back(entry.item, entry.reason);
    EXPECT_EQ(refused, (std::vector<std::pair<std::size_t, std::string>>{
                           {0, "a bad dump: only good images are collected"},
                           {1, "a chip alone: only whole images and sets of chips are collected"},
                           {3, "an image nothing lists: it has no name to take"}}));
}

// Two boards' chips in two folders, named alike: the first set's roms keep
// the files' names, the second's take their game's name and their chips.
TEST_F(AuditOfAFolder, ACollectionDatNamesChipsOfTwoSetsApart) {
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    std::vector<KnownDump> rows;
    std::vector<DumpHashes> hashesOf;  // the rows' texts
    hashesOf.reserve(2);
    std::vector<AuditInput> inputs;
    for (const auto& [sub, image, country] :
         {std::tuple{"a", tos206, "NO"}, std::tuple{"b", other206, "XB"}}) {
        const DumpHashes& hashes = hashesOf.emplace_back(*ReportDump(BuiltInCatalogue(), image, true).hashes);
        rows.push_back({"2.06", country, "STE", image.size(), "whole", hashes.crc32, hashes.sha1, hashes.md5, "test", "", false});
        for (const char* chip : {"HI", "LO"})
            inputs.push_back({(folder.Write(std::string(sub) + "/img-" + chip + ".bin",
                                            Lane(image, 2, std::string_view(chip) == "HI" ? 0 : 1)))
                                  .u16string(),
                              inputs.size() / 2});
    }
    const Catalogue catalogue = BuiltInCatalogue().With(rows);
    const Dat dat = CollectionDat(catalogue, AuditCollection(catalogue, inputs, {}));
    ASSERT_EQ(dat.games.size(), 2u);
    std::vector<std::string> roms;
    for (const auto& game : dat.games)
        for (const auto& rom : game.roms) roms.push_back(game.name + "/" + rom.name);
    EXPECT_EQ(roms, (std::vector<std::string>{"tos206no/img-HI.bin", "tos206no/img-LO.bin", "tos206xb/tos206xb-HI.bin",
                                              "tos206xb/tos206xb-LO.bin"}));
}

// A byte-swapped dump and an over-dump of one image: the DAT asks for the
// image they make once repaired, as a ROM manager should look for it, so an
// audit by that DAT finds the image only to repair, and collecting with
// repair writes it.
TEST_F(AuditOfAFolder, ACollectionDatListsARepairableDumpAsTheImageRepaired) {
    Bytes overDump = tos206;
    overDump.insert(overDump.end(), tos206.begin(), tos206.end());
    folder.Write("over.img", overDump);
    folder.Write("swapped.img", ByteSwapped(tos206));
    const auto inputs = InputsIn(folder, {"over.img", "swapped.img"});
    // Nothing lists the image yet: not collected, and said why.
    const CollectionPlan unlisted =
        PlanCollection(AuditCollection(BuiltInCatalogue(), inputs, {}, true), true, CatalogueNames(BuiltInCatalogue()));
    EXPECT_TRUE(unlisted.files.empty());
    ASSERT_EQ(unlisted.refused.size(), 2u);
    EXPECT_NE(unlisted.refused[0].reason.find("an image nothing lists"), std::string::npos) << unlisted.refused[0].reason;

    const AuditDat written{u"collection.dat",
                           CollectionDat(BuiltInCatalogue(), AuditCollection(BuiltInCatalogue(), inputs, {}))};
    ASSERT_EQ(written.dat.games.size(), 1u);
    ASSERT_EQ(written.dat.games[0].roms.size(), 1u);
    const DatRom& rom = written.dat.games[0].roms[0];
    EXPECT_EQ(rom.size, tos206.size());
    EXPECT_EQ(rom.sha1, ReportDump(BuiltInCatalogue(), tos206, true).hashes->sha1);
    EXPECT_EQ(rom.status, RomStatus::Good);

    const AuditResult audit = AuditCollection(BuiltInCatalogue(), inputs, {written}, true);
    EXPECT_EQ(Statuses(audit), (std::vector<std::string>{"repairable", "repairable"}));
    ASSERT_EQ(audit.dats.size(), 1u);
    EXPECT_TRUE(audit.dats[0].complete.empty());
    EXPECT_EQ(audit.dats[0].repairable, std::vector<std::string>{written.dat.games[0].name});
    EXPECT_EQ(PlanCollection(audit, false, CatalogueNames(BuiltInCatalogue())).refused.size(), 2u);
    const CollectionPlan plan = PlanCollection(audit, true, CatalogueNames(BuiltInCatalogue()));
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].name, rom.name);
    const auto bytes = PlannedBytes(audit, plan.files[0]);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), tos206);
}

// A DAT that lists a set chip by chip, as MAME does: the set is that game,
// and collecting writes what the DAT asks for, its chips under its roms'
// names; a game with a rom more is not this set. The same for the DAT a
// collection of split's chip files gives, of an image the catalogue knows:
// its chips keep their files' names.
TEST_F(AuditOfAFolder, ASetADatListsChipByChipIsItsGameAndIsCollectedAsItsChips) {
    const Bytes hi = Lane(tos206, 2, 0), lo = Lane(tos206, 2, 1);
    folder.Write("img-HI.bin", hi);
    folder.Write("img-LO.bin", lo);
    const auto inputs = InputsIn(folder, {"img-HI.bin", "img-LO.bin"});
    AuditDat dat{u"sets.dat", {}};
    dat.dat.games.push_back({"gameA", "", {RomOf("a-hi.bin", hi), RomOf("a-lo.bin", lo)}});
    dat.dat.games.push_back({"more", "", {RomOf("m-hi.bin", hi), RomOf("m-lo.bin", lo), RomOf("m-x.bin", Noise(4, 1))}});

    const AuditResult audit = AuditCollection(BuiltInCatalogue(), inputs, {dat}, true);
    ASSERT_EQ(Statuses(audit), std::vector<std::string>{"chip-set"});
    std::vector<std::pair<std::string, std::optional<std::size_t>>> known;
    for (const auto& match : audit.items[0].known) known.emplace_back(match.game + "/" + match.rom, match.part);
    EXPECT_EQ(known, (std::vector<std::pair<std::string, std::optional<std::size_t>>>{{"gameA/a-hi.bin", 0},
                                                                                     {"gameA/a-lo.bin", 1}}));
    const CollectionPlan plan = PlanCollection(audit, false, CatalogueNames(BuiltInCatalogue()));
    EXPECT_TRUE(plan.refused.empty());
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[0].name, "a-hi.bin");
    EXPECT_EQ(plan.files[1].name, "a-lo.bin");
    EXPECT_TRUE(std::ranges::equal(PlannedBytes(audit, plan.files[0]), hi));
    EXPECT_TRUE(std::ranges::equal(PlannedBytes(audit, plan.files[1]), lo));

    AuditDat written{u"collection.dat", {}};
    {
        const DumpReport report = ReportDump(BuiltInCatalogue(), tos206, true);
        const KnownDump row{"2.06", "NO", "STE", tos206.size(), "whole", report.hashes->crc32, report.hashes->sha1,
                            report.hashes->md5, "test", "", false};
        const Catalogue catalogue = BuiltInCatalogue().With({&row, 1});
        written.dat = CollectionDat(catalogue, AuditCollection(catalogue, inputs, {}));
    }
    ASSERT_EQ(written.dat.games.size(), 1u);
    EXPECT_EQ(written.dat.games[0].name, "tos206no");
    const CollectionPlan again =
        PlanCollection(AuditCollection(BuiltInCatalogue(), inputs, {written}, true), false,
                       CatalogueNames(BuiltInCatalogue()));
    ASSERT_EQ(again.files.size(), 2u);
    EXPECT_EQ(again.files[0].name, "img-HI.bin");
    EXPECT_EQ(again.files[1].name, "img-LO.bin");
}
// An audit searches its own catalogue, the one it is given and its DATs'
// roms, which its result keeps: a report made with the built-in catalogue
// meanwhile knows none of those rows, and another audit with the built-in
// catalogue knows neither image.
TEST_F(AuditOfAFolder, AnAuditsCatalogueChangesNoReportMadeMeanwhile) {
    folder.Write("tos206.img", tos206);
    folder.Write("tt.img", tt);
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), tt, true).hashes;
    const KnownDump row{"3.06", "NO", "TT", tt.size(), "whole", hashes.crc32, hashes.sha1, hashes.md5, "test", "", false};
    const Catalogue listing = BuiltInCatalogue().With({&row, 1});
    AuditDat dat{(folder / "one.dat").u16string(), {}};
    dat.dat.games.push_back({"TOS 2.06", "", {RomOf("tos206.img", tos206)}});
    const auto inputs = InputsIn(folder, {"tos206.img", "tt.img"});

    const AuditResult listed = AuditCollection(listing, inputs, {dat});
    EXPECT_TRUE(ReportDump(BuiltInCatalogue(), tos206, true).known.empty());
    EXPECT_TRUE(ReportDump(BuiltInCatalogue(), tt, true).known.empty());
    const AuditResult builtIn = AuditCollection(BuiltInCatalogue(), inputs, {});
    EXPECT_EQ(Statuses(builtIn), (std::vector<std::string>{"unknown", "unknown"}));
    dat = {};  // the result's rows are its own

    ASSERT_EQ(Statuses(listed), (std::vector<std::string>{"known", "known"}));
    ASSERT_EQ(listed.items[0].known.size(), 1u);
    EXPECT_EQ(listed.items[0].known[0].dat, 0u);
    EXPECT_EQ(listed.items[0].known[0].game, "TOS 2.06");
    EXPECT_EQ(listed.items[0].known[0].row->note, "TOS 2.06");
    ASSERT_EQ(listed.items[1].known.size(), 1u);
    EXPECT_EQ(listed.items[1].known[0].dat, std::nullopt);
    EXPECT_EQ(listed.items[1].known[0].row->version, "3.06");
}

}  // namespace
}  // namespace quenlow
