#include "inspect/audit/CollectFor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "inspect/system/Text.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

using namespace testing;

const Bytes kTos102 = TosImage(192 * kKiB, {.version = 0x0102, .base = 0xFC0000});
const Bytes kTos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
const Bytes kTos162 = TosImage(256 * kKiB, {.version = 0x0162});
const Bytes kTos206 = SealChips(TosImage(256 * kKiB, {.version = 0x0206}), 2);
const Bytes kTos306 = SealChips(TosImage(512 * kKiB, {.version = 0x0306}), 4);

// The MD5 libretro's System.dat lists for tos.img, the US TOS 1.02
// (libretro/libretro-database dat/System.dat @6fd53f98459c l.81-82): no
// synthetic image has it, so the audits below that need it are made by hand.
constexpr char kRetroArchMd5[] = "c1c57ce48e8ee4135885cee9e63a68a2";

// A collection audited from files, each listed by a DAT under a rom name.
class FrontEndCollection : public ::testing::Test {
protected:
    TempFolder folder;
    AuditDat dat{u"test.dat", {}};
    std::vector<AuditInput> inputs;

    void Add(const std::string& file, const Bytes& image, const std::string& rom = "") {
        const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), image, true).hashes;
        if (!rom.empty()) dat.dat.games.push_back({rom, "", {{rom, image.size(), hashes.crc32, hashes.md5, hashes.sha1}}});
        inputs.push_back({folder.Write(file, image).u16string(), 0});
    }

    AuditResult Audit() const { return AuditCollection(BuiltInCatalogue(), inputs, {dat}, true); }
};

// What a plan writes: each file's folders and name with its item.
using Files = std::vector<std::pair<std::string, std::size_t>>;
Files FilesOf(const CollectionPlan& plan) {
    Files files;
    for (const auto& file : plan.files) {
        std::string path;
        for (const auto& folder : file.folders) path += folder + "/";
        files.emplace_back(path + file.name, file.item);
    }
    return files;
}

const FrontEndRow& Row(std::string_view id) {
    const FrontEndRow* row = FrontEndById(id);
    if (!row) throw std::runtime_error("no front end " + std::string(id));
    return *row;
}

// An audit made by hand: each image a known item whose report is its own,
// its MD5 replaced where given, named by a DAT's rom.
struct HandMade {
    std::vector<KnownDump> rows;
    AuditResult audit;

    explicit HandMade(const std::vector<std::tuple<Bytes, std::string, std::string>>& images) {
        rows.reserve(images.size());
        for (const auto& [image, rom, md5] : images) {
            AuditItem& item = audit.items.emplace_back();
            item.status = ItemStatus::Known;
            item.report = ReportDump(BuiltInCatalogue(), image, true);
            if (!md5.empty()) item.report.hashes->md5 = md5;
            const DumpHashes& hashes = *item.report.hashes;
            rows.push_back({"", "", "", image.size(), "whole", hashes.crc32, hashes.sha1, hashes.md5, "test", "", false});
            item.known = {{&rows.back(), 0, rom, rom, {}}};
            item.size = image.size();
            item.image = image;
        }
    }
};

