// Comparing dumps with good images: each fault brought about on synthetic
// images of the boards' chip layouts, and the diagnosis it must get.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "inspect/compare/Compare.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/FixChecksums.h"
#include "inspect/workbench/Split.h"
#include "tests/support/DumpImages.h"

namespace quenlow {
namespace {

using testing::Bytes;
using testing::kKiB;

// The room the comparisons copy chips into, as the command's: never cleared,
// so each comparison finds the chips of the one before.
std::span<std::uint8_t> ChipRoom() {
    // Built on the first call and kept until the program ends, so the span handed out stays valid
    // for each later test. The bytes are shared: a comparison overwrites what the one before it
    // left there.
    static Bytes room(2 * kDumpReadLimit);
    return room;
}

// Matches both strings exactly against the rows of kChipLayouts and returns a reference to the row
// itself, not a copy. The wording of `images` and `set` must therefore follow the table when the
// table changes.
const ChipLayout& LayoutOf(std::string_view images, std::string_view set) {
    for (const ChipLayout& layout : kChipLayouts)
        if (layout.images == images && layout.set == set) return layout;
    // The constants below call this during static initialisation, where an exception ends the
    // program before a single test runs. From inside a test body it fails just that test.
    throw std::logic_error("no such layout");
}

// Chip n holds the image bytes at 4 * offset + n, so chip 1's offset 0x100 is image offset 0x401.
// Lane 0 carries the highest data lines, D31-D24, and lane 3 the lowest, D7-D0.
const ChipLayout& kTt = LayoutOf("TOS 3.0x (TT)", "four 128 KiB chips");
// Chip 0 is HI, the even image bytes (D15-D8), and chip 1 is LO, the odd ones (D7-D0): offset
// 0x300 of LO is image offset 0x601.
const ChipLayout& kSte = LayoutOf("TOS 2.05-2.07", "two 128 KiB chips");
// Chips are numbered block by block, HI before LO, and each pair covers 64 KiB of the image. Chip
// 2 is thus HI of block 1, and chip 5 is LO of block 2.
const ChipLayout& kSixChips = LayoutOf("TOS 1.00-1.04", "six 32 KiB chips");
const ChipLayout& kTwoChips106 = LayoutOf("TOS 1.06 or 1.62", "two 128 KiB chips");
const ChipLayout& kFalcon = LayoutOf("TOS 4.0x (Falcon)", "one 16-bit chip");

// Applies `change` to the bytes of one chip of `image`, where they lie in it.
void ChangeChip(const ChipLayout& layout, Bytes& image, std::size_t chip,
                const std::function<void(std::size_t at, std::uint8_t& byte)>& change) {
    // `at` counts within the chip, while `byte` refers into the image, so a change can depend on
    // the chip's own addresses. The image must be at least as long as the layout, because the
    // index is not checked.
    for (std::size_t at = 0; at < ChipSize(layout); ++at) change(at, image[ImageOffset(layout, chip, at)]);
}

// What a chip must be diagnosed as: code, and the line and value where they apply.
struct Expected {
    // Compared for equality with CodeOf of the diagnosed fault.
    std::string_view code;
    // Left unset, this demands that the diagnosis name no line, since the two optionals are
    // compared as they are. The same holds for `value`.
    std::optional<std::string> line = {};
    std::optional<int> value = {};
    // Searched for anywhere in the diagnosis text, so a telling part of the sentence is enough.
    std::string_view textHas = "";
    // Also checked when left at None: a diagnosis that offers a remedy the case does not list
    // fails the test.
    RemedyKind remedy = RemedyKind::None;
};

// One fault: `fault` takes the good image of `layout` and returns the dump to compare with it,
// leaving the good image as it was.
struct Case {
    // Shown in failure traces, and also the key by which GoodImage picks out the case that needs a
    // special image.
    const char* name;
    const ChipLayout* layout;
    std::function<Bytes(const Bytes& good)> fault;
    // The test compares the number of entries as well as their tags, so a chip reported without an
    // entry here fails, and so does an entry whose chip is not reported.
    std::map<std::string, Expected> chips;  // every chip that differs, by tag
};

// The list is built once, on the first call from a test, when the layout references it points to
// are already bound.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"a stuck bit in one lane of a TT", &kTt,
         [](const Bytes& good) {
             Bytes dump = good;
             // Clearing 0x08 clears bit 3. Lane 2 carries D15-D8, so the line is 8 + 3 = D11,
             // stuck at 0.
             ChangeChip(kTt, dump, 2, [](std::size_t, std::uint8_t& byte) { byte &= ~0x08; });
             return dump;
         },
         {{"lane2", {"stuck-data-line", "D11", 0, "data line D11 (bit 3 of lane 2) reads 0 everywhere"}}}},
        {"a stuck bit of a Falcon's 16-bit chip, on its odd bytes", &kFalcon,
         [](const Bytes& good) {
             Bytes dump = good;
             // The 16-bit chip is big-endian in the image: odd bytes carry D7-D0, and setting
             // their bit 0 holds D0 at 1.
             for (std::size_t at = 1; at < dump.size(); at += 2) dump[at] |= 0x01;
             return dump;
         },
         {{"16-bit", {"stuck-data-line", "D0", 1, "bit 0 of 16-bit"}}}},
        {"the top address line of an STE's LO chip stuck at 0", &kSte,
         [](const Bytes& good) {
             Bytes dump = good;
             // Half of a 128 KiB chip is 0x10000 bytes, the weight of A16. With that line at 0,
             // chip offset 0x10005 gives the byte of offset 0x5.
             const std::size_t half = ChipSize(kSte) / 2;
             for (std::size_t at = half; at < ChipSize(kSte); ++at)
                 dump[ImageOffset(kSte, 1, at)] = good[ImageOffset(kSte, 1, at - half)];
             return dump;
         },
         {{"LO", {"address-line", "A16", 0, "its upper half reads as its lower half"}}}},
        {"a low address line of an STE's HI chip open", &kSte,
         [](const Bytes& good) {
             Bytes dump = good;
             // 0x4000 is the weight of A14. Offset 0x0123 gives the byte of 0x4123, while 0x4123
             // still gives its own, so the differences lie where A14 should be 0.
             for (std::size_t at = 0; at < ChipSize(kSte); ++at)
                 dump[ImageOffset(kSte, 0, at)] = good[ImageOffset(kSte, 0, at | 0x4000)];
             return dump;
         },
         {{"HI", {"address-line", "A14", 1, "stuck at 1 or open"}}}},
        {"a six-chip set with two chips exchanged", &kSixChips,
         [](const Bytes& good) {
             Bytes dump = good;
             // Both chips stay intact and just change places, so two chips differ and each
             // diagnosis has to name the other socket.
             for (std::size_t at = 0; at < ChipSize(kSixChips); ++at)
                 std::swap(dump[ImageOffset(kSixChips, 2, at)], dump[ImageOffset(kSixChips, 5, at)]);
             return dump;
         },
         {{"block1-HI", {"swapped-chips", {}, {}, "HI of block 1 and LO of block 2 are in each other's sockets"}},
          {"block2-LO", {"swapped-chips", {}, {}, "LO of block 2 and HI of block 1 are in each other's sockets"}}}},
        {"a 192 KiB image read from 128 KiB EPROMs, the rest blank", &kSixChips,
         [](const Bytes& good) {
             Bytes dump = good;
             // 128 KiB is where the third 64 KiB block starts. Its HI and LO chips become blank
             // from their first byte, hence chip offset 0x0 in both texts.
             std::fill(dump.begin() + 128 * kKiB, dump.end(), 0xFF);
             return dump;
         },
         {{"block2-HI", {"blank", {}, {}, "reads blank (FF) from chip offset 0x0: the EPROM is smaller"}},
          {"block2-LO", {"blank", {}, {}, "reads blank (FF) from chip offset 0x0: the EPROM is smaller"}}}},
        {"an area in the middle of a chip that reads 00", &kTwoChips106,
         [](const Bytes& good) {
             Bytes dump = good;
             // The loop stops before 0x200, and the diagnosis gives the last blank offset, 0x1FF.
             // These are chip offsets: in the image the area is the odd bytes from 0x201 to 0x3FF.
             for (std::size_t at = 0x100; at < 0x200; ++at) dump[ImageOffset(kTwoChips106, 1, at)] = 0x00;
             return dump;
         },
         {{"LO", {"blank", {}, {}, "from chip offset 0x100 to 0x1FF"}}}},
        {"three flipped bits", &kTwoChips106,
         [](const Bytes& good) {
             Bytes dump = good;
             // The three image offsets are even, so the flips fall on the HI chip alone, at its
             // offsets 0x800, 0x1001 and 0x1802. XOR with a single bit makes a difference whatever
             // the image holds there, which gives 3 bits in 3 bytes.
             dump[0x1000] ^= 0x01;
             dump[0x2002] ^= 0x40;
             dump[0x3004] ^= 0x08;
             return dump;
         },
         {{"HI", {"bit-flips", {}, {}, "3 bits differ in 3 bytes: weak cells"}}}},
        {"a patch whose checksums were not stored again", &kSte,
         [](const Bytes& good) {
             Bytes dump = good;
             // Sixteen bytes in a row, eight on each chip, which is why both chips are expected.
             // The values are cut to 8 bits and rise by 7: 0x2000 * 7 + 3 is 0xE003, stored as
             // 0x03, and the next is 0x0A.
             for (std::size_t at = 0x2000; at < 0x2010; ++at) dump[at] = static_cast<std::uint8_t>(at * 7 + 3);
             return dump;
         },
         {{"HI", {"patched", {}, {}, "the chip's checksum was not stored again", RemedyKind::StoreChecksums}},
          {"LO", {"patched", {}, {}, "was not stored again", RemedyKind::StoreChecksums}}}},
        {"a patch with its checksums stored again", &kSte,
         [](const Bytes& good) {
             Bytes dump = good;
             // The same bytes as in the case before, so that the checksums stored afterwards are
             // what sets the two diagnoses apart. With them stored, no remedy is expected.
             for (std::size_t at = 0x2000; at < 0x2010; ++at) dump[at] = static_cast<std::uint8_t>(at * 7 + 3);
             return FixChecksums(dump);
         },
         {{"HI", {"patched", {}, {}, "the chip's checksum was stored again"}},
          {"LO", {"patched", {}, {}, "the chip's checksum was stored again"}}}},
        {"the LO chip of another STE image the catalogue does not know", &kSte,
         [](const Bytes& good) {
             // Another image: the same header, other code, its checksums stored.
             Bytes other = good;
             const Bytes noise = testing::Noise(good.size(), 5);
             // Starting at 0x100 leaves the first 256 bytes, and the header with them, equal in
             // both images.
             for (std::size_t at = 0x100; at < other.size(); ++at) other[at] ^= noise[at];
             // The checksums are stored for the whole other image before its LO chip is taken out.
             // After the exchange they would be computed over a mixture of both images.
             other = FixChecksums(other);
             Bytes dump = good;
             // Copies the other image's LO chip over the good one, byte for byte at the same
             // offsets. HI keeps the good image's bytes and must not be reported.
             ChangeChip(kSte, dump, 1, [&](std::size_t at, std::uint8_t& byte) {
                 byte = other[ImageOffset(kSte, 1, at)];
             });
             return dump;
         },
         {{"LO", {"other-chip", {}, {}, "chip LO is plainly of another image: "}}}},
        // A stuck line where the good image has the line's other value in
        // only three bytes: three flipped bits too, but the stuck line says more.
        {"a stuck line that also looks like flipped bits", &kTwoChips106,
         [](const Bytes& good) {
             Bytes dump = good;
             // Bit 1 of the HI chip is D9, because HI carries D15-D8. The dump differs from the
             // good image just where GoodImage left that bit at 1.
             ChangeChip(kTwoChips106, dump, 0, [](std::size_t, std::uint8_t& byte) { byte &= ~0x02; });
             return dump;
         },
         {{"HI", {"stuck-data-line", "D9", 0, ""}}}},
        {"noise in place of the whole image", &kTt,
         [](const Bytes& good) { return testing::Noise(good.size(), 7); },
         {{"lane0", {"different"}}, {"lane1", {"different"}}, {"lane2", {"different"}}, {"lane3", {"different"}}}},
    };
    return cases;
}

