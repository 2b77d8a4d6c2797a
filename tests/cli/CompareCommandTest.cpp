// quenlow-cli compare in process, so that the same tests run on Linux, under
// Wine and in the emulated 32-bit PC.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/system/Text.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kKiB;
using testing::TempFolder;
using Json = nlohmann::json;

using testing::Cli;
using testing::CliRun;
using testing::Has;

// A made-up 256 KiB TOS 2.06 image, sealed for two chips, which serves as the reference in most of
// these tests. It is const and shared, so a test that needs a damaged dump copies it first and
// alters the copy.
const Bytes kTos206 = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2);

// Overwrites the eight bytes 0x2000 to 0x2007 with 01, 06, 0B, 10, 15, 1A, 1F, 24: at 0x2001, for
// instance, 0x2001 * 5 + 1 is 0xA006, cut to 06. Four land on even offsets (chip HI) and four on
// odd ones (chip LO). The image is deliberately not sealed again, because the patch test expects
// the report to say that the chip's checksum was not stored again.
Bytes Patched() {
    Bytes image = kTos206;
    for (std::size_t at = 0x2000; at < 0x2008; ++at) image[at] = static_cast<std::uint8_t>(at * 5 + 1);
    return image;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder
// holding just the reference image, and files written by one test cannot reach another.
class CompareCommand : public ::testing::Test {
protected:
    // Must stay declared before good: members are initialised in declaration order, and good's
    // initialiser writes into this folder.
    TempFolder folder;
    // The reference on disk. Its stem, tos206, is also what split puts at the front of the chip
    // files' names, which later tests rely on (tos206-HI.bin, tos206-LO.bin).
    fs::path good = folder.Write("tos206.img", kTos206);
};

// Identical content under two different names gives exit status 0 and an empty error stream. The
// made-up image is in no built-in catalogue row, hence "known dump: none".
TEST_F(CompareCommand, IdenticalImages) {
    const CliRun run = Cli({"compare", folder.Write("copy.img", kTos206), good});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Dump: ")) << run.out;
    EXPECT_TRUE(Has(run.out, "262144 bytes, TOS; known dump: none\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "\nIdentical.\n")) << run.out;
    EXPECT_EQ(run.err, "");
}

// Every outcome's JSON holds the ranges and the chips, empty when nothing
// differs: a reader need not test for their presence.
TEST_F(CompareCommand, IdenticalFilesGiveEmptyRangesAndChipsInJson) {
    // Writes the chip files next to the image. This is an ASSERT because the second case below
    // reads tos206-LO.bin, which would not exist if the split had failed.
    ASSERT_EQ(Cli({"split", good, "-o", folder.path()}).status, 0);
    const struct {
        const char* what;
        fs::path dump;
    } cases[] = {{"an image", folder.Write("copy.img", kTos206)}, {"a chip", folder / "tos206-LO.bin"}};
    for (const auto& c : cases) {
        const CliRun run = Cli({"compare", "--json", c.dump, good});
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        const Json result = Json::parse(run.out);
        EXPECT_EQ(result["identical"], true) << c.what;
        // value() with a null default tells a missing key from an empty array: a missing one
        // yields null, which does not equal []. Plain indexing would not do, since operator[] on a
        // const Json has undefined behaviour when the key is absent.
        EXPECT_EQ(result.value("ranges", Json()), Json::array()) << c.what << ": " << run.out;
        EXPECT_EQ(result.value("chips", Json()), Json::array()) << c.what << ": " << run.out;
    }
}

// Two files of the largest size read, one after the other in memory: each
// is read whole, and a difference in the last byte is found.
TEST_F(CompareCommand, ImagesOfTheLargestSizeAreComparedToTheirLastByte) {
    // Noise of exactly the limit, the largest file the command accepts; one byte more is refused,
    // as the test of wrong command lines shows.
    Bytes image = testing::Noise(kDumpReadLimit, 8);
    const fs::path first = folder.Write("first.img", image);
    // Done after first.img is written, so the two files differ in the lowest bit of the last byte
    // and nowhere else.
    image.back() ^= 0x01;
    const CliRun run = Cli({"compare", "--json", first, folder.Write("second.img", image)});
    EXPECT_EQ(run.status, 1) << run.err;
    const Json result = Json::parse(run.out);
    EXPECT_EQ(result["reference"]["size"], kDumpReadLimit);
    ASSERT_EQ(result["ranges"].size(), 1u) << run.out;
    // Offsets count from 0, so the last byte of a file of kDumpReadLimit bytes is at
    // kDumpReadLimit - 1. A comparison that stopped one byte or one block early would report the
    // files as identical.
    EXPECT_EQ(result["ranges"][0]["offset"], kDumpReadLimit - 1);
    EXPECT_EQ(result["ranges"][0]["length"], 1);
}

// A dump with more differing ranges than the text lists: the text shows the
// first hundred and counts the rest, the JSON holds every one.
TEST_F(CompareCommand, TheTextListsAHundredRangesAndTheJsonAll) {
    // The flipped bytes run from 0x4000 to 0x4000 + 149 * 64 = 0x6540. All these offsets are even,
    // so the damage is confined to chip HI, and the gaps of 64 keep neighbours from merging into
    // one range.
    Bytes dump = kTos206;
    // 150 bytes 64 apart, each a range of its own, past the header.
    for (std::size_t i = 0; i < 150; ++i) dump[0x4000 + i * 64] ^= 0x01;
    const fs::path bad = folder.Write("bad.img", dump);
    const CliRun text = Cli({"compare", bad, good});
    EXPECT_EQ(text.status, 1) << text.err;
    std::size_t listed = 0;
    // Counts the range lines by their common beginning. The search resumes one character past each
    // match; resuming at the match itself would find it again for ever.
    for (std::size_t at = text.out.find("\n  image "); at != std::string::npos; at = text.out.find("\n  image ", at + 1))
        ++listed;
    EXPECT_EQ(listed, 100u) << text.out;
    // 150 ranges less the 100 listed leaves 50. The expected text runs on into "Chips:" to show
    // that the count closes the list and the chip section follows directly.
    EXPECT_TRUE(Has(text.out, "  and 50 more (--json lists all)\nChips:\n")) << text.out;
    const CliRun json = Cli({"compare", "--json", bad, good});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(Json::parse(json.out)["ranges"].size(), 150u);
}

// Eight neighbouring bytes of the image come out as two ranges, because a range belongs to one
// chip: HI holds the even offsets from 0x2000 and LO the odd ones from 0x2001, four bytes each.
TEST_F(CompareCommand, APatchInTextAndJson) {
    const fs::path patched = folder.Write("patched.img", Patched());
    const CliRun text = Cli({"compare", patched, good});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_TRUE(Has(text.out, "Not identical: 8 bytes differ on 2 of the two 128 KiB chips of a 256 KiB TOS 2.05-2.07 "
                              "image.\n"))
        << text.out;
    // The chip offset is the image offset divided by two, 0x2000 / 2 = 0x1000, since each chip
    // supplies every second byte. HI drives the upper half of the 16-bit bus, so its lines are
    // named from D15 down.
    EXPECT_TRUE(Has(text.out, "  image 0x002000: 4 bytes of chip HI from 0x01000, lines D15")) << text.out;
    EXPECT_TRUE(Has(text.out, "  HI: 4 bytes differ (")) << text.out;
    // Only the text from the diagnosis on is matched; the number of differing bits printed in the
    // brackets before it depends on the image's content.
    EXPECT_TRUE(Has(text.out, ": patched: 4 bytes in one place hold other values, as a patch leaves them; the chip's "
                              "checksum was not stored again"))
        << text.out;

    const CliRun json = Cli({"compare", "--json", patched, good});
    EXPECT_EQ(json.status, 1) << json.err;
    const Json result = Json::parse(json.out);
    EXPECT_EQ(result["identical"], false);
    // The path is compared as UTF-8 made from UTF-16, so the expectation does not depend on the
    // narrow encoding of the platform the test runs on.
    EXPECT_EQ(result["dump"]["path"], Utf8(patched.u16string()));
    EXPECT_EQ(result["dump"]["size"], 256 * kKiB);
    EXPECT_EQ(result["reference"]["kind"], "tos");
    ASSERT_EQ(result["ranges"].size(), 2u);
    EXPECT_EQ(result["ranges"][1]["offset"], 0x2001);
    // The length counts bytes of the chip, not the stretch of image they cover: LO's four bytes
    // lie at 0x2001, 0x2003, 0x2005 and 0x2007.
    EXPECT_EQ(result["ranges"][1]["length"], 4);
    EXPECT_EQ(result["ranges"][1]["chip"], "LO");
    EXPECT_EQ(result["ranges"][1]["lane"], 1);
    EXPECT_EQ(result["ranges"][1]["block"], 0);
    // 0x2001 is odd, so it belongs to lane 1, and 0x2001 / 2 rounds down to 0x1000, the same chip
    // offset as HI's range.
    EXPECT_EQ(result["ranges"][1]["chip_offset"], 0x1000);
    EXPECT_EQ(result["ranges"][1]["lines"].front(), "D7");
    ASSERT_EQ(result["chips"].size(), 2u);
    EXPECT_EQ(result["chips"][0]["chip"], "HI");
    EXPECT_EQ(result["chips"][0]["bytes"], 4);
    EXPECT_EQ(result["chips"][0]["diagnosis"]["code"], "patched");
    // The key "line" is left out, rather than set to null, when the diagnosis concerns no single
    // data line; the stuck line test below expects it to be there.
    EXPECT_FALSE(result["chips"][0]["diagnosis"].contains("line"));
}

TEST_F(CompareCommand, AStuckLineNamesItsLineAndValue) {
    Bytes dump = kTos206;
    // Sets bit 5 (0x20) in every odd byte, which is all of chip LO. Bytes that had the bit set
    // already stay as they were, so only part of the chip's bytes differ although the line reads 1
    // throughout.
    for (std::size_t at = 1; at < dump.size(); at += 2) dump[at] |= 0x20;
    // The flag stands after the files here and before them in other tests: both orders must work.
    const CliRun run = Cli({"compare", folder.Write("stuck.img", dump), good, "--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    // HI is untouched and gets no entry, so LO is the first element although it is the second chip
    // of the layout.
    const Json chip = Json::parse(run.out)["chips"][0];
    EXPECT_EQ(chip["chip"], "LO");
    EXPECT_EQ(chip["diagnosis"]["code"], "stuck-data-line");
    EXPECT_EQ(chip["diagnosis"]["line"], "D5");
    EXPECT_EQ(chip["diagnosis"]["value"], 1);
    EXPECT_EQ(chip["diagnosis"]["text"], "data line D5 (bit 5 of LO) reads 1 everywhere");
}

TEST_F(CompareCommand, OneChipsFile) {
    // The layout is picked by its place in the table, so the assertion that follows guards against
    // rows being moved or inserted: the test then stops instead of cutting the image up by another
    // board's layout.
    const ChipLayout& layout = kChipLayouts[3];  // TOS 2.05-2.07, two 128 KiB chips
    ASSERT_EQ(layout.images, "TOS 2.05-2.07");
    // Lane 1 is chip LO, the odd bytes of the image. The copy is not const because the second half
    // of the test damages it.
    Bytes lo = ChipBytes(layout, kTos206, 1);
    const CliRun exact = Cli({"compare", folder.Write("lo.bin", lo), good});
    EXPECT_EQ(exact.status, 0) << exact.err;
    EXPECT_TRUE(Has(exact.out, "compared with chip LO of the reference's two 128 KiB chips.\nIdentical.\n")) << exact.out;

    // Offset 0x400 of LO is image offset 0x400 * 2 + 1 = 0x801, and 0x10 is bit 4, which on the
    // low half of the bus is D4. Both are expected below.
    lo[0x400] ^= 0x10;
    const CliRun flipped = Cli({"compare", folder.Write("lo-flipped.bin", lo), good, "--json"});
    EXPECT_EQ(flipped.status, 1) << flipped.err;
    const Json result = Json::parse(flipped.out);
    EXPECT_EQ(result["dump_chip"]["chip"], "LO");
    // The chip is still recognised after the flip; "exact" tells a perfect match from the chip
    // that merely fits best.
    EXPECT_EQ(result["dump_chip"]["exact"], false);
    EXPECT_EQ(result["ranges"][0]["offset"], 0x801);
    EXPECT_EQ(result["ranges"][0]["lines"], Json::array({"D4"}));
    EXPECT_EQ(result["chips"][0]["diagnosis"]["code"], "bit-flips");
}

TEST_F(CompareCommand, ADumpThatIsAnotherKnownImageSaysSoFirst) {
    // The same version and size as the reference but another osConf, and sealed again, so it is a
    // sound image in its own right and not a damaged copy.
    Bytes other = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206, .osConf = 0x0005}), 2);
    const std::string crc32 = HexDigits(Crc32(other), 8, "0123456789abcdef");
    // The checksum is computed from the image just made, so this row matches the dump and nothing
    // else has to be kept in step. The closing false marks it as a good dump; the next test passes
    // true there.
    const KnownDump row{"2.06", "FR", "STE/Mega STE", other.size(), "whole", crc32, "", "", "a test", "", false};
    // Adds the one row to the built-in ones for this run alone; runs of Cli without a catalogue
    // argument do not see it.
    const Catalogue catalogue = BuiltInCatalogue().With({&row, 1});
    const CliRun run = Cli({"compare", folder.Write("fr.img", other), good}, catalogue);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.out, "known dump: 2.06 FR STE/Mega STE")) << run.out;
    EXPECT_TRUE(Has(run.out, "The dump is another image the catalogue knows: 2.06")) << run.out;
    // The explanation has to precede the list of differences. Should the sentence be missing, find
    // returns npos, the largest value, and the check fails as well.
    EXPECT_LT(run.out.find("The dump is another image"), run.out.find("Not identical")) << run.out;
    EXPECT_TRUE(Has(run.out, ": different: the dump is another image the catalogue knows\n")) << run.out;
    // Naming the other image replaces the guess at a fault for each chip, so no chip may be called
    // patched here.
    EXPECT_FALSE(Has(run.out, "patched")) << run.out;
}

