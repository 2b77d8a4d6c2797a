#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>

#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/workbench/FixChecksums.h"
#include "inspect/workbench/Join.h"
#include "inspect/workbench/Refusal.h"
#include "inspect/workbench/Repair.h"
#include "inspect/workbench/Split.h"
#include "tests/support/DumpImages.h"

namespace quenlow {
namespace {

using namespace testing;

ChipSpans Spans(const std::vector<ChipFile>& chips) {
    ChipSpans spans;
    for (const auto& chip : chips) spans.push_back(chip.bytes);
    return spans;
}

ChipSpans Unswapped(std::vector<ChipFile>& chips) {
    for (auto& chip : chips) SwapWords(chip.bytes);
    return Spans(chips);
}

Bytes Followed(Bytes image, std::size_t size, std::uint8_t fill) {
    image.resize(size, fill);
    return image;
}

const ChipLayout& kTos206 = LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips");
const ChipLayout& kTwoTos104 = LayoutNamed("TOS 1.00-1.04", "two 96 KiB chips");
const ChipLayout& kTt = LayoutNamed("TOS 3.0x (TT)", "four 128 KiB chips");

std::string RefusalOf(const std::function<void()>& job) {
    try {
        job();
    } catch (const Refusal& refusal) {
        return refusal.what();
    }
    return "no refusal";
}

TEST(Workbench, SplitThenJoinGivesTheImageBackForEveryLayoutAndChipCount) {
    for (const ChipLayout& layout : kChipLayouts) {
        const Bytes image = LayoutImage(layout);
        const Catalogue catalogue = CatalogueWith(image);
        for (const std::size_t chips : {std::size_t{0}, ChipCount(layout), std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
            if (chips == 6 && ChipCount(layout) != 6) continue;
            for (const bool eprom : {false, true}) {
                // Only 16-bit chips have words to swap: a set of one chip.
                const bool swap = chips == 1 || (chips == 0 && layout.width == 16);
                SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set) + ", chips " +
                             std::to_string(chips) + (eprom ? ", EPROM" : "") + (swap ? ", swapped" : ""));
                SplitOptions options{.chips = chips, .swapWords = swap};
                // An EPROM twice the image's size holds any of its chips, the rest blank.
                if (eprom) options.eprom = Eprom{2 * std::bit_ceil(layout.imageSize), kEightBit | kSixteenBit};
                SplitResult split = SplitImages(catalogue, {image}, options);
                if (chips != 0) {
                    EXPECT_EQ(split.chips.size(), chips);
                }
                for (const auto& chip : split.chips)
                    EXPECT_EQ(chip.bytes.size(), eprom ? options.eprom->size : image.size() / split.chips.size());
                const ChipSpans spans = swap ? Unswapped(split.chips) : Spans(split.chips);
                if (split.chips.size() == 1) {
                    // One chip is the image itself, padded.
                    EXPECT_TRUE(std::equal(image.begin(), image.end(), spans[0].begin()));
                    continue;
                }
                // A plain set of an EmuTOS image at 0xE00000 read from larger
                // EPROMs: its header names no size, and EmuTOS may end in blank
                // fill. The 192 KiB image's header names its size.
                if (eprom && layout.family == RomFamily::EmuTos && layout.base == 0xE00000 && split.set.images.empty())
                    continue;
                const JoinResult joined = JoinChecked(catalogue, spans);
                EXPECT_EQ(joined.image, image);
            }
        }
    }
}

// Each chip file holds the bytes its socket gives the CPU: which file takes
// which lane, typed here for every row of the table.
TEST(Workbench, EachChipFileHoldsItsOwnLaneOfTheImage) {
    const struct {
        const char* images;
        const char* set;
        std::vector<std::pair<const char*, std::array<std::size_t, 3>>> files;  // tag, image offsets of its first bytes
    } cases[] = {
        {"TOS 1.00-1.04", "six 32 KiB chips",
         {{"block0-HI", {0x00000, 0x00002, 0x00004}}, {"block0-LO", {0x00001, 0x00003, 0x00005}},
          {"block1-HI", {0x10000, 0x10002, 0x10004}}, {"block1-LO", {0x10001, 0x10003, 0x10005}},
          {"block2-HI", {0x20000, 0x20002, 0x20004}}, {"block2-LO", {0x20001, 0x20003, 0x20005}}}},
        {"TOS 1.00-1.04", "two 96 KiB chips", {{"HI", {0, 2, 4}}, {"LO", {1, 3, 5}}}},
        {"TOS 1.06 or 1.62", "two 128 KiB chips", {{"HI", {0, 2, 4}}, {"LO", {1, 3, 5}}}},
        {"TOS 2.05-2.07", "two 128 KiB chips", {{"HI", {0, 2, 4}}, {"LO", {1, 3, 5}}}},
        {"EmuTOS 192 KiB", "six 32 KiB chips",
         {{"block0-HI", {0x00000, 0x00002, 0x00004}}, {"block0-LO", {0x00001, 0x00003, 0x00005}},
          {"block1-HI", {0x10000, 0x10002, 0x10004}}, {"block1-LO", {0x10001, 0x10003, 0x10005}},
          {"block2-HI", {0x20000, 0x20002, 0x20004}}, {"block2-LO", {0x20001, 0x20003, 0x20005}}}},
        {"EmuTOS 192 KiB", "two 96 KiB chips", {{"HI", {0, 2, 4}}, {"LO", {1, 3, 5}}}},
        {"EmuTOS 256 KiB", "two 128 KiB chips", {{"HI", {0, 2, 4}}, {"LO", {1, 3, 5}}}},
        {"TOS 2.08 (ST Book)", "one 16-bit chip", {{"16-bit", {0, 1, 2}}}},
        {"TOS 3.0x (TT)", "four 128 KiB chips",
         {{"lane0", {0, 4, 8}}, {"lane1", {1, 5, 9}}, {"lane2", {2, 6, 10}}, {"lane3", {3, 7, 11}}}},
        {"EmuTOS 512 KiB", "four 128 KiB chips",
         {{"lane0", {0, 4, 8}}, {"lane1", {1, 5, 9}}, {"lane2", {2, 6, 10}}, {"lane3", {3, 7, 11}}}},
        {"EmuTOS 512 KiB", "one 16-bit chip", {{"16-bit", {0, 1, 2}}}},
        {"TOS 4.0x (Falcon)", "one 16-bit chip", {{"16-bit", {0, 1, 2}}}},
    };
    std::size_t rows = 0;
    for (const ChipLayout& layout : kChipLayouts) {
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const auto& row) { return layout.images == row.images && layout.set == row.set; });
        ASSERT_NE(c, std::end(cases)) << "no case for " << layout.images << ", " << layout.set;
        ++rows;
        SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set));
        const Bytes image = LayoutImage(layout);
        const SplitResult split = SplitImages(BuiltInCatalogue(), {image}, {.chips = ChipCount(layout)});
        ASSERT_EQ(split.chips.size(), c->files.size());
        for (std::size_t i = 0; i < split.chips.size(); ++i) {
            EXPECT_EQ(split.chips[i].tag, c->files[i].first);
            for (std::size_t at = 0; at < 3; ++at)
                EXPECT_EQ(split.chips[i].bytes[at], image[c->files[i].second[at]]) << c->files[i].first << " byte " << at;
        }
    }
    EXPECT_EQ(rows, std::size(cases));
}