// The good image of a case: for the stuck line that also looks like flipped
// bits, one whose D9 is 1 in only three bytes of the HI chip.
Bytes GoodImage(const Case& test) {
    Bytes good = testing::LayoutImage(*test.layout);
    // Compares the text of the name, so renaming the case in Cases() means changing it here too.
    // Otherwise the case would silently run on the plain layout image.
    if (std::string_view(test.name) == "a stuck line that also looks like flipped bits") {
        // Clears D9 from chip offset 0x11 on and leaves the start of the chip as LayoutImage made
        // it.
        ChangeChip(kTwoChips106, good, 0, [](std::size_t at, std::uint8_t& byte) {
            if (at > 0x10) byte &= ~0x02;
        });
        // Set after the clearing loop, which would wipe them out again. The three offsets are far
        // apart, so the differing bytes do not form one area.
        good[ImageOffset(kTwoChips106, 0, 0x100)] |= 0x02;
        good[ImageOffset(kTwoChips106, 0, 0x2345)] |= 0x02;
        good[ImageOffset(kTwoChips106, 0, 0x10000)] |= 0x02;
    }
    return good;
}

// Runs each case through the same steps: make the good image, bring about the fault, compare, then
// hold every reported chip against the entry with its tag.
TEST(CompareImages, EachFaultGetsItsDiagnosis) {
    for (const Case& test : Cases()) {
        SCOPED_TRACE(test.name);
        const Bytes good = GoodImage(test);
        const Bytes dump = test.fault(good);
        // The `false` says that the dump is not itself another known image. With `true` the
        // comparison looks for no fault, as ADumpThatIsAnotherKnownImageIsOnlyDifferent shows.
        const Comparison comparison = CompareImages(BuiltInCatalogue(), dump, good, false, ChipRoom());
        // Must hold before the chips are looked at, because their tags are derived from the layout
        // that the comparison found.
        ASSERT_TRUE(comparison.layoutKnown);
        EXPECT_EQ(comparison.layout.set, test.layout->set);
        ASSERT_EQ(comparison.chips.size(), test.chips.size());
        for (const ChipDifference& chip : comparison.chips) {
            const std::string tag = ChipTag(comparison.layout, chip.chip);
            SCOPED_TRACE(tag);
            // An assertion and not an expectation, since `at` below throws for a tag that is not
            // in the map.
            ASSERT_TRUE(test.chips.contains(tag));
            const Expected& expected = test.chips.at(tag);
            EXPECT_EQ(CodeOf(chip.diagnosis.fault), expected.code) << chip.diagnosis.text;
            EXPECT_EQ(chip.diagnosis.line, expected.line);
            EXPECT_EQ(chip.diagnosis.value, expected.value);
            EXPECT_NE(chip.diagnosis.text.find(expected.textHas), std::string::npos) << chip.diagnosis.text;
            EXPECT_EQ(chip.diagnosis.remedy.kind, expected.remedy) << chip.diagnosis.text;
            EXPECT_GT(chip.bytes, 0u);
            // A byte that differs does so in at least one bit, so the bit count cannot be below
            // the byte count.
            EXPECT_GE(chip.bits, chip.bytes);
        }
    }
}

