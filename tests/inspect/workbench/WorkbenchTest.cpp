#include <gtest/gtest.h>

#include <string>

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
        for (const std::size_t chips : {std::size_t{0}, ChipCount(layout), std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
            if (chips == 6 && ChipCount(layout) != 6) continue;
            for (const bool eprom : {false, true}) {
                for (const bool swap : {false, true}) {
                    SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set) + ", chips " +
                                 std::to_string(chips) + (eprom ? ", EPROM" : "") + (swap ? ", swapped" : ""));
                    SplitOptions options{.chips = chips, .swapWords = swap};
                    if (eprom) options.epromSize = 2 * layout.imageSize;
                    SplitResult split = SplitImages({image}, options);
                    if (chips != 0) {
                        EXPECT_EQ(split.chips.size(), chips);
                    }
                    for (const auto& chip : split.chips)
                        EXPECT_EQ(chip.bytes.size(), options.epromSize.value_or(image.size() / split.chips.size()));
                    const ChipSpans spans = swap ? Unswapped(split.chips) : Spans(split.chips);
                    if (split.chips.size() == 1) {
                        // One chip is the image itself, padded.
                        EXPECT_TRUE(std::equal(image.begin(), image.end(), spans[0].begin()));
                        continue;
                    }
                    if (eprom && layout.family == RomFamily::EmuTos) continue;  // EmuTOS's end is not trimmed
                    const JoinResult joined = JoinChecked(spans, false);
                    EXPECT_EQ(joined.image, image);
                }
            }
        }
    }
}

// The chips' first bytes as an EPROM programmer sees them, typed here.
TEST(Workbench, ChipFilesHoldTheirLanes) {
    Bytes image(256 * kKiB);
    for (std::size_t at = 0; at < image.size(); ++at) image[at] = static_cast<std::uint8_t>(at);
    image[0] = 0x60, image[1] = 0x2E, image[2] = 0x02, image[3] = 0x06;
    const SplitResult two = SplitImages({image}, {.chips = 2});
    ASSERT_EQ(two.chips.size(), 2u);
    EXPECT_EQ(two.chips[0].tag, "HI");
    EXPECT_EQ(two.chips[1].tag, "LO");
    EXPECT_EQ(Bytes(two.chips[0].bytes.begin(), two.chips[0].bytes.begin() + 4), (Bytes{0x60, 0x02, 0x04, 0x06}));
    EXPECT_EQ(Bytes(two.chips[1].bytes.begin(), two.chips[1].bytes.begin() + 4), (Bytes{0x2E, 0x06, 0x05, 0x07}));

    const SplitResult swapped = SplitImages({image}, {.chips = 2, .swapWords = true});
    EXPECT_EQ(Bytes(swapped.chips[0].bytes.begin(), swapped.chips[0].bytes.begin() + 4), (Bytes{0x02, 0x60, 0x06, 0x04}));

    const SplitResult four = SplitImages({image}, {.chips = 4, .epromSize = 128 * kKiB});
    ASSERT_EQ(four.chips.size(), 4u);
    EXPECT_EQ(four.chips[2].tag, "lane2");
    EXPECT_EQ(Bytes(four.chips[2].bytes.begin(), four.chips[2].bytes.begin() + 3), (Bytes{0x02, 0x06, 0x0A}));
    EXPECT_EQ(four.chips[2].bytes[64 * kKiB], 0xFF) << "filled as an erased EPROM";
}

TEST(Workbench, SixChipsOfTos104AreThreeBlocksOfHiAndLo) {
    const Bytes image = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
    const SplitResult six = SplitImages({image}, {.chips = 6});
    ASSERT_EQ(six.chips.size(), 6u);
    const char* const tags[] = {"block0-HI", "block0-LO", "block1-HI", "block1-LO", "block2-HI", "block2-LO"};
    for (std::size_t chip = 0; chip < 6; ++chip) {
        EXPECT_EQ(six.chips[chip].tag, tags[chip]);
        EXPECT_EQ(six.chips[chip].bytes[1], image[0x10000 * (chip / 2) + chip % 2 + 2]) << tags[chip];
    }
    EXPECT_EQ(SplitImages({image}, {}).chips.size(), 2u) << "two chips, the fewest, unless asked";
}