// The chips' first bytes as an EPROM programmer sees them, typed here.
TEST(Workbench, ChipFilesHoldTheirLanes) {
    Bytes image(256 * kKiB);
    for (std::size_t at = 0; at < image.size(); ++at) image[at] = static_cast<std::uint8_t>(at);
    image[0] = 0x60, image[1] = 0x2E, image[2] = 0x02, image[3] = 0x06;
    // Counting bytes are no good image: split as it is, on purpose.
    const SplitResult two = SplitImages(BuiltInCatalogue(), {image}, {.chips = 2, .asIs = true});
    ASSERT_EQ(two.chips.size(), 2u);
    EXPECT_EQ(two.chips[0].tag, "HI");
    EXPECT_EQ(two.chips[1].tag, "LO");
    EXPECT_EQ(Bytes(two.chips[0].bytes.begin(), two.chips[0].bytes.begin() + 4), (Bytes{0x60, 0x02, 0x04, 0x06}));
    EXPECT_EQ(Bytes(two.chips[1].bytes.begin(), two.chips[1].bytes.begin() + 4), (Bytes{0x2E, 0x06, 0x05, 0x07}));

    const SplitResult swapped = SplitImages(BuiltInCatalogue(), {image}, {.chips = 1, .swapWords = true, .asIs = true});
    EXPECT_EQ(Bytes(swapped.chips[0].bytes.begin(), swapped.chips[0].bytes.begin() + 4), (Bytes{0x2E, 0x60, 0x06, 0x02}));

    const SplitResult four =
        SplitImages(BuiltInCatalogue(), {image}, {.chips = 4, .eprom = EpromNamed("27C010"), .asIs = true});
    ASSERT_EQ(four.chips.size(), 4u);
    EXPECT_EQ(four.chips[2].tag, "lane2");
    EXPECT_EQ(Bytes(four.chips[2].bytes.begin(), four.chips[2].bytes.begin() + 3), (Bytes{0x02, 0x06, 0x0A}));
    EXPECT_EQ(four.chips[2].bytes[64 * kKiB], 0xFF) << "filled as an erased EPROM";
}

TEST(Workbench, SixChipsOfTos104AreThreeBlocksOfHiAndLo) {
    const Bytes image = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
    const SplitResult six = SplitImages(BuiltInCatalogue(), {image}, {.chips = 6});
    ASSERT_EQ(six.chips.size(), 6u);
    const char* const tags[] = {"block0-HI", "block0-LO", "block1-HI", "block1-LO", "block2-HI", "block2-LO"};
    for (std::size_t chip = 0; chip < 6; ++chip) {
        EXPECT_EQ(six.chips[chip].tag, tags[chip]);
        EXPECT_EQ(six.chips[chip].bytes[1], image[0x10000 * (chip / 2) + chip % 2 + 2]) << tags[chip];
    }
    EXPECT_EQ(SplitImages(BuiltInCatalogue(), {image}, {}).chips.size(), 2u) << "two chips, the fewest, unless asked";
}

TEST(Workbench, BanksStackImagesInEachChipFirstImageLowest) {
    const ChipLayout& tos206 = kTos206;
    const Bytes first = LayoutImage(tos206), second = LayoutImage(tos206, 1);
    const SplitResult banks = SplitImages(BuiltInCatalogue(), {first, second}, {.eprom = EpromNamed("27C040")});
    ASSERT_EQ(banks.chips.size(), 2u);
    for (std::size_t bank = 0; bank < 2; ++bank) {
        ChipSpans chips;
        for (const auto& chip : banks.chips)
            chips.push_back(std::span(chip.bytes).subspan(bank * 128 * kKiB, 128 * kKiB));
        EXPECT_EQ(JoinChips(chips), bank == 0 ? first : second) << "bank " << bank;
    }
    EXPECT_EQ(banks.chips[0].bytes[256 * kKiB], 0xFF);
}

// The bank files split writes for a switch board are chips' files to the
// report, a chip of each image in its bank, and join again image by image;
// for every layout whose chips hold header bytes, as the files are and
// padded to an EPROM.
TEST(Workbench, BankFilesAreTheChipsOfEachImageInTurn) {
    for (const ChipLayout& layout : kChipLayouts) {
        if (ChipCount(layout) < 2 || layout.blocks > 1) continue;
        for (const std::size_t count : {2, 3})
            for (const bool padded : {false, true}) {
                SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set) + ", " + std::to_string(count) +
                             " banks" + (padded ? ", padded" : ""));
                std::vector<Bytes> images{LayoutImage(layout)};
                while (images.size() < count) images.push_back(UnlikeInEveryChip(images.back(), layout));
                const SplitResult split = SplitImages(BuiltInCatalogue(), {images.begin(), images.end()},
                                                      {.chips = ChipCount(layout), .eprom = padded ? EpromNamed(std::to_string(std::bit_ceil(count * ChipSize(layout) + 1))) : std::nullopt});
                for (const ChipFile& file : split.chips) {
                    const auto problem = DiagnoseChipFile(file.bytes, {});
                    ASSERT_TRUE(problem);
                    EXPECT_EQ(problem->splitChip.code, Problem::SplitChip);
                    const std::string& text = problem->splitChip.text;
                    EXPECT_NE(text.find("chip " + ChipName(layout, file.chip) + " of "), std::string::npos) << text;
                    EXPECT_NE(text.find("in a bank file of " + std::to_string(count) + " images' chips"), std::string::npos) << text;
                    EXPECT_NE(text.find(BankText(count - 1, count, ChipSize(layout)) + " holds image " + std::to_string(count) + "'s"),
                              std::string::npos)
                        << text;
                }
                const auto banked = BankedImages(Spans(split.chips));
                ASSERT_EQ(banked.size(), count);
                for (std::size_t bank = 0; bank < count; ++bank) EXPECT_EQ(JoinChips(banked[bank]), images[bank]) << bank;
            }
    }
}