TEST(CompareImages, AStuckLineIsFoundOnTheLastChipOfEveryLayout) {
    for (const ChipLayout& layout : kChipLayouts) {
        SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set));
        const Bytes good = testing::LayoutImage(layout);
        // The image compared with itself first: differences found later then come from the stuck
        // line and not from the comparison.
        ASSERT_TRUE(CompareImages(BuiltInCatalogue(), good, good, false, ChipRoom()).Identical());
        // D0 is the lowest line: bit 0 of the last lane, or of a 16-bit chip's odd bytes.
        Bytes dump = good;
        // lanes * width / 8 is the number of bytes on the bus, and the last of them carries D7-D0.
        // Four 8-bit lanes give offsets 3, 7, 11 and so on; one 16-bit chip gives 1, 3, 5.
        for (std::size_t at = layout.lanes * layout.width / 8 - 1; at < dump.size(); at += layout.lanes * layout.width / 8)
            dump[at] |= 0x01;
        const Comparison comparison = CompareImages(BuiltInCatalogue(), dump, good, false, ChipRoom());
        // Without a difference the loops below would have nothing to check, and the test would
        // pass without having tested the diagnosis.
        ASSERT_FALSE(comparison.Identical());
        for (const ChipDifference& chip : comparison.chips) {
            // Chips are numbered block by block, so the remainder is the lane: in a set of three
            // blocks with two lanes, chips 1, 3 and 5 all leave 1.
            EXPECT_EQ(chip.chip % comparison.layout.lanes, comparison.layout.lanes - 1);
            EXPECT_EQ(CodeOf(chip.diagnosis.fault), "stuck-data-line") << chip.diagnosis.text;
            EXPECT_EQ(chip.diagnosis.line, "D0");
            EXPECT_EQ(chip.diagnosis.value, 1);
        }
        // `lines` has one bit for each data line, bit 0 for D0, so a value of 1 means that no
        // other line differs in the range.
        for (const DifferingRange& range : comparison.ranges) EXPECT_EQ(range.lines, 1u);
    }
}

