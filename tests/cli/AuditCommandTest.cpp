#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspect/dat/CatalogueDat.h"
#include "inspect/dat/DatReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "tests/inspect/collection/TestArchives.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Json = nlohmann::json;

// The DAT of the fixture lists kTos206 and leaves kTos162 out, which makes the second a valid
// image that the audit calls unknown.
const Bytes kTos206 = SealChips(TosImage(256 * kKiB, {.version = 0x0206, .osConf = 0x0005}), 2);
const Bytes kTos162 = TosImage(256 * kKiB, {.version = 0x0162});

// A clrmamepro DAT, as an emulator's front end lists the one file it wants.
std::string FrontEndDat(const Bytes& image, const std::string& rom) {
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), image, true).hashes;
    return "clrmamepro (\n\tname \"System\"\n)\n\ngame (\n\tname \"Atari - ST\"\n\trom ( name " + rom + " size " +
           std::to_string(image.size()) + " crc " + hashes.crc32 + " md5 " + hashes.md5 + " sha1 " + hashes.sha1 +
           " )\n)\n";
}

Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

// One file for each of three outcomes: swapped.img is repairable, unknown.img is unknown and
// notes.txt is not-tos. A file added here changes the item count and the indexes the JSON test
// relies on.
class AuditCommand : public ::testing::Test {
protected:
    // folder comes first because roms and dat are initialised from it, in the order of
    // declaration.
    TempFolder folder;
    fs::path roms = folder / "roms";
    fs::path dat = folder.Write("System.dat", Text(FrontEndDat(kTos206, "tos.img")));

    void SetUp() override {
        fs::create_directory(roms);
        folder.Write(roms / "swapped.img", ByteSwapped(kTos206));
        folder.Write(roms / "unknown.img", kTos162);
        folder.Write(roms / "notes.txt", Text("not a ROM\n"));
    }
};

// An empty folder is an empty collection: nothing failed to be read, so the
// audit succeeds, but it says the folder holds nothing, as a mistyped path
// would give the same.
// A DAT given twice, however spelt, would name each image twice.
TEST_F(AuditCommand, TheSameDatGivenTwiceIsAWrongCommandLine) {
    const fs::path spelledOtherwise = folder / "." / "System.dat";
    for (const fs::path& again : {dat, spelledOtherwise}) {
        SCOPED_TRACE(again.string());
        const CliRun run = Cli({"audit", roms, "--dat", dat, "--dat", again});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quenlow-cli audit: --dat " + again.string() + " is the file --dat " + dat.string() +
                               " names already: give it once\nSee quenlow-cli audit --help.\n");
    }
}