// Six chips' bank files of TOS 1.04: the later blocks' chips hold nothing
// that tells them, and join as their set's first block says.
TEST(Workbench, SixChipsBankFilesJoinImageByImage) {
    const ChipLayout& six = LayoutNamed("TOS 1.00-1.04", "six 32 KiB chips");
    const Bytes first = LayoutImage(six);
    Bytes second = UnlikeInEveryChip(first, six);
    second[BlockSize(six) + 0x100] ^= 1;  // another HI of block 1; both images' other later chips alike
    const SplitResult split = SplitImages(BuiltInCatalogue(), {first, second}, {.chips = 6});
    const auto banked = BankedImages(Spans(split.chips));
    ASSERT_EQ(banked.size(), 2u);
    EXPECT_EQ(JoinChips(banked[0]), first);
    EXPECT_EQ(JoinChips(banked[1]), second);
    ChipSpans plain;
    for (std::size_t chip = 0; chip < 6; ++chip) plain.push_back(std::span(split.chips[chip].bytes).first(32 * kKiB));
    EXPECT_TRUE(BankedImages(plain).empty()) << "one image's chips";
}

// A file that holds one chip and other bytes after it is no bank file.
TEST(Workbench, AChipFollowedByOtherBytesIsNoBankFile) {
    const Bytes image = LayoutImage(kTos206);
    const Bytes hi = ChipBytes(kTos206, image, 0), lo = ChipBytes(kTos206, image, 1);
    Bytes noisy = hi, other = lo;
    const Bytes noise = Noise(hi.size());
    noisy.insert(noisy.end(), noise.begin(), noise.end());
    EXPECT_TRUE(ChipFileOf(noisy, kTos206).empty());
    EXPECT_NE(ReportDump(BuiltInCatalogue(), noisy, true).problems[0].code, Problem::SplitChip);
    // Two banks of one file and one of the other are not one set of bank files.
    other.insert(other.end(), hi.begin(), hi.end());
    Bytes twice = hi;
    twice.insert(twice.end(), lo.begin(), lo.end());
    ASSERT_EQ(ChipFileOf(twice, kTos206).size(), 2u);
    EXPECT_TRUE(BankedImages({twice, lo}).empty());
}

TEST(Workbench, SplitRefusals) {
    const Bytes tos206 = LayoutImage(kTos206);
    const struct {
        const char* name;
        std::function<void()> job;
        const char* says;
    } cases[] = {
        {"too small an EPROM", [&] { SplitImages(BuiltInCatalogue(), {tos206}, {.eprom = EpromNamed("64K")}); },
         "more than the EPROM's 64 KiB"},
        // The other commands read no chip file larger than the largest EPROM,
        // which no name gives: a caller's own size.
        {"an EPROM larger than any",
         [&] { SplitImages(BuiltInCatalogue(), {tos206}, {.eprom = Eprom{4 * 1024 * 1024, kEightBit | kSixteenBit}}); },
         "Each chip's file would be 4 MiB, more than the 2 MiB of the largest EPROM (27C160)"},
        {"banks larger than any EPROM",
         [&] { SplitImages(BuiltInCatalogue(), std::vector<std::span<const std::uint8_t>>(17, tos206), {}); },
         "Each chip's file would be 2176 KiB, more than the 2 MiB"},
        {"six chips of a 256 KiB image", [&] { SplitImages(BuiltInCatalogue(), {tos206}, {.chips = 6}); },
         "A set of 6 chips does not fit this 256 KiB image: 6 chips hold only a 192 KiB TOS 1.00-1.04 or an "
         "EmuTOS 192 KiB; 1, 2 or 4 chips"},
        {"three chips", [&] { SplitImages(BuiltInCatalogue(), {tos206}, {.chips = 3}); },
         "A set of 3 chips does not fit"},
        {"banks of two sizes",
         [&] { SplitImages(BuiltInCatalogue(), {tos206, Bytes(tos206.begin(), tos206.end() - 2)}, {}); },
         "The images differ in size"},
        {"no kind the table knows, as it is",
         [] { SplitImages(BuiltInCatalogue(), {Noise(300 * kKiB)}, {.asIs = true}); },
         "no kind whose chips the program knows: choose a set of 1, 2 or 4 chips."},
        // What the report finds wrong, the chips would carry.
        {"no TOS header", [] { SplitImages(BuiltInCatalogue(), {Noise(256 * kKiB)}, {.chips = 2}); }, "not-tos: "},
        {"a bad checksum", [&] { Bytes bad = tos206; bad[0x3000] ^= 4; SplitImages(BuiltInCatalogue(), {bad}, {}); },
         "bad-rom-crc: "},
        {"byte-swapped, as two chips", [&] { SplitImages(BuiltInCatalogue(), {ByteSwapped(tos206)}, {.chips = 2}); },
         "byte-swapped: "},
        {"an over-dump", [&] { SplitImages(BuiltInCatalogue(), {Repeated(tos206, 512 * kKiB)}, {}); }, "over-dump: "},
        {"one chip", [&] { SplitImages(BuiltInCatalogue(), {Lane(tos206, 2, 0)}, {.chips = 2}); }, "split-chip: "},
        {"the second bank",
         [&] { Bytes bad = tos206; bad[5] ^= 1; SplitImages(BuiltInCatalogue(), {tos206, bad}, {}); },
         "image 2: bad-rom-crc: "},
        // Only 16-bit chips have words to swap; an EPROM has a width.
        {"--swap for 8-bit chips", [&] { SplitImages(BuiltInCatalogue(), {tos206}, {.swapWords = true}); },
         "the chips here (two 128 KiB chips) are 8 bits wide"},
        {"a 16-bit EPROM for 8-bit chips",
         [&] { SplitImages(BuiltInCatalogue(), {tos206}, {.eprom = EpromNamed("27C1024")}); },
         "That EPROM is made 16 bits wide, and the chips here (two 128 KiB chips) are 8 bits wide: choose 27C010 or 27C1001."},
        {"an 8-bit EPROM for the Falcon's 16-bit chip",
         [] { SplitImages(BuiltInCatalogue(), {LayoutImage(LayoutNamed("TOS 4.0x (Falcon)", "one 16-bit chip"))},
                          {.eprom = EpromNamed("27C040")}); },
         "That EPROM is made 8 bits wide, and the chips here (one 16-bit chip) are 16 bits wide: choose 27C4096, 27C4002 or "
         "27C400."},
    };
    for (const auto& c : cases) {
        const std::string refusal = RefusalOf(c.job);
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.name << ": " << refusal;
        if (std::string_view(c.says).ends_with(": ")) {
            EXPECT_NE(refusal.find("\nRepair it first, or split exactly these bytes as they are."), std::string::npos)
                << c.name;
        }
    }
}