// Typed byte for byte: an image of no known board, seen as one 8-bit chip,
// whose D5 reads 0.
TEST(CompareImages, LiteralBytesWithAStuckLine) {
    const Bytes good{0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x10};
    // The good bytes with 0x20 cleared: 0x21 becomes 0x01 and 0x65 becomes 0x45, while 0x43 has
    // that bit at 0 already and stays. Eight bytes change, by one bit each.
    const Bytes dump{0x01, 0x12, 0x43, 0x54, 0x45, 0x56, 0x87, 0x98, 0x89, 0x9A, 0xCB, 0xDC, 0xCD, 0xDE, 0x0F, 0x10};
    const Comparison comparison = CompareImages(BuiltInCatalogue(), dump, good, false, ChipRoom());
    EXPECT_FALSE(comparison.layoutKnown);
    ASSERT_EQ(comparison.chips.size(), 1u);
    EXPECT_EQ(comparison.chips[0].bytes, 8u);
    EXPECT_EQ(comparison.chips[0].bits, 8u);
    EXPECT_EQ(comparison.chips[0].diagnosis.text, "data line D5 (bit 5 of image) reads 0 everywhere");
    // 0-1, 4-5, 8-9 and 12-13 lie closer than 16 bytes: one range.
    ASSERT_EQ(comparison.ranges.size(), 1u);
    EXPECT_EQ(comparison.ranges[0].imageOffset, 0u);
    // From offset 0 to 13 inclusive. The equal bytes between the differing ones count towards the
    // length.
    EXPECT_EQ(comparison.ranges[0].length, 14u);
    EXPECT_EQ(comparison.ranges[0].lines, 1u << 5);
}

TEST(CompareImages, RangesMergeUnderSixteenBytesApartOnEachChip) {
    const Bytes good = testing::LayoutImage(kTt);
    Bytes dump = good;
    // Lane 1 at chip offsets 0x100 and 0x10F (14 equal bytes between: one
    // range), then 0x120 (16 equal bytes after 0x10F: a range of its own).
    dump[ImageOffset(kTt, 1, 0x100)] ^= 0x80;
    // Distances are measured on the chip, not in the image: 0x100 and 0x10F on a lane are 60 bytes
    // apart in the image, yet they belong to one range.
    dump[ImageOffset(kTt, 1, 0x10F)] ^= 0x01;
    dump[ImageOffset(kTt, 1, 0x120)] ^= 0x10;
    const Comparison comparison = CompareImages(BuiltInCatalogue(), dump, good, false, ChipRoom());
    ASSERT_EQ(comparison.ranges.size(), 2u);
    EXPECT_EQ(comparison.ranges[0].chip, 1u);
    EXPECT_EQ(comparison.ranges[0].chipOffset, 0x100u);
    // Four lanes, chip offset 0x100, lane 1: 0x100 * 4 + 1 = 0x401.
    EXPECT_EQ(comparison.ranges[0].imageOffset, 0x401u);
    // The length is also counted in chip bytes, 0x100 to 0x10F inclusive, and not in image bytes.
    EXPECT_EQ(comparison.ranges[0].length, 0x10u);
    // The mask joins the lines of every difference in the range: 0x80 is bit 7 of the lane, 16 + 7
    // = D23, and 0x01 is D16.
    EXPECT_EQ(comparison.ranges[0].lines, (1u << 23) | (1u << 16));  // lane 1 is D23-D16
    EXPECT_EQ(comparison.ranges[1].chipOffset, 0x120u);
    EXPECT_EQ(comparison.ranges[1].length, 1u);
    // 0x10 is bit 4 of lane 1, so 16 + 4 = D20.
    EXPECT_EQ(comparison.ranges[1].lines, 1u << 20);
}