// A catalogue's own bad dump of the image is no other image: its fault is
// diagnosed as any other dump's.
TEST_F(CompareCommand, AKnownBadDumpIsDiagnosedAsItsFault) {
    Bytes bad = kTos206;
    // An even offset, so this single flipped bit falls on HI.
    bad[0x100] ^= 0x02;
    // An odd offset, so this one falls on LO, at 0x30001 / 2 = 0x18000. With one flipped bit on
    // each chip, both must be diagnosed separately.
    bad[0x30001] ^= 0x80;
    // Taken after the two flips, so that the row describes the damaged file and the dump is found
    // in the catalogue.
    const std::string crc32 = HexDigits(Crc32(bad), 8, "0123456789abcdef");
    // The closing true marks the row as a bad dump. That flag alone must keep the command from
    // calling the file another image, although the catalogue does recognise it.
    const KnownDump row{"2.06", "UK", "STE/Mega STE", bad.size(), "whole", crc32, "", "", "a test", "", true};
    const Catalogue catalogue = BuiltInCatalogue().With({&row, 1});
    const CliRun run = Cli({"compare", folder.Write("bad.img", bad), good}, catalogue);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.out, "known dump: 2.06 UK")) << run.out;
    EXPECT_FALSE(Has(run.out, "another image")) << run.out;
    EXPECT_TRUE(Has(run.out, "  HI: 1 byte differs (1 bit): bit-flips: 1 bit differs in 1 byte")) << run.out;
    EXPECT_TRUE(Has(run.out, "  LO: 1 byte differs (1 bit): bit-flips")) << run.out;
}