TEST(Workbench, SplitAsItIsSaysWhatIsWrong) {
    Bytes bad = LayoutImage(kTos206);
    bad[0x3000] ^= 4;
    const SplitResult split = SplitImages(BuiltInCatalogue(), {bad}, {.asIs = true});
    ASSERT_EQ(split.chips.size(), 2u);
    ASSERT_EQ(split.problems.size(), 1u);
    EXPECT_EQ(split.problems[0].rfind("bad-rom-crc: The ROM checksum of chip 0, HI", 0), 0u) << split.problems[0];
    EXPECT_EQ(split.chips[0].bytes, Lane(bad, 2, 0)) << "exactly these bytes";
    EXPECT_TRUE(SplitImages(BuiltInCatalogue(), {LayoutImage(kTos206)}, {}).problems.empty());
}

TEST(Workbench, EmuTosSplitsForTheBoardsItIsBuiltFor) {
    const struct {
        const char* set;
        std::size_t chips;
        std::size_t expected;
    } cases[] = {
        {"two 96 KiB chips", 0, 2}, {"six 32 KiB chips", 6, 6}, {"two 96 KiB chips", 2, 2},
    };
    const Bytes emuTos192 = LayoutImage(LayoutNamed("EmuTOS 192 KiB", "two 96 KiB chips"));
    for (const auto& c : cases) {
        const SplitResult split = SplitImages(BuiltInCatalogue(), {emuTos192}, {.chips = c.chips});
        EXPECT_EQ(split.set.set, c.set);
        EXPECT_EQ(split.set.images, "EmuTOS 192 KiB");
        EXPECT_EQ(split.chips.size(), c.expected);
    }
    const Bytes emuTos512 = LayoutImage(LayoutNamed("EmuTOS 512 KiB", "four 128 KiB chips"));
    EXPECT_EQ(SplitImages(BuiltInCatalogue(), {emuTos512}, {}).set.set,
              "one 16-bit chip") << "the fewest chips: the Falcon's";
    EXPECT_EQ(SplitImages(BuiltInCatalogue(), {emuTos512}, {.chips = 4}).set.images,
              "EmuTOS 512 KiB") << "the TT's lanes";
}

enum class Outcome { RefusedNamingTheOrder, RefusedAsAmbiguous, WrittenUnconfirmed };