TEST(CompareImages, AChipOfAnotherKnownImageIsNamed) {
    const Bytes good = testing::LayoutImage(kSte);
    Bytes other = testing::Noise(good.size(), 3);
    // Just this chip of the noise image is used. The catalogue row describes it as a chip and not
    // as part of a whole image.
    const Bytes otherLo = ChipBytes(kSte, other, 1);
    // Eight lower-case hex digits, the form in which the row holds a CRC-32.
    const std::string crc32 = HexDigits(Crc32(otherLo), 8, "0123456789abcdef");
    const KnownDump row{"2.06", "FR", "STE/Mega STE", otherLo.size(), "LO", crc32, "", "", "a test", "", false};
    const Catalogue catalogue = BuiltInCatalogue().With({&row, 1});
    Bytes dump = good;
    // Puts the other image's chip into the LO socket. HI still holds the good bytes, so one chip
    // alone may be reported.
    for (std::size_t at = 0; at < otherLo.size(); ++at) dump[ImageOffset(kSte, 1, at)] = otherLo[at];
    const Comparison comparison = CompareImages(catalogue, dump, good, false, ChipRoom());
    ASSERT_EQ(comparison.chips.size(), 1u);
    EXPECT_EQ(CodeOf(comparison.chips[0].diagnosis.fault), "other-chip");
    EXPECT_NE(comparison.chips[0].diagnosis.text.find("chip LO is the LO chip of another image: 2.06"),
              std::string::npos)
        << comparison.chips[0].diagnosis.text;
}

// A CRC-32 is easy to forge: a chip whose CRC-32 agrees with a row's but
// whose SHA-1 does not is no chip of that image.
TEST(CompareImages, AChipWhoseCrc32AloneAgreesIsNoChipOfAnotherImage) {
    const Bytes good = testing::LayoutImage(kSte);
    const Bytes otherLo = ChipBytes(kSte, testing::Noise(good.size(), 3), 1);
    // The hashes are copied out of the report, which is a temporary and gone after this statement.
    // The row below takes both the CRC-32 and the SHA-1 from them.
    const DumpHashes other = *ReportDump(BuiltInCatalogue(), otherLo, true).hashes;
    const KnownDump row{"2.06", "FR", "STE/Mega STE", otherLo.size(), "LO", other.crc32, other.sha1, "", "a test", "", false};
    const Catalogue catalogue = BuiltInCatalogue().With({&row, 1});
    // Noise from another seed, so the bytes differ from otherLo although the size is the same.
    Bytes forged = ChipBytes(kSte, testing::Noise(good.size(), 4), 1);
    // From here on the chip agrees with the row in size and CRC-32, and the SHA-1 is what tells
    // them apart. It has to come before the bytes are copied into the dump.
    testing::ForceCrc32(forged, 0, Crc32(otherLo));
    Bytes dump = good;
    for (std::size_t at = 0; at < forged.size(); ++at) dump[ImageOffset(kSte, 1, at)] = forged[at];
    const Comparison comparison = CompareImages(catalogue, dump, good, false, ChipRoom());
    ASSERT_EQ(comparison.chips.size(), 1u);
    // Checks just that the row's image is not named. Which fault the chip is diagnosed with
    // instead is left open.
    EXPECT_EQ(comparison.chips[0].diagnosis.text.find("of another image: 2.06"), std::string::npos)
        << comparison.chips[0].diagnosis.text;
}

TEST(CompareImages, ADumpThatIsAnotherKnownImageIsOnlyDifferent) {
    const Bytes good = testing::LayoutImage(kSte);
    Bytes dump = good;
    dump[0x3000] ^= 0x04;  // would be a flipped bit
    // The `true` says that the dump is a known image of its own. One differing bit must then not
    // be explained as a fault of reading.
    const Comparison comparison = CompareImages(BuiltInCatalogue(), dump, good, true, ChipRoom());
    ASSERT_EQ(comparison.chips.size(), 1u);
    EXPECT_EQ(CodeOf(comparison.chips[0].diagnosis.fault), "different");
}

TEST(CompareChip, AChipFileIsComparedWithTheChipItIs) {
    const Bytes good = testing::LayoutImage(kTt);
    // A whole image is not a chip's file, not even of itself.
    EXPECT_FALSE(IsChipOf(good, good));
    const Bytes lane3 = ChipBytes(kTt, good, 3);
    ASSERT_TRUE(IsChipOf(lane3, good));
    const Comparison exact = CompareChip(BuiltInCatalogue(), lane3, good, ChipRoom());
    EXPECT_TRUE(exact.Identical());
    // The chip's number is not passed in: CompareChip finds it from the bytes.
    EXPECT_EQ(exact.dumpChip, 3u);

    Bytes flipped = ChipBytes(kTt, good, 1);
    // Offsets into the chip's file. Two flipped bits leave no chip of the image equal to it, so
    // the comparison has to settle on the closest one.
    flipped[0x100] ^= 0x01;
    flipped[0x5000] ^= 0x20;
    const Comparison closest = CompareChip(BuiltInCatalogue(), flipped, good, ChipRoom());
    EXPECT_EQ(closest.dumpChip, 1u);
    ASSERT_EQ(closest.chips.size(), 1u);
    EXPECT_EQ(CodeOf(closest.chips[0].diagnosis.fault), "bit-flips");
    ASSERT_EQ(closest.ranges.size(), 2u);
    // Ranges are given at image offsets even though the dump is a single chip's file: 0x100 on
    // lane 1 is 0x401.
    EXPECT_EQ(closest.ranges[0].imageOffset, ImageOffset(kTt, 1, 0x100));
    EXPECT_EQ(closest.ranges[0].lines, 1u << 16);
}