TEST(Workbench, BanksStackImagesInEachChipFirstImageLowest) {
    const ChipLayout& tos206 = kChipLayouts[3];
    const Bytes first = LayoutImage(tos206), second = LayoutImage(tos206, 1);
    const SplitResult banks = SplitImages({first, second}, {.epromSize = 512 * kKiB});
    ASSERT_EQ(banks.chips.size(), 2u);
    for (std::size_t bank = 0; bank < 2; ++bank) {
        ChipSpans chips;
        for (const auto& chip : banks.chips)
            chips.push_back(std::span(chip.bytes).subspan(bank * 128 * kKiB, 128 * kKiB));
        EXPECT_EQ(JoinChips(chips), bank == 0 ? first : second) << "bank " << bank;
    }
    EXPECT_EQ(banks.chips[0].bytes[256 * kKiB], 0xFF);
}

TEST(Workbench, SplitRefusals) {
    const Bytes tos206 = LayoutImage(kChipLayouts[3]);
    const struct {
        const char* name;
        std::function<void()> job;
        const char* says;
    } cases[] = {
        {"too small an EPROM", [&] { SplitImages({tos206}, {.epromSize = 64 * kKiB}); }, "more than the EPROM's 64 KiB"},
        {"six chips of a 256 KiB image", [&] { SplitImages({tos206}, {.chips = 6}); }, "A set of 6 chips does not fit"},
        {"three chips", [&] { SplitImages({tos206}, {.chips = 3}); }, "A set of 3 chips does not fit"},
        {"banks of two sizes", [&] { SplitImages({tos206, Bytes(tos206.begin(), tos206.end() - 2)}, {}); },
         "The images differ in size"},
        {"no kind the table knows", [] { SplitImages({Noise(300 * kKiB)}, {}); }, "choose a set with --chips"},
    };
    for (const auto& c : cases) EXPECT_NE(RefusalOf(c.job).find(c.says), std::string::npos) << c.name << ": " << RefusalOf(c.job);
}