// Chips given in a wrong order, for every set of two or more chips, of an
// image the catalogue knows and of one it does not (joined as they are): the
// order the catalogue or the checksums confirm wins; where nothing but the
// header can tell, only an order that gives no image at all is refused. The
// refusal says whether the order given gives an image at all.
TEST(Workbench, EveryOrderOfTheChipsIsJudged) {
    const auto& six = LayoutNamed("TOS 1.00-1.04", "six 32 KiB chips");
    const auto& emuSix = LayoutNamed("EmuTOS 192 KiB", "six 32 KiB chips");
    const auto& emuTt = LayoutNamed("EmuTOS 512 KiB", "four 128 KiB chips");
    const std::vector<std::size_t> blocksExchanged{0, 1, 4, 5, 2, 3}, block1HiLo{0, 1, 3, 2, 4, 5},
        block0HiLo{1, 0, 2, 3, 4, 5}, inOrder{0, 1, 2, 3, 4, 5};
    const struct {
        const ChipLayout* layout;
        bool known;
        std::vector<std::size_t> order;
        Outcome outcome;
        JoinOrder withAnyOrder;  // how sure a join with --any-order is
        const char* says;
    } cases[] = {
        {&kTos206, true, {1, 0}, Outcome::RefusedNamingTheOrder, JoinOrder::Confirmed,
         "The chips give no TOS image in the order given; they do in the order HI = file 2, LO = file 1."},
        {&kTos206, false, {1, 0}, Outcome::RefusedNamingTheOrder, JoinOrder::Checksums, "HI = file 2, LO = file 1"},
        {&kTwoTos104, true, {1, 0}, Outcome::RefusedNamingTheOrder, JoinOrder::Confirmed, "HI = file 2, LO = file 1"},
        {&kTwoTos104, false, {1, 0}, Outcome::RefusedNamingTheOrder, JoinOrder::HeaderOnly, "HI = file 2, LO = file 1"},
        {&LayoutNamed("TOS 1.06 or 1.62", "two 128 KiB chips"), false, {1, 0}, Outcome::RefusedNamingTheOrder,
         JoinOrder::HeaderOnly, "HI = file 2, LO = file 1"},
        {&LayoutNamed("EmuTOS 192 KiB", "two 96 KiB chips"), true, {1, 0}, Outcome::RefusedNamingTheOrder,
         JoinOrder::Confirmed, "HI = file 2, LO = file 1"},
        {&LayoutNamed("EmuTOS 256 KiB", "two 128 KiB chips"), false, {1, 0}, Outcome::RefusedNamingTheOrder,
         JoinOrder::HeaderOnly, "HI = file 2, LO = file 1"},
        {&kTt, false, {0, 1, 3, 2}, Outcome::RefusedNamingTheOrder, JoinOrder::Checksums,
         "lane 0 = file 1, lane 1 = file 2, lane 2 = file 4, lane 3 = file 3"},
        {&kTt, true, {3, 2, 1, 0}, Outcome::RefusedNamingTheOrder, JoinOrder::Confirmed,
         "lane 0 = file 4, lane 1 = file 3, lane 2 = file 2, lane 3 = file 1"},
        {&emuTt, false, {1, 0, 2, 3}, Outcome::RefusedNamingTheOrder, JoinOrder::HeaderOnly,
         "lane 0 = file 2, lane 1 = file 1, lane 2 = file 3, lane 3 = file 4"},
        {&emuTt, true, {2, 3, 0, 1}, Outcome::RefusedNamingTheOrder, JoinOrder::Confirmed,
         "lane 0 = file 3, lane 1 = file 4, lane 2 = file 1, lane 3 = file 2"},
        // Six chips: the header lies in block 0 alone.
        {&six, true, blocksExchanged, Outcome::RefusedNamingTheOrder, JoinOrder::Confirmed,
         "The chips give an image in the order given, but only the order HI of block 0 = file 1, LO of block 0 = file 2, "
         "HI of block 1 = file 5, LO of block 1 = file 6, HI of block 2 = file 3, LO of block 2 = file 4 gives one that the catalogue "
         "or Atari's checksums confirm."},
        {&six, true, block1HiLo, Outcome::RefusedNamingTheOrder, JoinOrder::Confirmed,
         "The chips give an image in the order given, but only the order HI of block 0 = file 1, LO of block 0 = file 2, "
         "HI of block 1 = file 4, LO of block 1 = file 3"},
        {&six, false, blocksExchanged, Outcome::WrittenUnconfirmed, JoinOrder::Unconfirmed, ""},
        {&six, false, block1HiLo, Outcome::WrittenUnconfirmed, JoinOrder::Unconfirmed, ""},
        {&six, false, inOrder, Outcome::WrittenUnconfirmed, JoinOrder::Unconfirmed, ""},
        {&six, false, block0HiLo, Outcome::RefusedAsAmbiguous, JoinOrder::Unconfirmed, "24 other orders could be right"},
        {&emuSix, true, blocksExchanged, Outcome::RefusedNamingTheOrder, JoinOrder::Confirmed,
         "The chips give an image in the order given, but only the order HI of block 0 = file 1, LO of block 0 = file 2, "
         "HI of block 1 = file 5, LO of block 1 = file 6, HI of block 2 = file 3, LO of block 2 = file 4"},
        {&emuSix, false, blocksExchanged, Outcome::WrittenUnconfirmed, JoinOrder::Unconfirmed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout->images) + ", " + std::string(c.layout->set) + (c.known ? ", known" : ", unknown") +
                     ", " + c.says);
        const Bytes image = LayoutImage(*c.layout);
        const Catalogue catalogue = c.known ? CatalogueWith(image) : BuiltInCatalogue();
        const SplitResult split = SplitImages(catalogue, {image}, {.chips = ChipCount(*c.layout)});
        ChipSpans chips;
        for (const std::size_t place : c.order) chips.push_back(split.chips[place].bytes);
        // What the catalogue does not know is joined only as it is.
        const JoinOptions given{.asIs = !c.known}, anyOrder{.anyOrder = true, .asIs = !c.known};
        if (c.outcome == Outcome::WrittenUnconfirmed) {
            const JoinResult joined = JoinChecked(catalogue, chips, given);
            EXPECT_EQ(joined.sureness, JoinOrder::Unconfirmed);
            EXPECT_EQ(joined.otherOrders, 23u);
            EXPECT_EQ(joined.order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << "in the order given";
            EXPECT_EQ(joined.image == image, c.order == inOrder);
            continue;
        }
        const std::string refusal = RefusalOf([&] { JoinChecked(catalogue, chips, given); });
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
        if (c.outcome == Outcome::RefusedAsAmbiguous) {
            EXPECT_NE(RefusalOf([&] { JoinChecked(catalogue, chips, anyOrder); }).find(c.says), std::string::npos);
            continue;
        }
        const JoinResult joined = JoinChecked(catalogue, chips, anyOrder);
        EXPECT_EQ(joined.image, image);
        EXPECT_EQ(joined.sureness, c.withAnyOrder);
        EXPECT_EQ(joined.doubt.has_value(), !c.known);
    }
}

TEST(Workbench, AJoinInTheRightOrderSaysHowSureItIs) {
    const auto& six = LayoutNamed("TOS 1.00-1.04", "six 32 KiB chips");
    const struct {
        const ChipLayout* layout;
        bool known;
        JoinOrder sureness;
    } cases[] = {
        {&kTos206, true, JoinOrder::Confirmed},       // the catalogue
        {&kTos206, false, JoinOrder::Checksums},      // its checksums, joined as it is
        {&kTwoTos104, true, JoinOrder::Confirmed},    // the catalogue
        {&kTwoTos104, false, JoinOrder::HeaderOnly},  // the other order gives no image, joined as it is
        {&six, true, JoinOrder::Confirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout->images) + ", " + std::string(c.layout->set) + (c.known ? ", known" : ""));
        const Bytes image = LayoutImage(*c.layout);
        const Catalogue catalogue = c.known ? CatalogueWith(image) : BuiltInCatalogue();
        const SplitResult split = SplitImages(catalogue, {image}, {.chips = ChipCount(*c.layout)});
        const JoinResult joined = JoinChecked(catalogue, Spans(split.chips), {.asIs = !c.known});
        EXPECT_EQ(joined.image, image);
        EXPECT_EQ(joined.sureness, c.sureness);
        EXPECT_EQ(joined.doubt, c.known ? std::nullopt : std::optional(JoinDoubt::UnknownImage));
    }
}