TEST_F(AuditCommand, SaysAFolderHoldsNoFile) {
    const fs::path empty = folder / "empty";
    fs::create_directory(empty);
    const struct {
        std::vector<fs::path> arguments;
        std::string said;
    } cases[] = {
        {{"audit", empty}, "quenlow-cli audit: " + empty.string() + ": no file in this folder: nothing to audit\n"},
        {{"audit", "-r", empty}, "quenlow-cli audit: " + empty.string() + ": no file in this folder or below it: nothing to audit\n"},
        {{"audit", empty, "--json"}, "quenlow-cli audit: " + empty.string() + ": no file in this folder: nothing to audit\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.said);
    }
    // A folder with a file in it is audited without the note.
    EXPECT_EQ(Cli({"audit", roms}).err, "");
}

// A group found more than once is named after its best item, the image as it
// is, whichever file comes first.
TEST_F(AuditCommand, NamesWhatIsFoundMoreThanOnceAfterTheGoodImage) {
    const fs::path two = folder / "two";
    fs::create_directory(two);
    folder.Write(two / "a-swapped.img", ByteSwapped(kTos206));
    const fs::path good = folder.Write(two / "b-good.img", kTos206);
    const CliRun run = Cli({"audit", two});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Found more than once:\n  items 0 1 (" + good.string() + ")\n")) << run.out;
}

TEST_F(AuditCommand, JsonSaysWhatEachFileIsAndHowTheDatIsCovered) {
    const CliRun run = Cli({"audit", roms, "--dat", dat, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json json = Json::parse(run.out);
    ASSERT_EQ(json["items"].size(), 3u) << run.out;
    // In the order of the folder's names: notes.txt, swapped.img, unknown.img.
    EXPECT_EQ(json["items"][0]["status"], "not-tos");
    const Json& swapped = json["items"][1];
    EXPECT_EQ(swapped["status"], "repairable");
    EXPECT_EQ(swapped["paths"][0]["path"], (roms / "swapped.img").string());
    // A file that lies in the folder by itself has a null member.
    EXPECT_TRUE(swapped["paths"][0]["member"].is_null());
    // The match is found under "repaired": it belongs to the bytes after the swap is undone, and
    // names the DAT, the game and the rom they would satisfy.
    EXPECT_EQ(swapped["repaired"]["code"], "byte-swapped");
    ASSERT_EQ(swapped["repaired"]["known"].size(), 1u);
    EXPECT_EQ(swapped["repaired"]["known"][0]["dat"], dat.string());
    EXPECT_EQ(swapped["repaired"]["known"][0]["game"], "Atari - ST");
    EXPECT_EQ(swapped["repaired"]["known"][0]["rom"], "tos.img");
    EXPECT_EQ(json["items"][2]["status"], "unknown");
    ASSERT_EQ(json["dats"].size(), 1u);
    EXPECT_EQ(json["dats"][0]["games"], 1);
    EXPECT_EQ(json["dats"][0]["repairable"], Json::array({"Atari - ST"}));
    // Without --collect the key is still there, as null.
    EXPECT_TRUE(json["collected"].is_null());
}

// After the items, each machine with the images that run on it, by item:
// the swapped copy as the image it repairs to, EmuTOS 1024 KiB for
// emulators only.
TEST_F(AuditCommand, ListsTheImagesThatRunOnEachMachine) {
    folder.Write(roms / "etos1024k.img", EmuTosImage(1024 * kKiB, 0x000F, "1.3"));
    const CliRun text = Cli({"audit", roms, "--dat", dat});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string emutos = "item 0 (" + (roms / "etos1024k.img").string() + ", emulators only)";
    const std::string swapped = "item 2 (" + (roms / "swapped.img").string() + ", once repaired)";
    const std::string unknown = "item 3 (" + (roms / "unknown.img").string() + ")";
    EXPECT_TRUE(Has(text.out, "\nBy machine:\n"
                              "  ST: " + emutos + ", " + swapped + "\n"
                              "  Mega ST: " + emutos + ", " + swapped + "\n"
                              "  STE: " + emutos + ", " + swapped + ", " + unknown + "\n"
                              "  Mega STE: " + emutos + ", " + swapped + "\n"
                              "  TT: " + emutos + "\n"
                              "  Falcon: " + emutos + "\n"))
        << text.out;

    const CliRun json = Cli({"audit", roms, "--dat", dat, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json machines = Json::parse(json.out)["machines"];
    ASSERT_EQ(machines.size(), 6u) << json.out;
    EXPECT_EQ(machines[2]["machine"], "STE");
    EXPECT_EQ(machines[2]["images"], Json::parse(R"([{"item": 0, "real_hardware": false, "repaired": false},
                                                     {"item": 2, "real_hardware": true, "repaired": true},
                                                     {"item": 3, "real_hardware": true, "repaired": false}])"));
    EXPECT_EQ(machines[4]["machine"], "TT");
    EXPECT_EQ(machines[4]["images"].size(), 1u);

    // A collection of no image says nothing of machines.
    const fs::path notes = folder / "notes";
    fs::create_directory(notes);
    folder.Write(notes / "notes.txt", Text("not a ROM\n"));
    EXPECT_FALSE(Has(Cli({"audit", notes}).out, "By machine")) << "an empty list";
}

TEST_F(AuditCommand, CollectsTheImageUnderTheDatsNameOnlyWhenAskedToRepair) {
    const fs::path target = folder / "system";
    const CliRun plain = Cli({"audit", roms, "--dat", dat, "--collect", target});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(Has(plain.out, "add --repair")) << plain.out;
    // Nothing to write: no folder is made, and none is said to hold anything.
    EXPECT_TRUE(Has(plain.out, "\nNothing was collected, and " + target.string() + " was not made\n")) << plain.out;
    EXPECT_FALSE(Has(plain.out, "Collected into")) << plain.out;
    EXPECT_FALSE(fs::exists(target));
    const CliRun plainJson = Cli({"audit", roms, "--dat", dat, "--collect", target, "--json"});
    EXPECT_EQ(Json::parse(plainJson.out)["collected"]["folder_exists"], false) << plainJson.out;

    const CliRun repaired = Cli({"audit", roms, "--dat", dat, "--collect", target, "--repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(ReadFile(target / "tos.img"), kTos206);
    EXPECT_EQ(NamesIn(target), std::vector<std::string>{"tos.img"});

    // Again: the file is there with the same bytes, and nothing is written.
    const CliRun again = Cli({"audit", roms, "--dat", dat, "--collect", target, "--repair", "--json"});
    EXPECT_EQ(again.status, 0) << again.err;
    const Json json = Json::parse(again.out);
    EXPECT_EQ(json["collected"]["written"].size(), 0u);
    EXPECT_EQ(json["collected"]["present"][0]["path"], (target / "tos.img").string());
    EXPECT_EQ(json["collected"].value("folder_exists", Json()), true);
}

TEST_F(AuditCommand, AFileWithOtherBytesIsReplacedOnlyWithForceAndAnInputNever) {
    const fs::path target = folder / "system";
    fs::create_directory(target);
    folder.Write(target / "tos.img", kTos162);
    const CliRun refused = Cli({"audit", roms, "--dat", dat, "--collect", target, "--repair"});
    EXPECT_EQ(refused.status, 0) << refused.err;
    EXPECT_TRUE(Has(refused.out, "exists with other bytes: add --force")) << refused.out;
    EXPECT_EQ(ReadFile(target / "tos.img"), kTos162);

    const CliRun forced = Cli({"audit", roms, "--dat", dat, "--collect", target, "--repair", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadFile(target / "tos.img"), kTos206);
    EXPECT_EQ(NamesIn(target), std::vector<std::string>{"tos.img"});

    // Again, with the folder collected into audited too: its file holds the
    // image already, so that it is an input needs no write over it.
    const CliRun twice = Cli({"audit", roms, target, "--dat", dat, "--collect", target, "--repair"});
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_TRUE(Has(twice.out, "Collected into " + target.string() + ": 0 written, 1 there already\n")) << twice.out;
    // Only the unknown image is not collected, for what it is.
    EXPECT_TRUE(Has(twice.out, "Not collected:\n  item 2: an image nothing lists: it has no name to take\n")) << twice.out;
    EXPECT_FALSE(Has(twice.out, "is one of the inputs")) << twice.out;
    EXPECT_EQ(ReadFile(target / "tos.img"), kTos206);

    // Collecting into the folder audited: the faulty input named tos.img is
    // where the repaired image would go.
    const fs::path inputs = folder / "inputs";
    fs::create_directory(inputs);
    folder.Write(inputs / "tos.img", ByteSwapped(kTos206));
    const CliRun input = Cli({"audit", inputs, "--dat", dat, "--collect", inputs, "--repair", "--force"});
    EXPECT_EQ(input.status, 0) << input.err;
    // Collect names the file, not the user: another folder is the way out.
    EXPECT_TRUE(Has(input.out, "is one of the inputs: an input is never written over, not even with --force. Collect "
                               "into another folder.\n"))
        << input.out;
    EXPECT_EQ(ReadFile(inputs / "tos.img"), ByteSwapped(kTos206));
}

// A folder that holds a file under the catalogue's name of each of its
// 256 KiB images, and two images the catalogue lists at that size: one by
// its MD5 alone, one by its CRC-32 and SHA-1 alone. Most built-in rows of
// that size list only one of those kinds too, and share no hash with these.
// Collecting both with --force writes each under its own name and replaces
// no file named after another image.
TEST_F(AuditCommand, CollectingWithForceReplacesNoFileNamedAfterAnotherImage) {
    const Bytes byMd5 = kTos206;
    const Bytes byCrcAndSha1 = SealChips(TosImage(256 * kKiB, {.version = 0x0206, .osConf = 0x0007}), 2);
    const DumpHashes md5Side = *ReportDump(BuiltInCatalogue(), byMd5, true).hashes,
                     crcSide = *ReportDump(BuiltInCatalogue(), byCrcAndSha1, true).hashes;
    const KnownDump rows[] = {
        {"9.01", "NO", "STE", byMd5.size(), "whole", "", "", md5Side.md5, "a test, by MD5", "", false},
        {"9.02", "NO", "STE", byCrcAndSha1.size(), "whole", crcSide.crc32, crcSide.sha1, "", "a test, by CRC-32 and SHA-1",
         "", false},
    };
    const Catalogue catalogue = BuiltInCatalogue().With(rows);

    const fs::path target = folder / "collected";
    fs::create_directory(target);
    std::map<std::string, Bytes> before{{"tos901no.img", byMd5}};
    for (const DatGame& game : CatalogueDat(KnownDumps()).games)
        for (const DatRom& rom : game.roms)
            if (rom.size == byMd5.size()) before[rom.name] = Text("the user's " + rom.name + "\n");
    for (const auto& [name, bytes] : before) folder.Write(target / name, bytes);
    const fs::path inputs = folder / "inputs";
    fs::create_directory(inputs);
    folder.Write(inputs / "a.img", byMd5);
    folder.Write(inputs / "b.img", byCrcAndSha1);

    const CliRun run = Cli({"audit", inputs, "--collect", target, "--force", "--json"}, catalogue);
    ASSERT_EQ(run.status, 0) << run.err;
    const Json collected = Json::parse(run.out)["collected"];
    ASSERT_EQ(collected["present"].size(), 1u) << run.out;
    EXPECT_EQ(collected["present"][0]["path"], (target / "tos901no.img").string());
    ASSERT_EQ(collected["written"].size(), 1u) << run.out;
    EXPECT_EQ(collected["written"][0]["path"], (target / "tos902no.img").string());
    EXPECT_EQ(ReadFile(target / "tos902no.img"), byCrcAndSha1);
    for (const auto& [name, bytes] : before) EXPECT_EQ(ReadFile(target / name), bytes) << name;

    // A DAT of the inputs names their games alike.
    const fs::path written = folder / "inputs.dat";
    const CliRun dat = Cli({"dat", inputs, "-o", written}, catalogue);
    ASSERT_EQ(dat.status, 0) << dat.err;
    std::vector<std::string> games;
    for (const DatGame& game : ReadDatFile(written.u16string()).games) games.push_back(game.name);
    EXPECT_EQ(games, (std::vector<std::string>{"tos901no", "tos902no"}));
}

// A board's two chips and a spare copy of one: one set, the copy found
// with it; four TT lanes of two images: chips, each saying why. The same
// in the text and in JSON.
TEST_F(AuditCommand, SaysWhyAChipIsNotJoined) {
    const fs::path chips = folder / "chips";
    fs::create_directory(chips);
    folder.Write(chips / "tos206-HI.bin", Lane(kTos206, 2, 0));
    folder.Write(chips / "tos206-LO.bin", Lane(kTos206, 2, 1));
    folder.Write(chips / "z copy of HI.bin", Lane(kTos206, 2, 0));
    const auto& tt = LayoutNamed("TOS 3.0x (TT)", "four 128 KiB chips");
    const Bytes first = LayoutImage(tt), second = UnlikeInEveryChip(first, tt);
    for (std::size_t lane = 0; lane < 4; ++lane)
        folder.Write(chips / ("tt-lane" + std::to_string(lane) + ".bin"), Lane(lane < 2 ? first : second, 4, lane));

    const CliRun text = Cli({"audit", chips, "--dat", dat});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(Has(text.out, "0 chip-set: " + (chips / "tos206-HI.bin").string() + " HI + ")) << text.out;
    EXPECT_TRUE(Has(text.out, "1 chip: " + (chips / "tt-lane0.bin").string() + "\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "    Not joined with " + (chips / "tt-lane1.bin").string())) << text.out;
    EXPECT_TRUE(Has(text.out, "Per-chip checksums cannot tell one image's chip from another's")) << text.out;
    EXPECT_TRUE(Has(text.out, "5 chip: " + (chips / "z copy of HI.bin").string() + "\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "    A spare copy: its bytes are those of " + (chips / "tos206-HI.bin").string() +
                                  ", which is joined.\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "Found more than once:\n  items 0 5 (")) << text.out;

    const CliRun json = Cli({"audit", chips, "--dat", dat, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json parsed = Json::parse(json.out);
    EXPECT_TRUE(parsed["items"][0]["not_joined"].is_null());
    EXPECT_TRUE(Has(parsed["items"][1]["not_joined"].get<std::string>(), "Not joined with "));
    EXPECT_EQ(parsed["duplicates"], Json::array({Json::array({0, 5})}));

    const CliRun csv = Cli({"audit", chips, "--dat", dat, "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_TRUE(Has(csv.out, ",problems,not_joined\n")) << csv.out;
    EXPECT_TRUE(Has(csv.out, ",split-chip,\"A spare copy: its bytes are those of ")) << csv.out;
}

TEST_F(AuditCommand, WritesTheCatalogueAsADatAndReadsItBack) {
    for (const char* format : {"logiqx", "clrmamepro"}) {
        // The format is part of the name, so the second round does not meet the file of the first
        // and get refused for it.
        const fs::path written = folder / (std::string("catalogue-") + format + ".dat");
        const CliRun run = Cli({"dat", "-o", written, "--format", format});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "games")) << run.out;
        // Read back by the audit: the DAT is well-formed, and the swapped
        // image matches none of its roms.
        const CliRun audit = Cli({"audit", roms, "--dat", written, "--json"});
        EXPECT_EQ(audit.status, 0) << format << ": " << audit.err;
        const CliRun again = Cli({"dat", "-o", written, "--format", format});
        // The file exists by now and --force is not given. The status is 1, as the command line
        // itself is right.
        EXPECT_EQ(again.status, 1) << format;
        EXPECT_TRUE(Has(again.err, "--force")) << again.err;
    }
}

TEST_F(AuditCommand, WritesADatOfACollectionThatReadsBackAsCoveringIt) {
    const fs::path written = folder / "collection.dat";
    // Added to what SetUp wrote, so the DAT is made from a folder that holds both a good and a
    // swapped copy of the same image.
    folder.Write(roms / "good.img", kTos206);
    const CliRun run = Cli({"dat", roms, "-o", written});
    ASSERT_EQ(run.status, 0) << run.err;
    const CliRun audit = Cli({"audit", roms, "--dat", written, "--json"});
    ASSERT_EQ(audit.status, 0) << audit.err;
    const Json json = Json::parse(audit.out);
    // Every image it lists is there, as it is.
    EXPECT_TRUE(json["dats"][0]["missing"].empty()) << audit.out;
    // Needed beside the check above: a game that the audit lists as repairable instead of complete
    // would make this count fall short of the number of games.
    EXPECT_EQ(json["dats"][0]["complete"].size(), json["dats"][0]["games"]) << audit.out;
}

// What `dat PATH` writes, `audit --dat` of it finds again and `--collect`
// writes whole: same-named files of two folders, names that differ in
// letters' case only, a byte-swapped dump and an over-dump.
TEST_F(AuditCommand, EveryImageADatOfACollectionListsIsCollectedByIt) {
    const fs::path mixed = folder / "mixed";
    fs::create_directories(mixed / "a");
    fs::create_directories(mixed / "b");
    // Names apart only by case stand in folders apart, as Windows' keep them.
    fs::create_directories(mixed / "c");
    const Bytes first = TosImage(256 * kKiB, {.version = 0x0162, .gemdosDate = 0x1101});
    const Bytes second = TosImage(256 * kKiB, {.version = 0x0162, .gemdosDate = 0x1202});
    const Bytes third = TosImage(256 * kKiB, {.version = 0x0162, .gemdosDate = 0x1303});
    Bytes over = third;
    over.insert(over.end(), third.begin(), third.end());
    folder.Write(mixed / "a" / "x.img", first);
    folder.Write(mixed / "b" / "x.img", second);
    folder.Write(mixed / "c" / "X.IMG", ByteSwapped(third));
    folder.Write(mixed / "b" / "over.img", over);
    const fs::path written = folder / "mixed.dat";
    const CliRun run = Cli({"dat", "-r", mixed, "-o", written});
    ASSERT_EQ(run.status, 0) << run.err;

    const fs::path target = folder / "clean";
    const CliRun audit = Cli({"audit", "-r", mixed, "--dat", written, "--collect", target, "--repair", "--json"});
    ASSERT_EQ(audit.status, 0) << audit.err;
    const Json json = Json::parse(audit.out);
    EXPECT_EQ(json["dats"][0]["games"], 3) << audit.out;
    EXPECT_EQ(json["dats"][0]["complete"].size(), 2u) << audit.out;
    EXPECT_EQ(json["dats"][0]["repairable"].size(), 1u) << audit.out;
    EXPECT_TRUE(json["collected"]["refused"].empty()) << audit.out;
    std::vector<Bytes> collected;
    for (const auto& name : NamesIn(target)) collected.push_back(ReadFile(target / name));
    std::ranges::sort(collected);
    std::vector<Bytes> expected{first, second, third};
    std::ranges::sort(expected);
    EXPECT_EQ(collected, expected);
}

// A DAT that lists a set by its chips, as MAME does: the set is that game,
// and its chips are collected under the DAT's rom names.
TEST_F(AuditCommand, ASetADatListsByItsChipsIsCollectedAsItsChips) {
    const fs::path chips = folder / "chips";
    fs::create_directories(chips);
    const Bytes hi = Lane(kTos206, 2, 0), lo = Lane(kTos206, 2, 1);
    folder.Write(chips / "img-HI.bin", hi);
    folder.Write(chips / "img-LO.bin", lo);
    const auto romLine = [](const std::string& name, const Bytes& bytes) {
        const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), bytes, true).hashes;
        return "<rom name=\"" + name + "\" size=\"" + std::to_string(bytes.size()) + "\" crc=\"" + hashes.crc32 + "\"/>";
    };
    const fs::path sets = folder.Write("sets.dat", Text("<?xml version=\"1.0\"?>\n<datafile><header><name>sets</name></header>"
                                                         "<game name=\"gameA\"><description>A</description>" +
                                                         romLine("a-hi.bin", hi) + romLine("a-lo.bin", lo) +
                                                         "</game></datafile>\n"));
    const fs::path target = folder / "coll";
    const CliRun run = Cli({"audit", chips, "--dat", sets, "--collect", target});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "is gameA / a-hi.bin")) << run.out;
    EXPECT_EQ(NamesIn(target), (std::vector<std::string>{"a-hi.bin", "a-lo.bin"})) << run.out;
    EXPECT_EQ(ReadFile(target / "a-hi.bin"), hi);
    EXPECT_EQ(ReadFile(target / "a-lo.bin"), lo);
}

// The output refuses the report after the files are in place: they stay,
// the error names them, and the status says written but not reported; an
// audit that collected nothing fails as any report that cannot be printed.
TEST_F(AuditCommand, FilesWrittenButNotReportedAreNamedWithAStatusOfTheirOwn) {
    const fs::path good = folder.Write(roms / "good.img", kTos206);
    const fs::path target = folder / "system", catalogue = folder / "catalogue.dat", own = folder / "own.dat";
    const std::string full = ", but the report could not be printed: " + std::string(std::strerror(ENOSPC)) + "\n";
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        int status;
        std::string err;
    } cases[] = {
        {"audit --collect", {"audit", good, "--dat", dat, "--collect", target, "--csv"}, kWrittenUnreported,
         "quenlow-cli audit: wrote " + (target / "tos.img").string() + full},
        {"audit --collect, nothing new", {"audit", good, "--dat", dat, "--collect", target}, 1,
         "quenlow-cli audit: cannot write the output: " + std::string(std::strerror(ENOSPC)) + "\n"},
        {"dat of the catalogue", {"dat", "-o", catalogue}, kWrittenUnreported,
         "quenlow-cli dat: wrote " + catalogue.string() + full},
        {"dat of a collection", {"dat", good, "-o", own}, kWrittenUnreported,
         "quenlow-cli dat: wrote " + own.string() + full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = testing::CliToFullOutput(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(ReadFile(target / "tos.img"), kTos206);
    EXPECT_TRUE(fs::is_regular_file(catalogue));
    EXPECT_TRUE(fs::is_regular_file(own));
}

TEST_F(AuditCommand, WrongCommandLinesAndUnreadableDatsAndPaths) {
    folder.Write(folder / "broken.dat", Text("clrmamepro (\n\tname \"x\"\n)\ngame (\n\tname \"y\"\n\trom ( name a.img )\n)\n"));
    const struct {
        std::vector<fs::path> arguments;
        int status;
        std::string error;
    } cases[] = {
        {{"audit"}, 2, "needs a file"},
        {{"audit", roms, "--json", "--csv"}, 2, "cannot be given together"},
        {{"audit", roms, "--repair"}, 2, "is for --collect"},
        {{"audit", roms, "--collect", dat}, 2, "--collect " + dat.string() + " is a file: name a folder to collect into"},
        {{"audit", roms, "--collect", ""}, 2, "--collect needs a value, and \"\" is none"},
        {{"dat", "-o", ""}, 2, "-o needs a value, and \"\" is none"},
        {{"audit", roms, "--collect", folder / "a", "--collect", folder / "b"}, 2, "given twice"},
        {{"audit", roms, "-o", folder / "x"}, 2, "takes no option -o"},
        {{"audit", roms, "--dat", folder / "broken.dat"}, 2, "broken.dat:6"},
        {{"audit", roms, "--dat", folder / "none.dat"}, 2, "none.dat"},
        {{"audit", folder / "none.img"}, 1, "none.img"},
        {{"dat"}, 2, "needs -o"},
        {{"dat", "-o", roms}, 2, "is a folder"},
        {{"dat", "-o", folder / "x.dat", "--format", "xml"}, 2, "logiqx or clrmamepro"},
        {{"dat", roms / "notes.txt", "-o", folder / "x.dat"}, 1, "no TOS or EmuTOS image"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.back() << ": " << run.err;
        EXPECT_TRUE(Has(run.err, c.error)) << run.err;
    }
    EXPECT_FALSE(fs::exists(folder / "x.dat"));
}

// The report takes an archive as it takes a folder: each member reported
// as a file named by the member.
TEST_F(AuditCommand, TheReportTakesAnArchiveMemberByMember) {
    // Three members, of which two are reported: the inner archive is passed over with a message.
    // The file goes into roms so that the folder run at the end finds it too.
    const fs::path zip = folder.Write(roms / "set.zip", MakeArchive(Writer::ZipDeflate, {{"a/tos206.img", kTos206},
                                                                                         {"inner.zip", MakeArchive(Writer::ZipStored, {{"x.img", kTos162}})},
                                                                                         {"tos162.img", kTos162}}));
    const CliRun run = Cli({"--json", zip});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json json = Json::parse(run.out);
    // The skipped archive takes no place in the array, so tos162.img, the third member, is at
    // index 1. The status stays 0.
    ASSERT_EQ(json.size(), 2u) << run.out;
    EXPECT_EQ(json[0]["path"], zip.string());
    EXPECT_EQ(json[0]["name"], "a/tos206.img");
    EXPECT_EQ(json[0]["size"], "262144");
    EXPECT_EQ(json[0]["tos_version"], "2.06");
    EXPECT_EQ(json[1]["name"], "tos162.img");
    EXPECT_TRUE(Has(run.err, "inner.zip: an archive inside an archive: not opened")) << run.err;

    // In a folder, archives are taken with the images.
    const CliRun inFolder = Cli({"--csv", roms});
    EXPECT_EQ(inFolder.status, 0) << inFolder.err;
    EXPECT_TRUE(Has(inFolder.out, "a/tos206.img")) << inFolder.out;
}

}  // namespace
}  // namespace quenlow