// A bank file holds a chip of each image: compared with one image, that
// image's chip is found in its bank.
TEST(CompareChip, ABankFileHoldsTheImagesChipInItsBank) {
    // The second image has to differ from the first in each chip. If a chip were the same in both,
    // its bank could not tell which image it belongs to.
    const Bytes first = testing::LayoutImage(kTt), second = testing::UnlikeInEveryChip(first, kTt);
    // Two images in one split give files that hold both, the first in bank 0 and the second in
    // bank 1.
    const SplitResult banks = SplitImages(BuiltInCatalogue(), {first, second}, {});
    const Bytes& lane2 = banks.chips[2].bytes;
    for (const auto& [image, bank] : {std::pair{&first, "bank 0 of 2"}, std::pair{&second, "bank 1 of 2"}}) {
        ASSERT_TRUE(IsChipOf(lane2, *image));
        const Comparison comparison = CompareChip(BuiltInCatalogue(), lane2, *image, ChipRoom());
        EXPECT_TRUE(comparison.Identical());
        EXPECT_EQ(comparison.dumpChip, 2u);
        // rfind from position 0 tests just the beginning of the text, so whatever follows the
        // bank's name is free to change. A missing text becomes an empty string and fails.
        EXPECT_EQ(comparison.largerRead.value_or("").rfind(std::string("in ") + bank, 0), 0u) << comparison.largerRead.value_or("");
    }
}

TEST(CompareChip, SixChipSetsAreTriedBlockByBlock) {
    const Bytes good = testing::LayoutImage(kSixChips);
    // Chip 5 is LO of block 2, the last one, so the search must go beyond the first block to find
    // it.
    const Bytes block2Lo = ChipBytes(kSixChips, good, 5);
    const Comparison comparison = CompareChip(BuiltInCatalogue(), block2Lo, good, ChipRoom());
    EXPECT_TRUE(comparison.Identical());
    EXPECT_EQ(comparison.dumpChip, 5u);
    // CompareChip is given no layout, so the set is also something it has to work out from the
    // chip and the image.
    EXPECT_EQ(comparison.layout.set, kSixChips.set);
}

// A chip's file read as a larger EPROM is that chip, as the dump report
// says: split pads every chip of every set into each 8-bit EPROM it fits,
// and a read may leave the rest 00 or give the chip again and again.
TEST(CompareChip, AChipReadAsALargerEpromIsThatChip) {
    // `words` is the size as the comparison's text spells it, and it becomes part of the expected
    // sentence below.
    const struct {
        const char* type;
        std::size_t size;
        const char* words;
    } eproms[] = {{"27C256", 32 * kKiB, "32 KiB"},   {"27C512", 64 * kKiB, "64 KiB"},
                  {"27C010", 128 * kKiB, "128 KiB"}, {"27C020", 256 * kKiB, "256 KiB"},
                  {"27C040", 512 * kKiB, "512 KiB"}, {"27C080", 1024 * kKiB, "1 MiB"}};
    // Takes the chip by value and appends `value` up to `size`. At the chip's own size it appends
    // nothing.
    const auto fill = [](Bytes chip, std::size_t size, std::uint8_t value) {
        chip.resize(size, value);
        return chip;
    };
    for (const ChipLayout& layout : kChipLayouts) {
        // Where one chip holds the whole image, its file is the image itself, which IsChipOf does
        // not accept as a chip.
        if (ChipCount(layout) < 2) continue;
        const Bytes image = testing::LayoutImage(layout);
        const std::size_t chipSize = ChipSize(layout);
        for (const auto& eprom : eproms) {
            // A chip does not fit into a smaller EPROM, so a 128 KiB chip starts at the 27C010.
            if (eprom.size < chipSize) continue;
            SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set) + ", " + eprom.type);
            const SplitResult split =
                SplitImages(BuiltInCatalogue(), {image}, {.chips = ChipCount(layout), .eprom = EpromNamed(eprom.type)});
            ASSERT_EQ(split.set.set, layout.set);
            const std::string size = eprom.words;
            // At the chip's own size nothing is left over and no larger read may be reported. A 32
            // KiB chip in a 27C512 gives "read as a 64 KiB EPROM with the rest blank".
            const std::optional<std::string> blank =
                eprom.size == chipSize ? std::nullopt
                                       : std::optional("read as a " + size + " EPROM with the rest blank");
            for (const ChipFile& file : split.chips) {
                SCOPED_TRACE(file.tag);
                ASSERT_EQ(file.bytes.size(), eprom.size);
                EXPECT_TRUE(IsChipOf(file.bytes, image));
                const Comparison comparison = CompareChip(BuiltInCatalogue(), file.bytes, image, ChipRoom());
                EXPECT_TRUE(comparison.Identical());
                EXPECT_EQ(comparison.layout.set, layout.set);
                // The tag and number come from the split, so this checks that split and comparison
                // number the chips alike.
                EXPECT_EQ(comparison.dumpChip, file.chip);
                EXPECT_EQ(comparison.largerRead, blank);
            }
            // The last chip, the rest 00 and the chip again and again.
            const Bytes last = ChipBytes(layout, image, ChipCount(layout) - 1);
            struct Read {
                Bytes bytes;
                std::optional<std::string> says;
            };
            // A rest of 00 must be described in the same words as the FF padding that split
            // writes.
            std::vector<Read> reads = {{fill(last, eprom.size, 0x00), blank}};
            const std::size_t times = eprom.size / chipSize;
            // Repeats just where the chip fills the EPROM a whole number of times, more than once.
            // A 96 KiB chip is left out, as 128 / 96 leaves a remainder; a 32 KiB chip in 128 KiB
            // gives "4 times", in 64 KiB "twice".
            if (eprom.size % chipSize == 0 && times > 1)
                reads.push_back({testing::Repeated(last, eprom.size),
                                 "read as a " + size + " EPROM that gives its bytes " +
                                     (times == 2 ? std::string("twice") : std::to_string(times) + " times")});
            for (const Read& read : reads) {
                SCOPED_TRACE(read.says.value_or("exact"));
                const Comparison comparison = CompareChip(BuiltInCatalogue(), read.bytes, image, ChipRoom());
                EXPECT_TRUE(comparison.Identical());
                EXPECT_EQ(comparison.dumpChip, ChipCount(layout) - 1);
                EXPECT_EQ(comparison.largerRead, read.says);
            }
        }
    }
}