// Each chip's checksum is its own: the first half of the chips of one image
// and the rest of another's check out together, their header as sound as
// either's. Only the catalogue tells them apart, and where it does not know
// the image they make, nothing confirms the join.
TEST(Workbench, AMixtureOfTwoImagesChipsIsNeverConfirmed) {
    const auto& tos162 = LayoutNamed("TOS 1.06 or 1.62", "two 128 KiB chips");
    enum class Listed { Images, ImagesAndOneChip, EveryChip, FirstImagesChips };
    const struct {
        const ChipLayout* layout;
        Listed listed;
        std::optional<JoinDoubt> doubt;
        JoinOrder sureness;  // joined as they are
        std::vector<const char*> says;
    } cases[] = {
        {&kTt, Listed::Images, JoinDoubt::UnknownImage, JoinOrder::Checksums,
         {"The chips make an image the catalogue does not know, though each chip's checksum holds.",
          "Per-chip checksums cannot tell one image's chip from another's"}},
        {&kTos206, Listed::Images, JoinDoubt::UnknownImage, JoinOrder::Checksums,
         {"though each chip's checksum holds", "Per-chip checksums cannot tell"}},
        {&tos162, Listed::Images, JoinDoubt::UnknownImage, JoinOrder::HeaderOnly,
         {"does not know, and they store no checksums.", "Per-chip checksums cannot tell"}},
        {&kTos206, Listed::ImagesAndOneChip, JoinDoubt::UnknownImage, JoinOrder::Checksums,
         {"Of its chips, the catalogue knows file 1 (HI) is first UK ST HI (a test)."}},
        {&kTt, Listed::EveryChip, JoinDoubt::MixedImages, JoinOrder::Checksums,
         {"The chips are chips of different images the catalogue knows (file 1 (lane 0) is first UK ST lane0 (a test); "
          "file 2 (lane 1) is first UK ST lane1 (a test); file 3 (lane 2) is second UK ST lane2 (a test); file 4 (lane 3) "
          "is second UK ST lane3 (a test))",
          "Per-chip checksums cannot tell"}},
        {&tos162, Listed::EveryChip, JoinDoubt::MixedImages, JoinOrder::HeaderOnly,
         {"file 1 (HI) is first UK ST HI (a test); file 2 (LO) is second UK ST LO (a test)"}},
        // The catalogue's chips of one image confirm it, though it lists no whole image.
        {&kTt, Listed::FirstImagesChips, std::nullopt, JoinOrder::Checksums, {}},
        {&tos162, Listed::FirstImagesChips, std::nullopt, JoinOrder::HeaderOnly, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout->images) + ", listed " + std::to_string(static_cast<int>(c.listed)));
        const Bytes first = LayoutImage(*c.layout), second = UnlikeInEveryChip(first, *c.layout);
        const std::size_t lanes = c.layout->lanes;
        std::vector<Bytes> chips;
        std::vector<Listing> listings;
        if (c.listed == Listed::Images || c.listed == Listed::ImagesAndOneChip)
            listings = {{first, "first"}, {second, "second"}};
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const bool firsts = c.listed == Listed::FirstImagesChips || lane < lanes / 2;
            chips.push_back(Lane(firsts ? first : second, lanes, lane));
            const std::string tag = ChipTag(*c.layout, lane);
            if (c.listed == Listed::EveryChip || c.listed == Listed::FirstImagesChips)
                listings.push_back({chips.back(), firsts ? "first" : "second", "UK", tag});
        }
        if (c.listed == Listed::ImagesAndOneChip) listings.push_back({chips[0], "first", "UK", "HI"});
        const Catalogue catalogue = CatalogueWith(listings);
        const ChipSpans spans(chips.begin(), chips.end());

        const JoinResult asIs = JoinChecked(catalogue, spans, {.asIs = true});
        EXPECT_EQ(asIs.doubt, c.doubt);
        EXPECT_EQ(asIs.sureness, c.sureness);
        EXPECT_EQ(asIs.image, JoinChips(spans));
        if (!c.doubt) {
            EXPECT_EQ(JoinChecked(catalogue, spans).image, first);
            continue;
        }
        try {
            JoinChecked(catalogue, spans, {.anyOrder = true});
            ADD_FAILURE() << "a mixture joined";
        } catch (const UnconfirmedJoin& refusal) {
            for (const char* text : c.says) EXPECT_NE(std::string(refusal.what()).find(text), std::string::npos) << refusal.what();
            EXPECT_EQ(refusal.Joined().image, asIs.image);
            EXPECT_EQ(std::string(refusal.what()).find("--"), std::string::npos) << "no console option: " << refusal.what();
        }
    }
}

TEST(Workbench, JoinRefusals) {
    const Bytes tos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
    const SplitResult six = SplitImages(BuiltInCatalogue(), {tos104}, {.chips = 6});
    // Block 0's HI and LO exchanged: no image, and nothing stored tells
    // which of the orders that give one is right.
    ChipSpans blocksExchanged{six.chips[1].bytes, six.chips[0].bytes, six.chips[4].bytes,
                              six.chips[5].bytes, six.chips[2].bytes, six.chips[3].bytes};
    const Bytes a = Noise(64 * kKiB, 1), b = Noise(64 * kKiB, 2), c = Noise(32 * kKiB, 3);
    const Bytes tos206 = LayoutImage(kTos206), tt = LayoutImage(kTt);
    const Bytes hi = Lane(tos206, 2, 0), lo = Lane(tos206, 2, 1);
    const Bytes lane0 = Lane(tt, 4, 0), lane1 = Lane(tt, 4, 1), lane2 = Lane(tt, 4, 2);
    Bytes badHi = hi, badLo = lo, badLane3 = Lane(tt, 4, 3);
    for (Bytes* chip : {&badHi, &badLo, &badLane3}) (*chip)[5000] ^= 4;
    const struct {
        const char* name;
        ChipSpans chips;
        const char* says;
    } cases[] = {
        {"several orders could be right", blocksExchanged, "other orders could be right"},
        {"no order gives an image", {a, b}, "nor in any other"},
        {"chips of two sizes", {a, c}, "differ in size"},
        // A chip whose stored checksum fails was read badly, told of it alone
        // or of the image it makes with the others.
        {"TOS 2.06, HI read badly", {badHi, lo},
         "File 1 holds chip HI (even bytes, D15-D8) of a TOS 2.05-2.07 image, and the checksum that chip stores does "
         "not match its bytes: it was read badly. Read that chip again."},
        {"TOS 2.06, LO read badly, given first", {badLo, hi},
         "the chips make a TOS 2.05-2.07 image, and the checksum that file 1 (LO) stores does not match its bytes"},
        {"TT, lane 3 read badly", {lane0, lane1, lane2, badLane3},
         "File 4 holds chip lane 3"},
        // Too few chips, whatever the catalogue knows.
        {"two of six chips", {six.chips[0].bytes, six.chips[1].bytes},
         "The chips make 64 KiB of the 192 KiB TOS 1.00-1.04 image their header names, which is held by six 32 KiB chips "
         "or two 96 KiB chips: chips are missing."},
        {"two of six chips, LO first", {six.chips[1].bytes, six.chips[0].bytes},
         "The chips make 64 KiB of the 192 KiB TOS 1.00-1.04 image their header names, which is held by six 32 KiB chips "
         "or two 96 KiB chips: chips are missing."},
        {"three chips", {a, b, a}, "not 3"},
    };
    for (const auto& c : cases)
        for (const bool asIs : {false, true}) {
            const std::string refusal =
                RefusalOf([&] { JoinChecked(BuiltInCatalogue(), c.chips, {.anyOrder = true, .asIs = asIs}); });
            EXPECT_NE(refusal.find(c.says), std::string::npos) << c.name << (asIs ? ", as it is: " : ": ") << refusal;
        }
}