// The image RetroArch's check lists takes tos.img though others come first
// and boot on its default machine as it is; they go to hatari/tos.
TEST(CollectFor, TheImageTheFrontEndsCheckAcceptsTakesItsName) {
    const HandMade made({{kTos206, "tos206.img", ""}, {kTos102, "tos102us.img", kRetroArchMd5}, {kTos104, "tos104.img", ""}});
    ASSERT_TRUE(made.audit.items[1].report.problems.empty());
    const FrontEndPlan planned = PlanCollectionFor(made.audit, false, CatalogueNames(BuiltInCatalogue()), Row("retroarch"));
    EXPECT_EQ(FilesOf(planned.plan), (Files{{"hatari/tos/tos206.img", 0}, {"tos.img", 1}, {"hatari/tos/tos104.img", 2}}));
    EXPECT_TRUE(planned.plan.refused.empty());
    ASSERT_EQ(planned.choices.size(), 1u);
    const NameChoice& choice = planned.choices[0];
    EXPECT_EQ(choice.name, "tos.img");
    EXPECT_EQ(choice.chosen, 1u);
    EXPECT_EQ(choice.reason, ChoiceReason::Accepted);
    EXPECT_EQ(choice.others, (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(choice.equals.empty());
    EXPECT_TRUE(planned.unconfirmed.empty());
}

// Where a front end checks no hash, its check tells no image apart: the
// machine it starts does.
TEST(CollectFor, ACheckOfNoHashesAcceptsEveryImageAndChoosesNone) {
    const HandMade made({{kTos162, "tos162.img", ""}, {kTos104, "tos104.img", kRetroArchMd5}});
    const FrontEndPlan planned = PlanCollectionFor(made.audit, false, CatalogueNames(BuiltInCatalogue()), Row("hatarib"));
    ASSERT_EQ(planned.choices.size(), 1u);
    EXPECT_EQ(planned.choices[0].chosen, 1u);
    EXPECT_EQ(planned.choices[0].reason, ChoiceReason::RunsOnDefault);
    EXPECT_EQ(FilesOf(planned.plan), (Files{{"hatarib/tos162.img", 0}, {"tos.img", 1}}));
}

// Batocera's check lists an image under a name of its own; of the images it
// does not list, one takes tos.img and the others keep their names beside it.
TEST(CollectFor, AnImageTheCheckListsTakesTheNameItIsListedUnder) {
    const HandMade made({{kTos162, "tos162.img", ""},
                         {kTos104, "tos104us.img", "736adb2dc835df4d323191fdc8926cc9"},
                         {kTos206, "tos206.img", ""}});
    const FrontEndPlan planned = PlanCollectionFor(made.audit, false, CatalogueNames(BuiltInCatalogue()), Row("batocera"));
    EXPECT_EQ(FilesOf(planned.plan), (Files{{"tos162.img", 0}, {"tos104us.img", 1}, {"tos.img", 2}}));
    ASSERT_EQ(planned.choices.size(), 1u);
    EXPECT_EQ(planned.choices[0].chosen, 2u) << "TOS 2.06 runs on an ST as it is, TOS 1.62 once Hatari switches to STE";
    EXPECT_EQ(planned.choices[0].reason, ChoiceReason::RunsOnDefault);
}

// Of images that boot alike, the first in the collection's order takes the
// name, and the others that had as much are said.
TEST_F(FrontEndCollection, OfEqualImagesTheFirstInTheCollectionsOrderTakesTheName) {
    Add("a.img", kTos162, "tos162uk.img");
    Add("b.img", kTos104, "tos104uk.img");
    Add("c.img", kTos206, "tos206uk.img");
    const FrontEndPlan planned = PlanCollectionFor(Audit(), false, CatalogueNames(BuiltInCatalogue()), Row("retroarch"));
    EXPECT_EQ(FilesOf(planned.plan),
              (Files{{"hatari/tos/tos162uk.img", 0}, {"tos.img", 1}, {"hatari/tos/tos206uk.img", 2}}));
    ASSERT_EQ(planned.choices.size(), 1u);
    EXPECT_EQ(planned.choices[0].chosen, 1u);
    EXPECT_EQ(planned.choices[0].reason, ChoiceReason::RunsOnDefault);
    EXPECT_EQ(planned.choices[0].others, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(planned.choices[0].equals, std::vector<std::size_t>{2});
}

// MiSTer's core is an ST, STE and Mega STE: a TT's TOS boots on none of
// them and is not collected; the image that boots takes TOS.IMG.
TEST_F(FrontEndCollection, AnImageThatDoesNotBootThereIsNotCollected) {
    Add("a.img", kTos306, "tos306uk.img");
    Add("b.img", kTos206, "tos206uk.img");
    const FrontEndPlan planned = PlanCollectionFor(Audit(), false, CatalogueNames(BuiltInCatalogue()), Row("mister"));
    EXPECT_EQ(FilesOf(planned.plan), (Files{{"TOS.IMG", 1}}));
    EXPECT_TRUE(planned.choices.empty()) << "no other image wanted the name";
    ASSERT_EQ(planned.plan.refused.size(), 1u);
    EXPECT_EQ(planned.plan.refused[0].item, 0u);
    EXPECT_TRUE(planned.plan.refused[0].reason.starts_with("it does not boot with MiSTer Atari ST core (TOS.IMG in "))
        << planned.plan.refused[0].reason;
}

// A front end that takes one file and no more: the others are not
// collected, and say which image took the name. An image nothing lists is
// not collected for what it is, though the front end's name would be one
// for it to take.
TEST_F(FrontEndCollection, WhereTheFrontEndTakesNoOtherImageTheRestAreNotCollected) {
    Add("a.img", kTos104, "tos104uk.img");
    Add("b.img", kTos206, "tos206uk.img");
    Add("c.img", kTos102);
    const FrontEndPlan planned = PlanCollectionFor(Audit(), false, CatalogueNames(BuiltInCatalogue()), Row("provenance"));
    EXPECT_EQ(FilesOf(planned.plan), (Files{{"tos.img", 0}}));
    ASSERT_EQ(planned.plan.refused.size(), 2u);
    EXPECT_EQ(planned.plan.refused[0].item, 1u);
    EXPECT_EQ(planned.plan.refused[0].reason, "item 0 takes tos.img, and the front end takes no other image");
    EXPECT_EQ(planned.plan.refused[1].item, 2u);
    EXPECT_EQ(planned.plan.refused[1].reason, "an image nothing lists: only known images are collected");
    ASSERT_EQ(planned.choices.size(), 1u);
    EXPECT_EQ(planned.choices[0].reason, ChoiceReason::Unconfirmed) << "no source says what boots in Provenance";
    EXPECT_EQ(planned.unconfirmed, std::vector<std::size_t>{0});
}

// A copy to repair is collected repaired only when asked, as --collect
// collects it, and then fits as the image it repairs to.
TEST_F(FrontEndCollection, ACopyToRepairIsCollectedRepairedOnlyWhenAsked) {
    Add("a.img", ByteSwapped(kTos206));
    dat.dat.games.push_back({"tos206uk.img", "", {}});
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), kTos206, true).hashes;
    dat.dat.games.back().roms.push_back({"tos206uk.img", kTos206.size(), hashes.crc32, hashes.md5, hashes.sha1});
    const AuditResult audit = Audit();
    const CatalogueNames names(BuiltInCatalogue());
    const FrontEndPlan plain = PlanCollectionFor(audit, false, names, Row("retroarch"));
    EXPECT_TRUE(plain.plan.files.empty());
    ASSERT_EQ(plain.plan.refused.size(), 1u);
    EXPECT_EQ(plain.plan.refused[0].remedy.kind, RemedyKind::CollectRepaired);
    const FrontEndPlan repaired = PlanCollectionFor(audit, true, names, Row("retroarch"));
    EXPECT_EQ(FilesOf(repaired.plan), (Files{{"tos.img", 0}}));
    const auto bytes = PlannedBytes(audit, repaired.plan.files[0]);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), kTos206);
}

}  // namespace
}  // namespace quenlow