// A chip read badly from a larger EPROM is compared by the chip it holds:
// its differences lie where they lie on the chip.
TEST(CompareChip, ABadReadOfALargerEpromIsDiagnosedOnItsChip) {
    const Bytes good = testing::LayoutImage(kSte);
    Bytes read = ChipBytes(kSte, good, 1);
    // Changed before the padding is added, at chip offset 0x300, to show that the blank rest does
    // not hide a fault in the chip's own bytes.
    read[0x300] ^= 0x04;
    // 256 KiB is also the size of the whole STE image, so the size cannot decide whether this is a
    // chip or an image.
    read.resize(256 * kKiB, 0xFF);
    ASSERT_TRUE(IsChipOf(read, good)) << "a headerless file of the image's size, its upper half blank";
    const Comparison comparison = CompareChip(BuiltInCatalogue(), read, good, ChipRoom());
    EXPECT_EQ(comparison.dumpChip, 1u);
    EXPECT_EQ(comparison.largerRead, "read as a 256 KiB EPROM with the rest blank");
    ASSERT_EQ(comparison.chips.size(), 1u);
    EXPECT_EQ(CodeOf(comparison.chips[0].diagnosis.fault), "bit-flips");
    ASSERT_EQ(comparison.ranges.size(), 1u);
    // Chip offset 0x300 of LO is 0x300 * 2 + 1 = 0x601 in the image.
    EXPECT_EQ(comparison.ranges[0].imageOffset, 0x601u);
    // An image of that size with the header is no chip's file, whatever its upper half.
    Bytes halfBlank = good;
    // The first half keeps the good image's header, which marks it as a cut or blanked image
    // although its size and blank half match the read above.
    std::fill(halfBlank.begin() + 128 * kKiB, halfBlank.end(), 0xFF);
    EXPECT_FALSE(IsChipOf(halfBlank, good));
}

// Appends `fill` up to `size`. A `size` below the image's own would cut the image instead, so
// callers pass a larger one.
Bytes Followed(Bytes image, std::size_t size, std::uint8_t fill) {
    image.resize(size, fill);
    return image;
}

// Keeps the order of the steps, so the tests that compare the result also check which repair comes
// first.
std::vector<std::string_view> Codes(const RepairedToReference& repaired) {
    std::vector<std::string_view> codes;
    for (const RepairStep& step : repaired.steps) codes.push_back(NameOf(step.fault));
    return codes;
}

// Every image of the table, its words swapped: byte-swapped on every board,
// its one 16-bit chip read little-endian on the Falcon's, as the report and
// repair say.
TEST(RepairsToReference, EveryImageByteSwapped) {
    for (const ChipLayout& layout : kChipLayouts) {
        SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set));
        const Bytes good = testing::LayoutImage(layout);
        const auto repaired = RepairsToReference(BuiltInCatalogue(), testing::ByteSwapped(good), good);
        ASSERT_TRUE(repaired);
        EXPECT_EQ(Codes(*repaired), (std::vector<std::string_view>{"byte-swapped"}));
        // Position 0 means that the text begins with this sentence; what follows it may vary by
        // board.
        EXPECT_EQ(repaired->steps[0].text.find("The two bytes of every 16-bit word are exchanged"), 0u)
            << repaired->steps[0].text;
        EXPECT_FALSE(repaired->refusedFor);
    }
}