Bytes Twice(const Bytes& chip) { return Repeated(chip, 2 * chip.size()); }

// A chip read as an EPROM twice its size gives its bytes twice, or its
// bytes and blank: the header says which part is the chip.
TEST(Workbench, ChipsReadFromLargerEpromsJoinIntoTheImageTheHeaderNames) {
    const Bytes tos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
    SplitResult two = SplitImages(BuiltInCatalogue(), {tos104}, {.chips = 2, .eprom = EpromNamed("27C010")});
    EXPECT_EQ(JoinChecked(BuiltInCatalogue(), Spans(two.chips), {.asIs = true}).image, tos104);
    SplitResult six = SplitImages(BuiltInCatalogue(), {tos104}, {.chips = 6, .eprom = EpromNamed("27C512")});
    EXPECT_EQ(JoinChecked(BuiltInCatalogue(), Spans(six.chips), {.asIs = true}).image, tos104);

    const Bytes tos206 = LayoutImage(kTos206), tt = LayoutImage(kTt);
    const Bytes emuTos192 = LayoutImage(LayoutNamed("EmuTOS 192 KiB", "two 96 KiB chips"));
    // An EmuTOS 256 KiB image that ends in blank fill of its own.
    Bytes emuTos256 = LayoutImage(LayoutNamed("EmuTOS 256 KiB", "two 128 KiB chips"));
    std::fill(emuTos256.begin() + 192 * kKiB, emuTos256.end(), 0xFF);
    const struct {
        const char* name;
        std::vector<Bytes> reads;
        const Bytes& image;
    } cases[] = {
        {"TOS 2.06 from two 27C020", {Twice(Lane(tos206, 2, 0)), Twice(Lane(tos206, 2, 1))}, tos206},
        {"TOS 1.04 from six 27C512",
         [&] {
             std::vector<Bytes> reads;
             for (const auto& chip : SplitImages(BuiltInCatalogue(), {tos104},
                                                 {.chips = 6}).chips) reads.push_back(Twice(chip.bytes));
             return reads;
         }(),
         tos104},
        {"TT from four 27C020",
         {Twice(Lane(tt, 4, 0)), Twice(Lane(tt, 4, 1)), Twice(Lane(tt, 4, 2)), Twice(Lane(tt, 4, 3))}, tt},
        {"EmuTOS 192 KiB from two 27C010 left blank", {Followed(Lane(emuTos192, 2, 0), 128 * kKiB, 0xFF),
                                                       Followed(Lane(emuTos192, 2, 1), 128 * kKiB, 0xFF)}, emuTos192},
        {"EmuTOS 256 KiB ending blank, from two 27C010", {Lane(emuTos256, 2, 0), Lane(emuTos256, 2, 1)}, emuTos256},
        // One chip read from a larger EPROM than its partner: each cut to the chip.
        {"TOS 2.06, HI from a 27C020 left blank, LO from a 27C010",
         {Followed(Lane(tos206, 2, 0), 256 * kKiB, 0xFF), Lane(tos206, 2, 1)}, tos206},
        {"TOS 2.06, LO from a 27C020 twice", {Lane(tos206, 2, 0), Twice(Lane(tos206, 2, 1))}, tos206},
        {"TOS 1.04, HI from a 27C010 left blank, LO of its size",
         {Followed(Lane(tos104, 2, 0), 128 * kKiB, 0xFF), Lane(tos104, 2, 1)}, tos104},
        {"TT, lane 2 from a 27C040 left blank",
         {Lane(tt, 4, 0), Lane(tt, 4, 1), Followed(Lane(tt, 4, 2), 512 * kKiB, 0xFF), Lane(tt, 4, 3)}, tt},
    };
    for (const auto& c : cases) {
        ChipSpans chips(c.reads.begin(), c.reads.end());
        EXPECT_EQ(JoinChecked(BuiltInCatalogue(), chips, {.asIs = true}).image, c.image) << c.name;
    }
}

TEST(Workbench, RepairUndoesEachFaultThatCanBeUndone) {
    const Bytes tos206 = LayoutImage(kTos206);
    // EmuTOS pads its own image with 00, which stays: its header names 192 KiB.
    Bytes emuTos192 = LayoutImage(LayoutNamed("EmuTOS 192 KiB", "two 96 KiB chips"));
    std::fill(emuTos192.end() - 4096, emuTos192.end(), 0x00);
    const struct {
        const char* name;
        Bytes dump;
        std::vector<std::string_view> faults;
        const Bytes& image;
    } cases[] = {
        {"byte-swapped", ByteSwapped(tos206), {"byte-swapped"}, tos206},
        {"over-dump", Repeated(tos206, 1024 * kKiB), {"over-dump"}, tos206},
        {"blank fill", Followed(tos206, 512 * kKiB, 0xFF), {"blank-fill"}, tos206},
        {"byte-swapped and over-dumped", ByteSwapped(Repeated(tos206, 512 * kKiB)), {"byte-swapped", "over-dump"}, tos206},
        {"byte-swapped and blank-filled", ByteSwapped(Followed(tos206, 512 * kKiB, 0xFF)), {"byte-swapped", "blank-fill"},
         tos206},
        {"EmuTOS 192 KiB followed by FF", Followed(emuTos192, 256 * kKiB, 0xFF), {"blank-fill"}, emuTos192},
        {"EmuTOS 192 KiB followed by 00", Followed(emuTos192, 512 * kKiB, 0x00), {"blank-fill"}, emuTos192},
        {"EmuTOS 192 KiB byte-swapped and followed by FF", ByteSwapped(Followed(emuTos192, 256 * kKiB, 0xFF)),
         {"byte-swapped", "blank-fill"}, emuTos192},
    };
    // The codes as scripts read them, typed here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RepairResult repaired = RepairDump(BuiltInCatalogue(), c.dump);
        std::vector<std::string_view> faults;
        for (const auto& step : repaired.steps) faults.push_back(NameOf(step.fault));
        EXPECT_EQ(faults, c.faults);
        EXPECT_EQ(repaired.image, c.image);
    }
}