TEST_F(CompareCommand, WrongCommandLinesAndUnreadableFiles) {
    // Exactly at the limit, so it must be accepted: in the last case the message has to name
    // over.img, the second file, which shows that the first one was let through.
    const fs::path atLimit = folder.Write("limit.img", testing::Noise(kDumpReadLimit, 6));
    // One byte over the limit, the smallest file that must be refused, whether it is given as the
    // dump or as the reference.
    const fs::path overLimit = folder.Write("over.img", testing::Noise(kDumpReadLimit + 1, 7));
    const struct {
        const char* name;
        // Paths rather than strings, so that words of the command line and files in the folder can
        // stand in one list.
        std::vector<fs::path> arguments;
        // 2 stands for a command that could not be carried out, which a script can tell from 1,
        // files that differ, and 0, identical.
        int status;
        const char* says;
    } cases[] = {
        {"one file", {"compare", good}, 2, "quenlow-cli compare: compare takes two files, DUMP and REFERENCE, not 1"},
        {"three files", {"compare", good, good, good}, 2, "not 3"},
        {"an unknown option", {"compare", good, good, "--csv"}, 2, "compare takes no option --csv"},
        {"a value for a flag", {"compare", "--json=yes", good, good}, 2, "--json takes no value"},
        {"a missing file", {"compare", folder / "missing.img", good}, 2, "quenlow-cli compare: "},
        {"a folder", {"compare", good, folder.path()}, 2, "is a folder, not a file."},
        {"a dump over the limit", {"compare", overLimit, good}, 2, "over.img is larger than 2 MiB"},
        {"a reference over the limit after a dump at it", {"compare", atLimit, overLimit}, 2,
         "over.img is larger than 2 MiB"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_TRUE(Has(run.err, c.says)) << c.name << ": " << run.err;
        // A failure leaves standard output empty, so a program reading the result never receives
        // half of one.
        EXPECT_EQ(run.out, "") << c.name;
    }
    // The table row for the missing file checks only the beginning of the message; this checks
    // that it also names the file.
    EXPECT_TRUE(Has(Cli({"compare", folder / "missing.img", good}).err, "missing.img"));
    const CliRun help = Cli({"compare", "--help"});
    // Help succeeds without the two files that compare otherwise insists on, and goes to standard
    // output, not to the error stream.
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Has(help.out, "usage: quenlow-cli compare DUMP REFERENCE [--json]")) << help.out;
}