// Typed byte for byte: the start of a Falcon image and the same read
// little-endian, so that a swap of the wrong bytes shows.
TEST(RepairsToReference, ASwappedHeaderTypedByteByByte) {
    const std::uint8_t head[] = {0x60, 0x2E, 0x04, 0x04, 0x00, 0xE0, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00};
    const std::uint8_t swapped[] = {0x2E, 0x60, 0x04, 0x04, 0xE0, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00, 0x00};
    Bytes good = testing::LayoutImage(kFalcon);
    // Replaces the first 12 bytes, so the image starts with the typed header whatever LayoutImage
    // wrote there.
    std::copy(std::begin(head), std::end(head), good.begin());
    // The header bytes have just changed, so the checksums are stored again before the image
    // serves as the reference.
    good = FixChecksums(good);
    const Bytes dump = testing::ByteSwapped(good);
    // Holds the ByteSwapped helper against the typed bytes. Without it, a helper and a repair that
    // were wrong in the same way would agree with each other.
    ASSERT_TRUE(std::equal(std::begin(swapped), std::end(swapped), dump.begin()));
    const auto repaired = RepairsToReference(BuiltInCatalogue(), dump, good);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(Codes(*repaired), (std::vector<std::string_view>{"byte-swapped"}));
}

TEST(RepairsToReference, WholeImageFaultsTheReportNames) {
    const Bytes tos206 = testing::LayoutImage(kSte);
    const Bytes emuTos192 = testing::LayoutImage(LayoutOf("EmuTOS 192 KiB", "two 96 KiB chips"));
    const Bytes emuTos256 = testing::LayoutImage(LayoutOf("EmuTOS 256 KiB", "two 128 KiB chips"));
    Bytes badRead = tos206;
    // The checksums are not stored again after this flip, so the image fails its own check. One
    // case uses it as the reference and expects BadRomCrc.
    badRead[0x1000] ^= 0x01;
    Bytes stuck = tos206;
    // Odd bytes are the LO chip, and 0x20 is bit 5, so D5 reads 1. The lost bits cannot be won
    // back from the dump, so no repair is expected.
    for (std::size_t at = 1; at < stuck.size(); at += 2) stuck[at] |= 0x20;
    Bytes extended = tos206;
    const Bytes noise = testing::Noise(64 * kKiB, 9);
    // 64 KiB of noise is neither blank fill nor a repeat of the image, so nothing shows that it
    // may be cut off.
    extended.insert(extended.end(), noise.begin(), noise.end());
    using Steps = std::vector<std::string_view>;
    const struct {
        const char* name;
        Bytes dump;
        // A reference, not a copy: the images named in the table are locals of this test and
        // outlive the loop.
        const Bytes& reference;
        // In the order in which repair applies them: a dump both swapped and repeated has its
        // bytes exchanged first and is cut to size afterwards.
        std::optional<Steps> steps;  // none: repair does not make the dump the reference
        std::optional<Problem> refusedFor = std::nullopt;  // the reference's own problem, that repair refuses
    } cases[] = {
        {"an over-dump", testing::Repeated(tos206, 512 * kKiB), tos206, Steps{"over-dump"}},
        {"FF after it", Followed(tos206, 1024 * kKiB, 0xFF), tos206, Steps{"blank-fill"}},
        {"00 after it", Followed(tos206, 512 * kKiB, 0x00), tos206, Steps{"blank-fill"}},
        {"byte-swapped and over-dumped", testing::ByteSwapped(testing::Repeated(tos206, 512 * kKiB)), tos206,
         Steps{"byte-swapped", "over-dump"}},
        {"EmuTOS 192 KiB, FF after it", Followed(emuTos192, 256 * kKiB, 0xFF), emuTos192, Steps{"blank-fill"}},
        {"EmuTOS 192 KiB, 00 after it", Followed(emuTos192, 512 * kKiB, 0x00), emuTos192, Steps{"blank-fill"}},
        {"a byte-swapped reference that fails its own checksum", testing::ByteSwapped(badRead), badRead,
         Steps{"byte-swapped"}, Problem::BadRomCrc},
        // EmuTOS at 0xE00000 names no size and pads its images with 00: FF
        // after it is fill, 00 may be a 512 KiB image's own, taken whole.
        {"EmuTOS 256 KiB, FF after it", Followed(emuTos256, 512 * kKiB, 0xFF), emuTos256, Steps{"blank-fill"}},
        {"EmuTOS 256 KiB, 00 after it", Followed(emuTos256, 512 * kKiB, 0x00), emuTos256, std::nullopt},
        {"a stuck data line", stuck, tos206, std::nullopt},
        {"other data after it", extended, tos206, std::nullopt},
        {"another image's over-dump", testing::Repeated(testing::LayoutImage(kSte, 1), 512 * kKiB), tos206,
         std::nullopt},
        {"the reference cut short", Bytes(tos206.begin(), tos206.begin() + 128 * kKiB), tos206, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto repaired = RepairsToReference(BuiltInCatalogue(), c.dump, c.reference);
        // Must match before going on, since the lines below dereference both optionals.
        ASSERT_EQ(repaired.has_value(), c.steps.has_value());
        if (!repaired) continue;
        EXPECT_EQ(Codes(*repaired), *c.steps);
        for (const RepairStep& step : repaired->steps) EXPECT_FALSE(step.text.empty());
        ASSERT_EQ(repaired->refusedFor.has_value(), c.refusedFor.has_value());
        if (c.refusedFor) {
            // Repair does lead to the reference here, but the reference has a problem of its own.
            // The result therefore carries both the steps and the problem that repair refuses.
            EXPECT_EQ(repaired->refusedFor->code, *c.refusedFor);
            EXPECT_FALSE(repaired->refusedFor->text.empty());
        }
    }
}

}  // namespace
}  // namespace quenlow