TEST(Workbench, RepairRefusals) {
    const Bytes tos206 = LayoutImage(kTos206);
    Bytes badRead = tos206;
    badRead[0x1000] ^= 1;
    Bytes differingCopies = tos206;
    const Bytes other = LayoutImage(kTos206, 1);
    differingCopies.insert(differingCopies.end(), other.begin(), other.end());
    const struct {
        const char* name;
        Bytes dump;
        const char* says;
    } cases[] = {
        {"a good image", tos206, "no fault to repair"},
        {"an under-dump", Bytes(tos206.begin(), tos206.end() - 100), "bytes at its end are missing"},
        {"one chip", Lane(tos206, 2, 0), "join it with the other chips' files"},
        {"one chip read badly", [&] { Bytes chip = Lane(tos206, 2, 0); chip[5000] ^= 4; return chip; }(),
         "a bad read cannot be repaired. Read the chips again"},
        {"a bad checksum", badRead, "a bad read cannot be repaired"},
        {"copies that differ", differingCopies, "2 images of 256 KiB that are not copies"},
        // Copies that differ in their very last byte are no over-dump.
        {"copies that differ at the end", [&] { Bytes b = Repeated(tos206, 512 * kKiB); b.back() ^= 1; return b; }(),
         "2 images of 256 KiB that are not copies"},
        {"other data after the image", [&] { Bytes b = tos206; const Bytes n = Noise(64 * kKiB); b.insert(b.end(), n.begin(), n.end()); return b; }(),
         "its last 64 KiB are neither a copy of the image nor blank fill"},
        // The fault undone, the checksums still fail: nothing to write.
        {"byte-swapped with a bad checksum", ByteSwapped(badRead), "Once repaired (swapped every pair of bytes back), the "
                                                                   "image still has a problem: bad-rom-crc"},
        {"an over-dump with a bad checksum", Repeated(badRead, 512 * kKiB),
         "Once repaired (kept the first 262144 bytes, the first of the copies), the image still has a problem: bad-rom-crc"},
        {"noise", Noise(100 * kKiB), "Nothing here can be undone: The file has no TOS header"},
    };
    for (const auto& c : cases) {
        const std::string refusal = RefusalOf([&] { RepairDump(BuiltInCatalogue(), c.dump); });
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.name << ": " << refusal;
    }
}

TEST(Workbench, FixChecksumsAfterAPatchTouchesOnlyTheChecksums) {
    for (const ChipLayout& layout : kChipLayouts) {
        if (!layout.checksummed) continue;
        SCOPED_TRACE(layout.images);
        const Bytes good = LayoutImage(layout);
        EXPECT_EQ(FixChecksums(good), good) << "a good image comes back byte for byte";
        Bytes patched = good;
        patched[0x2000] ^= 0x5A;
        const Bytes fixed = FixChecksums(patched);
        EXPECT_EQ(NameOf(ReportDump(BuiltInCatalogue(), fixed, true).romCrc), "good");
        std::size_t changed = 0;
        for (std::size_t at = 0; at < fixed.size(); ++at)
            if (fixed[at] != patched[at]) {
                ++changed;
                EXPECT_GE(at, fixed.size() - 2 * ChipCount(layout)) << "only the chips' last two bytes";
            }
        EXPECT_GT(changed, 0u);
    }
}

TEST(Workbench, FixChecksumsRefusals) {
    const struct {
        const char* name;
        Bytes image;
        const char* says;
    } cases[] = {
        {"TOS 1.04", TosImage(192 * kKiB, {.version = 0x0104}), "stores no ROM checksums"},
        {"EmuTOS", EmuTosImage(256 * kKiB, 2, "1.3"), "stores no ROM checksums"},
        {"a short TOS 2.06", TosImage(200 * kKiB), "not the 256 KiB of a TOS 2.05-2.07 image"},
        {"no header", Noise(256 * kKiB), "no TOS header"},
    };
    for (const auto& c : cases) {
        const std::string refusal = RefusalOf([&] { FixChecksums(c.image); });
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.name << ": " << refusal;
    }
}

TEST(Workbench, EpromSizes) {
    const struct {
        const char* name;
        std::optional<std::size_t> size;
    } cases[] = {
        {"27C010", 131072}, {"27c020", 262144}, {"27C4096", 524288}, {"27C256", 32768}, {"128K", 131072},
        {"1M", 1048576},    {"256KiB", 262144}, {"2mb", 2097152}, {"32K", 32768},
        {"0", std::nullopt}, {"012K", std::nullopt}, {"27C999", std::nullopt},
        {"12Q", std::nullopt}, {"", std::nullopt}, {"65M", std::nullopt},
        // Sizes no EPROM of the table has, and numbers without a unit.
        {"300K", std::nullopt}, {"3M", std::nullopt}, {"64M", std::nullopt}, {"16K", std::nullopt},
        {"128", std::nullopt}, {"65536", std::nullopt}, {"131072", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"4194304K", std::nullopt},
        // Every other type of the table, typed here.
        {"27C512", 65536},    {"27C1001", 131072}, {"27C1024", 131072}, {"27C2001", 262144}, {"27C2048", 262144},
        {"27C040", 524288},   {"27C4001", 524288}, {"27C4002", 524288}, {"27C400", 524288},  {"27C080", 1048576},
        {"27C801", 1048576},  {"27C800", 1048576}, {"27C160", 2097152},
    };
    for (const auto& c : cases) {
        const auto eprom = EpromNamed(c.name);
        EXPECT_EQ(eprom ? std::optional(eprom->size) : std::nullopt, c.size) << c.name;
    }
    // The width a type is made in; a size alone says none.
    const struct {
        const char* name;
        bool eightBit, sixteenBit;
    } widths[] = {
        {"27C010", true, false}, {"27C1024", false, true}, {"27C040", true, false}, {"27C4096", false, true},
        {"27C4002", false, true}, {"27C400", true, true}, {"27C160", true, true}, {"128K", true, true},
        {"27C256", true, false}, {"27C512", true, false}, {"27C1001", true, false}, {"27C020", true, false},
        {"27C2001", true, false}, {"27C2048", false, true}, {"27C4001", true, false}, {"27C080", true, false},
        {"27C801", true, false}, {"27C800", true, true},
    };
    for (const auto& w : widths) {
        EXPECT_EQ(HoldsWidth(*EpromNamed(w.name), 8), w.eightBit) << w.name;
        EXPECT_EQ(HoldsWidth(*EpromNamed(w.name), 16), w.sixteenBit) << w.name;
    }
}

}  // namespace
}  // namespace quenlow