TEST(Workbench, AJoinInAWrongOrderIsRefusedAndTheRightOneNamed) {
    const struct {
        const ChipLayout* layout;
        std::vector<std::size_t> order;
        const char* named;
    } cases[] = {
        {&kChipLayouts[3], {1, 0}, "HI = file 2, LO = file 1"},
        {&kChipLayouts[1], {1, 0}, "HI = file 2, LO = file 1"},
        {&kChipLayouts[6], {0, 1, 3, 2}, "lane0 = file 1, lane1 = file 2, lane2 = file 4, lane3 = file 3"},
        {&kChipLayouts[6], {3, 2, 1, 0}, "lane0 = file 4, lane1 = file 3, lane2 = file 2, lane3 = file 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const Bytes image = LayoutImage(*c.layout);
        const SplitResult split = SplitImages({image}, {.chips = ChipCount(*c.layout)});
        ChipSpans chips;
        for (const std::size_t place : c.order) chips.push_back(split.chips[place].bytes);
        const std::string refusal = RefusalOf([&] { JoinChecked(chips, false); });
        EXPECT_NE(refusal.find(std::string("they do in the order ") + c.named), std::string::npos) << refusal;
        EXPECT_EQ(JoinChecked(chips, true).image, image);
    }
}

TEST(Workbench, JoinRefusals) {
    const Bytes tos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
    const SplitResult six = SplitImages({tos104}, {.chips = 6});
    // Block 0 in place, the blocks after it exchanged: nothing stored tells.
    ChipSpans blocksExchanged{six.chips[1].bytes, six.chips[0].bytes, six.chips[4].bytes,
                              six.chips[5].bytes, six.chips[2].bytes, six.chips[3].bytes};
    const Bytes a = Noise(64 * kKiB, 1), b = Noise(64 * kKiB, 2), c = Noise(32 * kKiB, 3);
    const struct {
        const char* name;
        ChipSpans chips;
        const char* says;
    } cases[] = {
        {"several orders could be right", blocksExchanged, "other orders could be right"},
        {"no order gives an image", {a, b}, "nor in any other"},
        {"chips of two sizes", {a, c}, "differ in size"},
        {"three chips", {a, b, a}, "not 3"},
    };
    for (const auto& c : cases)
        EXPECT_NE(RefusalOf([&] { JoinChecked(c.chips, true); }).find(c.says), std::string::npos) << c.name;
}

TEST(Workbench, ChipsReadFromLargerEpromsJoinIntoTheImageTheHeaderNames) {
    const Bytes tos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
    SplitResult two = SplitImages({tos104}, {.chips = 2, .epromSize = 128 * kKiB});
    EXPECT_EQ(JoinChecked(Spans(two.chips), false).image, tos104);
    SplitResult six = SplitImages({tos104}, {.chips = 6, .epromSize = 64 * kKiB});
    EXPECT_EQ(JoinChecked(Spans(six.chips), false).image, tos104);
}

Bytes Followed(Bytes image, std::size_t size, std::uint8_t fill) {
    image.resize(size, fill);
    return image;
}

TEST(Workbench, RepairUndoesEachFaultThatCanBeUndone) {
    const Bytes tos206 = LayoutImage(kChipLayouts[3]);
    const struct {
        const char* name;
        Bytes dump;
        const char* fault;
    } cases[] = {
        {"byte-swapped", ByteSwapped(tos206), "byte-swapped"},
        {"over-dump", Repeated(tos206, 1024 * kKiB), "over-dump"},
        {"blank fill", Followed(tos206, 512 * kKiB, 0xFF), "blank-fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RepairResult repaired = RepairDump(c.dump);
        EXPECT_EQ(repaired.fault, c.fault);
        EXPECT_EQ(repaired.image, tos206);
    }
}

TEST(Workbench, RepairRefusals) {
    const Bytes tos206 = LayoutImage(kChipLayouts[3]);
    Bytes badRead = tos206;
    badRead[0x1000] ^= 1;
    Bytes differingCopies = tos206;
    const Bytes other = LayoutImage(kChipLayouts[3], 1);
    differingCopies.insert(differingCopies.end(), other.begin(), other.end());
    const struct {
        const char* name;
        Bytes dump;
        const char* says;
    } cases[] = {
        {"a good image", tos206, "no fault to repair"},
        {"an under-dump", Bytes(tos206.begin(), tos206.end() - 100), "bytes at its end are missing"},
        {"one chip", Lane(tos206, 2, 0), "join it with the other chips' files"},
        {"a bad checksum", badRead, "a bad read cannot be repaired"},
        {"copies that differ", differingCopies, "2 images of 256 KiB that are not copies"},
        {"noise", Noise(100 * kKiB), "Nothing here can be undone: The file has no TOS header"},
    };
    for (const auto& c : cases) {
        const std::string refusal = RefusalOf([&] { RepairDump(c.dump); });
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
        EXPECT_EQ(NameOf(ReportDump(fixed, true).romCrc), "good");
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
        {"a short TOS 2.06", TosImage(200 * kKiB), "not the 256 KiB of a TOS 2.05 or 2.06 image"},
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
        {"1M", 1048576},    {"65536", 65536},   {"0", std::nullopt}, {"012K", std::nullopt}, {"27C999", std::nullopt},
        {"12Q", std::nullopt}, {"", std::nullopt}, {"64M", 67108864}, {"65M", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"4194304K", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(EpromSize(c.name), c.size) << c.name;
}

}  // namespace
}  // namespace quenlow