// Takes the first part by value and appends to that copy. This also makes Joined(kTos206, kTos206)
// valid: inserting a vector's own range into itself is not allowed, but here the two are separate
// objects.
Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A comparison of files that differ, run for its text and for its JSON.
struct Differing {
    std::string text;
    Json json;
};

// Runs the command once for each form and expects status 1 from both, so a caller only has to look
// at the content. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value. Output that is not JSON makes parse throw, which GoogleTest reports as a failure of the
// calling test.
Differing CompareDiffering(const fs::path& dump, const fs::path& reference) {
    const CliRun text = Cli({"compare", dump, reference});
    EXPECT_EQ(text.status, 1) << text.err;
    const CliRun json = Cli({"compare", "--json", dump, reference});
    EXPECT_EQ(json.status, 1) << json.err;
    Differing differing{text.out, Json::parse(json.out)};
    EXPECT_EQ(differing.json["identical"], false);
    return differing;
}

// What a read with the wrong size setting leaves, and a dump of another
// size that is not the reference at all. An EmuTOS image at 0xE00000 names
// no size and may end in 00 of its own, so that the report takes a file of
// it followed by 00 whole, and a file of no image's size repeated is no
// over-dump the report knows: repair leaves both, and the comparison says
// what they are, and no more.
TEST_F(CompareCommand, ImagesOfDifferentSizesAreToldHowTheyDiffer) {
    const Bytes emuTos = testing::EmuTosImage(256 * kKiB, 0x0002, "1.3");
    const fs::path emuTosPath = folder.Write("etos256.img", emuTos);
    const Bytes unknown = testing::Noise(100000, 8);
    const fs::path unknownPath = folder.Write("unknown.bin", unknown);
    // The sizes in the messages follow from the cases: 100 KiB is 102400 bytes, and 262144 -
    // 102400 = 159744 are missing. The 128 KiB cut has exactly the size of one chip but holds the
    // first half of the image with both lanes interleaved, so it must be called truncated and not
    // taken for a chip.
    const struct {
        const char* name;
        Bytes dump;
        // Refers to the fixture's path or to a local declared above, both of which outlive the
        // table.
        const fs::path& reference;
        const char* code;
        const char* says;
    } cases[] = {
        {"cut short", Bytes(kTos206.begin(), kTos206.begin() + 100 * kKiB), good, "truncated",
         "Not identical: the dump is the reference's first 102400 bytes: the read stopped early or was set to a "
         "smaller size; the last 159744 bytes are missing.\n"},
        {"cut to a chip's size", Bytes(kTos206.begin(), kTos206.begin() + 128 * kKiB), good, "truncated",
         "the dump is the reference's first 131072 bytes"},
        {"00 after EmuTOS", Joined(emuTos, Bytes(64 * kKiB, 0x00)), emuTosPath, "padded",
         "Not identical: the dump is the reference followed by 65536 bytes of 00: it was read with a larger size "
         "than the ROM's; keep its first 262144 bytes.\n"},
        {"no image, twice over", Joined(unknown, unknown), unknownPath, "repeated",
         "Not identical: the dump is the reference 2 times over: it was read as a larger chip, whose upper address "
         "lines the ROM does not have; keep its first 100000 bytes.\n"},
        {"other data after it", Joined(kTos206, testing::Noise(1000, 4)), good, "extended",
         "Not identical: the dump is the reference followed by 1000 bytes of other data.\n"},
        {"another file", testing::Noise(300000, 5), good, "unrelated",
         "Not identical: neither holds the other: the dump is 300000 bytes, the reference 262144 bytes, and the "
         "dump is no chip of the reference's board.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes dump.img anew, and the trace above names the case in any failure,
        // including those raised inside CompareDiffering.
        const auto [text, result] = CompareDiffering(folder.Write("dump.img", c.dump), c.reference);
        EXPECT_TRUE(Has(text, c.says)) << text;
        // For these files repair has nothing to offer, so neither the text nor the JSON may
        // mention it.
        EXPECT_FALSE(Has(text, "repair")) << text;
        // Stops before the lookup below: result is const, and indexing a const Json by a key it
        // lacks is undefined.
        ASSERT_TRUE(result.contains("sizes")) << result.dump();
        EXPECT_EQ(result["sizes"]["code"], c.code);
        EXPECT_FALSE(result.contains("repair"));
        EXPECT_EQ(result["dump"]["size"], c.dump.size());
        // With a whole-file explanation the differences are not listed byte by byte; the key is
        // still there, holding an empty array.
        EXPECT_TRUE(result["ranges"].empty());
    }
}

// A dump that the report's repairs make into the reference is said to be
// so, fault by fault in the report's words, as repair undoes them.
TEST_F(CompareCommand, FaultsRepairUndoesAreNamedAsTheReportNamesThem) {
    // Sealed as a single chip, because the Falcon's ROM is one 16-bit chip and not a pair of 8-bit
    // ones.
    const Bytes falcon = testing::SealChips(testing::TosImage(512 * kKiB, {.version = 0x0404}), 1);
    const fs::path falconPath = folder.Write("tos404.img", falcon);
    const Bytes emuTos192 = testing::LayoutImage(testing::LayoutNamed("EmuTOS 192 KiB", "two 96 KiB chips"));
    const fs::path emuTosPath = folder.Write("etos192.img", emuTos192);
    const Bytes emuTos256 = testing::EmuTosImage(256 * kKiB, 0x0002, "1.3");
    const fs::path emuTos256Path = folder.Write("etos256.img", emuTos256);
    // Damaged after sealing, so the stored checksum no longer fits. Used as a reference, it shows
    // the case where the repaired dump equals the reference and repair still refuses to write it.
    Bytes badRead = kTos206;
    badRead[0x2001] ^= 0x10;
    const fs::path badPath = folder.Write("bad.img", badRead);
    // Shared by the two plainly swapped cases, so that the wording is checked in both and kept in
    // one place.
    const std::string swappedText = "byte-swapped: The two bytes of every 16-bit word are exchanged (the file starts "
                                    "2E 60, not 60 2E): swap every pair of bytes to get the image.\n";
    const struct {
        const char* name;
        Bytes dump;
        const fs::path& reference;
        // The faults in the order they are undone. For the image joined twice and then swapped,
        // the words are swapped back first and the copies cut off afterwards, so byte-swapped
        // comes before over-dump.
        std::vector<std::string> codes;
        std::string says;
    } cases[] = {
        {"TOS 2.06 byte-swapped", testing::ByteSwapped(kTos206), good, {"byte-swapped"},
         "Not identical: the dump is the reference with the faults the report names:\n  " + swappedText +
             "Once repaired (swapped every pair of bytes back), it is the reference: quenlow-cli repair writes it.\n"},
        {"the Falcon's 16-bit chip read little-endian", testing::ByteSwapped(falcon), falconPath, {"byte-swapped"},
         "  " + swappedText},
        {"FF after it", Joined(kTos206, Bytes(256 * kKiB, 0xFF)), good, {"blank-fill"},
         "  blank-fill: The file holds a 256 KiB image followed by 256 KiB of blank fill (FF): keep only its first "
         "262144 bytes.\nOnce repaired (kept the first 262144 bytes, the image before the blank fill), it is the "
         "reference: quenlow-cli repair writes it.\n"},
        {"twice over", Joined(kTos206, kTos206), good, {"over-dump"},
         "  over-dump: The file holds a 256 KiB image repeated to fill 512 KiB: keep only its first 262144 bytes.\n"},
        {"EmuTOS 192 KiB, FF after it", Joined(emuTos192, Bytes(64 * kKiB, 0xFF)), emuTosPath, {"blank-fill"},
         "192 KiB image followed by 64 KiB of blank fill (FF)"},
        {"EmuTOS 256 KiB, FF after it", Joined(emuTos256, Bytes(256 * kKiB, 0xFF)), emuTos256Path, {"blank-fill"},
         "256 KiB image followed by 256 KiB of blank fill (FF)"},
        {"EmuTOS 192 KiB, 00 after it", Joined(emuTos192, Bytes(320 * kKiB, 0x00)), emuTosPath, {"blank-fill"},
         "192 KiB image followed by 320 KiB of blank fill (00)"},
        {"byte-swapped twice over", testing::ByteSwapped(Joined(kTos206, kTos206)), good,
         {"byte-swapped", "over-dump"},
         "Once repaired (swapped every pair of bytes back, then kept the first 262144 bytes, the first of the "
         "copies), it is the reference: quenlow-cli repair writes it.\n"},
        {"a byte-swapped reference that fails its own checksum", testing::ByteSwapped(badRead), badPath,
         {"byte-swapped"},
         "Once repaired (swapped every pair of bytes back), it is the reference; quenlow-cli repair refuses it, for the "
         "reference itself has a problem: bad-rom-crc: The ROM checksum of chip 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [text, result] = CompareDiffering(folder.Write("dump.img", c.dump), c.reference);
        EXPECT_TRUE(Has(text, c.says)) << text;
        // "sizes" and "repair" exclude each other here: even where the lengths differ, as with
        // blank fill, the repair steps are the explanation.
        EXPECT_FALSE(result.contains("sizes"));
        ASSERT_TRUE(result.contains("repair")) << result.dump();
        // Must hold before the loop, which indexes the steps by the number of expected codes.
        ASSERT_EQ(result["repair"]["steps"].size(), c.codes.size()) << result.dump();
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(result["repair"]["steps"][i]["code"], c.codes[i]);
            EXPECT_FALSE(result["repair"]["steps"][i]["text"].get<std::string>().empty());
            EXPECT_FALSE(result["repair"]["steps"][i]["done"].get<std::string>().empty());
        }
        // The case's name decides what is expected: a refusal if it contains "fails", null
        // otherwise. Keep this in mind when naming or renaming a case.
        EXPECT_EQ(result["repair"]["refusal"].is_null(), std::string_view(c.name).find("fails") == std::string::npos);
        // Repair's refusal in compare's words, its repairs told once.
        if (!result["repair"]["refusal"].is_null())
            EXPECT_EQ(result["repair"]["refusal"].get<std::string>().rfind("the reference itself has a problem: bad-rom-crc: ", 0),
                      0u)
                << result.dump();
        // The first and the last occurrence are the same, so the sentence is not printed twice.
        EXPECT_EQ(text.find("Once repaired"), text.rfind("Once repaired")) << text;
        EXPECT_TRUE(result["ranges"].empty());
        EXPECT_TRUE(result["chips"].empty());
    }
}

// The files split writes into larger EPROMs, compared with their image: each
// is its chip, and the outcome says how it was read.
TEST_F(CompareCommand, ChipFilesSplitIntoLargerEpromsAreTheirChips) {
    // A 27C020 holds 256 KiB and each chip of this image 128 KiB, so the upper half of each file
    // is blank. The comparison must see through that and still return status 0.
    const CliRun split = Cli({"split", good, "--eprom", "27C020", "-o", folder.path()});
    ASSERT_EQ(split.status, 0) << split.err;
    const CliRun hi = Cli({"compare", folder / "tos206-HI.bin", good});
    EXPECT_EQ(hi.status, 0) << hi.out;
    EXPECT_TRUE(Has(hi.out, "The dump is one chip's file, compared with chip HI of the reference's two 128 KiB "
                            "chips.\nIdentical, read as a 256 KiB EPROM with the rest blank.\n"))
        << hi.out;
    const CliRun lo = Cli({"compare", "--json", folder / "tos206-LO.bin", good});
    EXPECT_EQ(lo.status, 0) << lo.out;
    const Json result = Json::parse(lo.out);
    EXPECT_EQ(result["identical"], true);
    // Checked first because the const result is indexed by this key below.
    ASSERT_TRUE(result.contains("dump_chip")) << lo.out;
    EXPECT_EQ(result["dump_chip"]["chip"], "LO");
    EXPECT_EQ(result["dump_chip"]["read"], "read as a 256 KiB EPROM with the rest blank");

    // TOS 1.04's HI chip of 96 KiB in a 27C010.
    const fs::path tos104 = folder.Write("tos104.img", testing::TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000}));
    ASSERT_EQ(Cli({"split", tos104, "--eprom", "27C010", "-o", folder.path()}).status, 0);
    const CliRun hi104 = Cli({"compare", folder / "tos104-HI.bin", tos104});
    EXPECT_EQ(hi104.status, 0) << hi104.out;
    EXPECT_TRUE(Has(hi104.out, "compared with chip HI of the reference's two 96 KiB chips.\nIdentical, read as a 128 "
                               "KiB EPROM with the rest blank.\n"))
        << hi104.out;

    // A bad read of a chip in a larger EPROM: its difference on the chip.
    Bytes read = testing::ReadFile(folder / "tos206-HI.bin");
    // Offset 0x40 of HI is image offset 0x80, and bit 0 of the upper half of the bus is D8, as the
    // last expectation states. The flip lies in the used part of the EPROM, not in the blank rest.
    read[0x40] ^= 0x01;
    const CliRun bad = Cli({"compare", folder.Write("hi-bad.bin", read), good});
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_TRUE(Has(bad.out, "Not identical, read as a 256 KiB EPROM with the rest blank: 1 byte differs on 1 of the "
                             "two 128 KiB chips of a 256 KiB TOS 2.05-2.07 image.\n"))
        << bad.out;
    EXPECT_TRUE(Has(bad.out, "  image 0x000080: 1 byte of chip HI from 0x00040, lines D8\n")) << bad.out;
}

