// Each remedy of the core in the console's words: the option or command that
// does it, after the reason as the refusal gives it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/RemedyText.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {
namespace {

// Runs each remedy through both faces: RemedyText for the console's words, compared whole, and
// NeutralWords for the core's own. JoinOneBank has two rows because its words depend on the bank
// count (4 gives a range, 2 gives a choice), so the 19 rows cover 18 kinds.
TEST(RemedyText, EachRemedyNamesWhatDoesIt) {
    const struct {
        Remedy remedy;
        const char* console;
    } cases[] = {
        {{RemedyKind::None}, ""},
        {{RemedyKind::ChooseChipCount}, ": choose a set with --chips 1, 2 or 4."},
        {{RemedyKind::SplitAsIs}, "\nRepair it first (quenlow-cli repair), or add --as-is to split exactly these bytes."},
        {{RemedyKind::SplitUnswapped}, ": split without --swap."},
        {{RemedyKind::JoinInAnyOrder}, " Give them in that order, or add --any-order."},
        {{RemedyKind::JoinAsIs},
         " If you know they are one image's (your own patched TOS, say), add --as-is to join them as they are."},
        {{RemedyKind::JoinChips}, ": join it with the other chips' files (quenlow-cli join)."},
        {{RemedyKind::ReadAgain},
         " Read the chips again, or compare with a good dump; quenlow-cli fix-crc is only for an image patched on purpose."},
        {{RemedyKind::StoreChecksums}, ": if the patch is meant, quenlow-cli fix-crc stores it"},
        {{RemedyKind::JoinOneBank, 4}, " Join one image at a time, with --bank 0 to --bank 3."},
        {{RemedyKind::JoinOneBank, 2}, " Join one image at a time, with --bank 0 or --bank 1."},
        {{RemedyKind::JoinWithoutBank}, ": join them without --bank."},
        {{RemedyKind::ChooseAnotherName}, ", not even with --force. Choose another name."},
        {{RemedyKind::Replace}, ": add --force to replace it"},
        {{RemedyKind::CollectRepaired}, ": add --repair to collect it repaired"},
        {{RemedyKind::CollectElsewhere}, ", not even with --force. Collect into another folder."},
        {{RemedyKind::RepairFirst}, "\nRepair it first (quenlow-cli repair)."},
        {{RemedyKind::SetCountryToo}, " Add --country too; --video then wins over the country's video."},
        {{RemedyKind::StoreChecksumsFirst},
         " If the image was patched on purpose, store its checksums first (quenlow-cli fix-crc)."},
    };
    // Collects the kinds rather than counting rows, so the second JoinOneBank row cannot hide a
    // kind that has no row at all.
    std::set<RemedyKind> told;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console);
        told.insert(c.remedy.kind);
        EXPECT_EQ(RemedyText(c.remedy), c.console);
        // The core's own words say the same without the console's names.
        const std::string neutral = NeutralWords(c.remedy);
        // The neutral words are empty exactly when the kind is None: a remedy with nothing to say
        // and a None that says something both fail here.
        EXPECT_EQ(neutral.empty(), c.remedy.kind == RemedyKind::None) << neutral;
        EXPECT_EQ(neutral.find("--"), std::string::npos) << neutral;
        EXPECT_EQ(neutral.find("quenlow-cli"), std::string::npos) << neutral;
        // The first character (colon, comma, space or line break) is how the remedy is joined to
        // its reason, so both faces must open alike. For None both strings are empty, and
        // substr(0, 1) of an empty string is again empty, so that row passes too.
        EXPECT_EQ(neutral.substr(0, 1), std::string(c.console).substr(0, 1)) << "the same separator: " << neutral;
    }
    // Rests on StoreChecksumsFirst being the last enumerator of a run that starts at 0. A kind
    // added after it needs a row above and its own name here.
    EXPECT_EQ(told.size(), static_cast<std::size_t>(RemedyKind::StoreChecksumsFirst) + 1) << "a remedy left untold";
}

// One Refusal serves both faces: what() gives the reason with the neutral remedy, RemediedText the
// same reason with the console's.
TEST(RemedyText, ARefusalIsToldWithItsRemedyInTheConsolesWords) {
    const Refusal refusal("The image is no kind whose chips the program knows", {RemedyKind::ChooseChipCount});
    EXPECT_EQ(RemediedText(refusal), "The image is no kind whose chips the program knows: choose a set with --chips 1, 2 or 4.");
    EXPECT_STREQ(refusal.what(), "The image is no kind whose chips the program knows: choose a set of 1, 2 or 4 chips.");
    EXPECT_EQ(RemediedText("X.img exists", {RemedyKind::Replace}), "X.img exists: add --force to replace it");
    // After a reason that ends its sentence, as a problem's text quoted whole
    // does, the remedy is a sentence of its own, in either face's words.
    const Refusal quoted("split-chip: The file holds one chip. Interleave it with the other chip's file.",
                         {RemedyKind::JoinChips});
    // The remedy's own text starts with ": join"; after a full stop the colon goes and the word
    // gets its capital.
    EXPECT_EQ(RemediedText(quoted), "split-chip: The file holds one chip. Interleave it with the other chip's file. Join "
                                    "it with the other chips' files (quenlow-cli join).");
    EXPECT_STREQ(quoted.what(), "split-chip: The file holds one chip. Interleave it with the other chip's file. Join it "
                                "with the other chips' files.");
    // Replace has no full stop of its own, as the same call above without one in the reason shows;
    // standing as a sentence it gains one.
    EXPECT_EQ(RemediedText("X.img exists.", {RemedyKind::Replace}), "X.img exists. Add --force to replace it.");
}

}  // namespace
}  // namespace quenlow