// The Falcon's image split with its words swapped for a programmer that
// reads 16-bit EPROMs little-endian: byte-swapped, as the report says.
TEST_F(CompareCommand, TheFalconsChipSplitSwappedIsByteSwapped) {
    const fs::path falcon =
        folder.Write("tos404.img", testing::SealChips(testing::TosImage(512 * kKiB, {.version = 0x0404}), 1));
    ASSERT_EQ(Cli({"split", falcon, "--swap", "-o", folder.path()}).status, 0);
    // A single 16-bit chip gets the suffix 16-bit in place of HI or LO.
    const CliRun run = Cli({"compare", folder / "tos404-16-bit.bin", falcon});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.out, "  byte-swapped: The two bytes of every 16-bit word are exchanged")) << run.out;
    EXPECT_TRUE(Has(run.out, ": quenlow-cli repair writes it.\n")) << run.out;
    // Nearly all the bytes are out of place, yet the swap must be recognised as such and not
    // reported as a chip with different content.
    EXPECT_FALSE(Has(run.out, "different")) << run.out;
}

// A 16-bit chip read swapped or from a larger EPROM, compared with its image
// either way round: the faults repair undoes one way, the files the other way
// round the other, as for a chip of 8 bits.
TEST_F(CompareCommand, ASixteenBitChipsReadIsItsImageRepairedEitherWayRound) {
    const Bytes falcon = testing::SealChips(testing::TosImage(512 * kKiB, {.version = 0x0404}), 1);
    const Bytes emuTos = testing::EmuTosImage(512 * kKiB, 0x000C, "1.3");
    const struct {
        const char* name;
        // Refers to one of the two images above, so the table holds no further copies of 512 KiB
        // each.
        const Bytes& image;
        // The options that vary from case to case, added to the split command common to all of
        // them.
        std::vector<std::string> split;
        const char* repaired;  // what compare of the read with the image says repair does
    } cases[] = {
        {"Falcon in a 27C800", falcon, {"--eprom", "27C800"}, "kept the first 524288 bytes"},
        {"Falcon swapped", falcon, {"--eprom", "27C4096", "--swap"}, "swapped every pair of bytes back"},
        {"Falcon swapped in a 27C800", falcon, {"--eprom", "27C800", "--swap"},
         "swapped every pair of bytes back, then kept the first 524288 bytes"},
        {"EmuTOS 512 KiB swapped in a 1 MiB EPROM", emuTos, {"--eprom", "1M", "--swap"},
         "swapped every pair of bytes back, then kept the first 524288 bytes"},
        {"EmuTOS 512 KiB in a 27C160", emuTos, {"--eprom", "27C160"}, "kept the first 524288 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, since all of them write rom.img and rom-16-bit.bin; a leftover
        // from the case before can then never be mistaken for this one's output.
        const testing::TempFolder here;
        const fs::path image = here.Write("rom.img", c.image), chips = here / "chips";
        fs::create_directory(chips);
        // Asks for one chip, which is what makes the output a 16-bit file with the name expected
        // below.
        std::vector<fs::path> split{"split", image, "--chips", "1", "-o", chips};
        split.insert(split.end(), c.split.begin(), c.split.end());
        ASSERT_EQ(Cli(split).status, 0);
        const fs::path read = chips / "rom-16-bit.bin";
        const CliRun forward = Cli({"compare", read, image});
        EXPECT_EQ(forward.status, 1) << forward.err;
        // The opening bracket ties the match to the first repair step, so an unexpected step
        // before it fails the check. The closing part is left open because the sentence goes on to
        // say what was kept.
        EXPECT_TRUE(Has(forward.out, std::string("Once repaired (") + c.repaired)) << forward.out;
        EXPECT_TRUE(Has(forward.out, "it is the reference: quenlow-cli repair writes it.\n")) << forward.out;
        // The same two files exchanged. The reference is now the raw read, so there is nothing to
        // repair in the dump and the answer is about the order of the arguments.
        const CliRun reverse = Cli({"compare", "--json", image, read});
        EXPECT_EQ(reverse.status, 1) << reverse.err;
        // Parsed without exceptions: bad output gives a discarded value, and the assertion below
        // can then print it. The result is not const, so looking up a missing key yields null and
        // a failed check.
        Json result = Json::parse(reverse.out, nullptr, false);
        ASSERT_FALSE(result.is_discarded()) << reverse.out;
        EXPECT_EQ(result["sizes"]["code"], "reversed") << reverse.out;
        // The type is tested first, because get<std::string>() throws on anything but a string; &&
        // keeps it from being reached.
        EXPECT_TRUE(result["sizes"]["text"].is_string() &&
                    Has(result["sizes"]["text"].get<std::string>(), "the files are the other way round"))
            << reverse.out;
    }
}

// A chip's file given as REFERENCE and its image as DUMP: the arguments the
// other way round, said so, whether the chip is exact or a bad read.
TEST_F(CompareCommand, AChipGivenAsTheReferenceIsSaidToBeTheOtherWayRound) {
    const ChipLayout& layout = kChipLayouts[3];  // TOS 2.05-2.07, two 128 KiB chips
    ASSERT_EQ(layout.images, "TOS 2.05-2.07");
    // Lane 0, the even bytes of the image, is chip HI.
    Bytes hi = ChipBytes(layout, kTos206, 0);
    const CliRun exact = Cli({"compare", good, folder.Write("hi.bin", hi)});
    // Even an exact chip gives status 1 when the files are exchanged, though the same pair in the
    // right order would be identical.
    EXPECT_EQ(exact.status, 1) << exact.err;
    EXPECT_TRUE(Has(exact.out, "Not identical: the reference is chip HI of the dump's two 128 KiB chips: the files "
                               "are the other way round; give a chip's file first, as DUMP, and the image second.\n"))
        << exact.out;

    // Two bits in this byte and one in the next make three flipped bits but two differing bytes;
    // the message counts bytes.
    hi[0x123] ^= 0x0C;
    hi[0x456] ^= 0x80;
    const CliRun bad = Cli({"compare", "--json", good, folder.Write("hi-bad.bin", hi)});
    EXPECT_EQ(bad.status, 1) << bad.err;
    const Json result = Json::parse(bad.out);
    EXPECT_EQ(result["sizes"]["code"], "reversed");
    // The wording is more careful than for an exact chip: the closest chip is only named as the
    // likely one, with "if it is a chip's read".
    EXPECT_EQ(result["sizes"]["text"],
              "the reference has the size of one of the dump's two 128 KiB chips and differs least from chip HI, in "
              "2 bytes: if it is a chip's read, give a chip's file first, as DUMP, and the image second");
    EXPECT_TRUE(result["chips"].empty());

    // The chip read as a 27C020, as large as the image, and as a 27C040.
    Bytes read = ChipBytes(layout, kTos206, 1);
    // At 256 KiB the two files are equally long, so size alone does not give the exchange away;
    // the content has to. At 512 KiB the reference is even larger than the dump.
    for (const std::size_t size : {256 * kKiB, 512 * kKiB}) {
        SCOPED_TRACE(size);
        // Grows the buffer in place: the chip stays at the front and the added bytes are FF, like
        // the unused part of an EPROM. The second pass extends the result of the first.
        read.resize(size, 0xFF);
        const CliRun larger = Cli({"compare", good, folder.Write("lo-read.bin", read)});
        EXPECT_EQ(larger.status, 1) << larger.err;
        EXPECT_TRUE(Has(larger.out, "Not identical: the reference is chip LO of the dump's two 128 KiB chips: the files "
                                    "are the other way round;"))
            << larger.out;
    }
}

}  // namespace
}  // namespace quenlow
