#include "inspect/frontends/FrontEnds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "inspect/dump/RunsOn.h"
#include "tests/support/DumpImages.h"

namespace quenlow {
namespace {

using testing::Bytes;
using testing::kKiB;
using Listed = std::vector<std::pair<std::string, std::string>>;
using Settings = std::vector<std::string>;

// Each front end as its own files give it, typed from those files, not
// from data/frontends.tsv.
struct RowCase {
    const char* id;
    const char* name;
    const char* folder;
    const char* file;
    const char* more;
    Listed listed;
    const char* mismatch;
    std::optional<bool> bootsUnlisted;
    FrontEndEmulator emulator;
    const char* defaultMachine;
    const char* machines;
};

const RowCase kRowCases[] = {
    // libretro/libretro-database dat/System.dat @6fd53f98459c l.81-82;
    // libretro/hatari libretro/libretro.c @24e7bd744f24 l.387-410.
    {"retroarch", "RetroArch (libretro Hatari core)", "RetroArch's system folder", "tos.img", "hatari/tos/*.img",
     {{"tos.img", "c1c57ce48e8ee4135885cee9e63a68a2"}}, "", true, FrontEndEmulator::LibretroHatari, "st",
     "st/ste/tt/falcon"},
    // bbbradsmith/hatariB core/core_file.c @162d2ed3ee40 l.795-850, core/core_config.c l.107-119.
    {"hatarib", "hatariB (libretro core)", "RetroArch's system folder", "tos.img",
     "hatarib/* (.img, .rom, .bin; up to 100 files)", {}, "", true, FrontEndEmulator::Hatari, "st",
     "st/megast/ste/megaste/tt/falcon"},
    // batocera-linux/batocera.linux package/batocera/core/batocera-scripts/scripts/batocera-systems @d723665fe412.
    {"batocera", "Batocera", "/userdata/bios", "tos.img",
     "tosNNNcc.img, etos256cc.img and etos512cc.img for its standalone Hatari",
     {{"tos.img", "c1c57ce48e8ee4135885cee9e63a68a2"},      {"tos100fr.img", "25789a649faff0a1176dc7d9b98105c0"},
      {"tos100uk.img", "c87a52c277f7952b41c639fc7bf0a43b"}, {"tos100us.img", "d0f682ee6237497004339fb02172638b"},
      {"tos102de.img", "a622cc35d8d78703905592dfaa4d2ccb"}, {"tos102fr.img", "d6521785627d20c51edc566808a6bf28"},
      {"tos102uk.img", "b2a8570de2e850c5acf81cb80512d9f6"}, {"tos104de.img", "41b7dae4e24735f330b63ad923a0bfbc"},
      {"tos104es.img", "143343f7b8e0b1162af206fe8f46b002"}, {"tos104fr.img", "0087e2707c57efa2106a0aa7576655c0"},
      {"tos104uk.img", "036c5ae4f885cbf62c9bed651c6c58a8"}, {"tos104us.img", "736adb2dc835df4d323191fdc8926cc9"},
      {"tos106de.img", "992bac38e01633a529121a2a65f0779e"}, {"tos106es.img", "30f69d70fe7c210300ed83f991b12de9"},
      {"tos106fr.img", "bc7b224d0dc3f0cc14c8897db89c5787"}, {"tos106uk.img", "6033f2b9364edfed321c6931a8181fd2"},
      {"tos106us.img", "a0982e760f9807d82667ff5a69e78f6b"}, {"tos162de.img", "94a75c1c65408d9f974b0463e15a3b11"},
      {"tos162fr.img", "ed5fbaabe0219092df74c6c14cea3f8e"}, {"tos162uk.img", "1cbc4f55295e469fc8cd72b7efdea1da"},
      {"tos162us.img", "febb00ba8784798293a7ae709a1dafcb"}, {"tos205de.img", "7aeabdc25f8134590e25643a405210ca"},
      {"tos205es.img", "7449b131681f1dfe62ebed1392847057"}, {"tos205fr.img", "61b620ad951815a25cb37895c81a947c"},
      {"tos205it.img", "7e87d8fe7e24e0b4c55ad1b7955beae3"}, {"tos205us.img", "7cdd45b6aac66a21bfb357d9334e46db"},
      {"tos206de.img", "0604dbb85928f0598d04144a8b554bbe"}, {"tos206fr.img", "b2873004a408b8db36321f98daafa251"},
      {"tos206.img", "4a0d4f282c3f2a0196681adf88862dd4"},   {"tos206uk.img", "e690bec90d902024beed549d22150755"},
      {"tos206us.img", "c9093f27159e7d13ac0d1501a95e53d4"}, {"tos306de.img", "066f39a7ea5789d5afd59dd7b3104fa6"},
      {"tos306uk.img", "dd1010ec566efbd71047d6c4919feba5"}, {"tos400.img", "ed2647936ce4bd283c4d7dfd7ae09d1c"},
      {"tos402.img", "9e880168d0a004f7f5e852be758f39e4"},   {"tos404.img", "e5ea0f216fb446f1c4a4f476bc5f03d4"}},
     "INVALID", true, FrontEndEmulator::Hatari, "st", "st/ste/megaste/tt/falcon"},
    // RetroBat-Official/emulatorlauncher emulatorLauncher/Generators/LibRetro.CoreOptions.cs @decd72f8c99b l.2582-2593.
    {"retrobat", "RetroBat", "RetroBat's bios folder", "tos.img",
     "hatari\\tos\\ (tos206.img, tos106.img, tos104.img, tos102.img, emutos.img)", {}, "", true,
     FrontEndEmulator::LibretroHatari, "st", "st/ste/tt/falcon"},
    // EmuELEC/EmuELEC packages/sx05re/emuelec/bin/batocera/batocera-systems @76bbe02dde3f l.807-830, l.859-865.
    {"emuelec", "EmuELEC", "/storage/roms/bios", "tos.img", "hatari/tos/*.img",
     {{"tos.img", "b2a8570de2e850c5acf81cb80512d9f6"}}, "UNTESTED", true, FrontEndEmulator::LibretroHatari, "st",
     "st/ste/tt/falcon"},
    // MiSTer-devel/Main_MiSTer support/st/st_tos.cpp @79aaf0246f1d l.24, l.566-579, l.613-615.
    {"mister", "MiSTer Atari ST core", "games/AtariST", "TOS.IMG", "any .IMG chosen in the OSD", {}, "", true,
     FrontEndEmulator::Mister, "st", "st/ste/megaste"},
    // Provenance-Emu/Provenance PVLibrary/Sources/PVLibrary/Resources/systems.plist @e20063d87af5 l.5715-5740.
    {"provenance", "Provenance", "Documents/BIOS/com.provenance.atarist", "tos.img", "",
     {{"tos.img", "c1c57ce48e8ee4135885cee9e63a68a2"}}, "", std::nullopt, FrontEndEmulator::Unknown, "", ""},
    // hatari/hatari src/configuration.c @e77819f73a30 l.810-833, src/tos.c l.59-66.
    {"hatari", "Hatari", "Hatari's data folder (/usr/local/share/hatari by default)", "tos.img",
     "any file given with --tos (.img, .rom, .tos)", {}, "", true, FrontEndEmulator::Hatari, "st",
     "st/megast/ste/megaste/tt/falcon"},
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.id; }

class FrontEndRowCase : public ::testing::TestWithParam<RowCase> {};

TEST_P(FrontEndRowCase, SaysWhatTheFrontEndsOwnFilesSay) {
    const RowCase& expected = GetParam();
    const FrontEndRow* row = FrontEndById(expected.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, expected.id);
    EXPECT_EQ(row->name, expected.name);
    EXPECT_EQ(row->folder, expected.folder);
    EXPECT_EQ(row->file, expected.file);
    EXPECT_EQ(row->more, expected.more);
    Listed listed;
    for (const ListedFile& file : row->listed) listed.emplace_back(file.file, file.md5);
    EXPECT_EQ(listed, expected.listed);
    EXPECT_EQ(row->mismatch, expected.mismatch);
    EXPECT_EQ(row->bootsUnlisted, expected.bootsUnlisted);
    EXPECT_EQ(row->emulator, expected.emulator);
    EXPECT_EQ(row->defaultMachine, expected.defaultMachine);
    EXPECT_EQ(row->machines, expected.machines);
    EXPECT_FALSE(row->source.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryRow, FrontEndRowCase, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.id); });

TEST(FrontEnds, TheTableHoldsTheseRowsInThisOrder) {
    std::vector<std::string> ids;
    for (const FrontEndRow& row : FrontEndRows()) ids.emplace_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"retroarch", "hatarib", "batocera", "retrobat", "emuelec", "mister",
                                             "provenance", "hatari"}));
}

// Where each front end takes more images than its file, as collecting for
// it makes the folder: inside its own, its own, or nowhere.
TEST(FrontEnds, TheFolderOfMoreImagesIsWhereEachTakesThem) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"retroarch", "hatari/tos"}, {"hatarib", "hatarib"}, {"batocera", ""},      {"retrobat", "hatari/tos"},
        {"emuelec", "hatari/tos"},   {"mister", ""},         {"provenance", std::nullopt}, {"hatari", ""},
    };
    for (const auto& [id, folder] : cases) EXPECT_EQ(MoreImagesFolder(*FrontEndById(id)), folder) << id;
}

TEST(FrontEnds, AnIdIsLookedUpAsTheTableSpellsIt) {
    EXPECT_EQ(FrontEndById("RetroArch"), nullptr);
    EXPECT_EQ(FrontEndById("retro"), nullptr);
    EXPECT_EQ(FrontEndById(""), nullptr);
}

// An image's report as the fit reads it: its kind, an MD5 set by hand (a
// real image's MD5 cannot be made), and the runs-on of literal header bytes.
DumpReport ReportOf(RomKind kind, const Bytes& bytes, const char* md5) {
    DumpReport report;
    report.kind = kind;
    report.hashes = DumpHashes{.crc32 = "", .md5 = md5, .sha1 = ""};
    report.runsOn = RunsOnOf(kind, bytes, bytes.size());
    return report;
}

Bytes Tos(std::uint16_t version, std::size_t size) {
    return testing::TosImage(size, {.version = version, .base = size == 192 * kKiB ? 0xFC0000u : 0xE00000u});
}

// EmuTOS images whose extended header records the ST (bit 0) or all four
// of ST, STE, TT and Falcon.
Bytes EmuTos(std::size_t size, std::uint16_t machines) { return testing::EmuTosImage(size, machines, "1.3"); }

struct FitCase {
    const char* name;
    RomKind kind;
    Bytes bytes;
    const char* md5;
    const char* frontEnd;
    const char* file;
    bool accepted;
    std::optional<bool> boots, bootsOnDefault;
    Settings settings;
    const char* says;  // a part of the sentence
};

constexpr const char* kUs102 = "c1c57ce48e8ee4135885cee9e63a68a2";
constexpr const char* kUk102 = "b2a8570de2e850c5acf81cb80512d9f6";
constexpr const char* kUnlisted = "00112233445566778899aabbccddeeff";

const FitCase kFitCases[] = {
    // The one file libretro's and Provenance's checks list.
    {"Us102OnRetroArch", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102, "retroarch", "tos.img", true, true, true,
     {"st"}, "its check lists this MD5"},
    {"Us102OnBatoceraIsItsTosImg", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102, "batocera", "tos.img", true, true,
     true, {"st"}, "on ste, megaste, tt and falcon, Hatari switches to the ST"},
    {"Us102OnEmuElecIsUntested", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102, "emuelec", "tos.img", false, true,
     true, {"st"}, "not on its check's list (it says UNTESTED), which stops nothing"},
    {"Us102OnProvenance", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102, "provenance", "tos.img", true, std::nullopt,
     std::nullopt, {}, "whether it boots is not confirmed"},
    {"Us102OnHatariBKeepsAMegaSt", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102, "hatarib", "tos.img", true, true,
     true, {"st", "megast"}, "no hash check"},
    // The UK TOS 1.02: libretro lists the US one, Batocera lists it by its own name.
    {"Uk102OnRetroArch", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUk102, "retroarch", "tos.img", false, true, true,
     {"st"}, "not on its check's list, which stops nothing"},
    {"Uk102OnBatoceraGoesUnderItsName", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUk102, "batocera", "tos102uk.img",
     true, true, true, {"st"}, "tos102uk.img in /userdata/bios"},
    {"Uk102OnEmuElec", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUk102, "emuelec", "tos.img", true, true, true, {"st"},
     "tos.img in /storage/roms/bios; its check lists this MD5"},
    {"Uk102OnProvenance", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUk102, "provenance", "tos.img", false,
     std::nullopt, std::nullopt, {}, "whether that stops it is not confirmed"},
    {"Uk102OnMister", RomKind::Tos, Tos(0x0102, 192 * kKiB), kUk102, "mister", "TOS.IMG", true, true, true, {"st"},
     "TOS.IMG in games/AtariST"},
    // TOS 1.62 boots on RetroArch's default st only as Hatari switches it
    // to an STE (hatari/hatari src/tos.c l.844-856).
    {"Tos162OnRetroArch", RomKind::Tos, Tos(0x0162, 256 * kKiB), "1cbc4f55295e469fc8cd72b7efdea1da", "retroarch",
     "tos.img", false, true, true, {"ste"}, "boots on ste; on st (its default), tt and falcon, Hatari switches to the STE"},
    {"Tos162OnBatocera", RomKind::Tos, Tos(0x0162, 256 * kKiB), "1cbc4f55295e469fc8cd72b7efdea1da", "batocera",
     "tos162uk.img", true, true, true, {"ste"}, "on st (its default), megaste, tt and falcon, Hatari switches to the STE"},
    {"Tos162OnMisterNeedsItsSte", RomKind::Tos, Tos(0x0162, 256 * kKiB), kUnlisted, "mister", "TOS.IMG", true, true,
     false, {"ste"}, "boots on ste, not on st (its default) and megaste"},
    // MiSTer's core is an ST, STE and Mega STE only.
    {"Tos306OnMister", RomKind::Tos, Tos(0x0306, 512 * kKiB), "dd1010ec566efbd71047d6c4919feba5", "mister", "TOS.IMG",
     true, false, false, {}, "does not boot: it is for TT."},
    {"Tos404OnMister", RomKind::Tos, Tos(0x0404, 512 * kKiB), "e5ea0f216fb446f1c4a4f476bc5f03d4", "mister", "TOS.IMG",
     true, false, false, {}, "does not boot"},
    {"Tos404OnRetroArch", RomKind::Tos, Tos(0x0404, 512 * kKiB), "e5ea0f216fb446f1c4a4f476bc5f03d4", "retroarch",
     "tos.img", false, true, true, {"falcon"}, "on st (its default), ste and tt, Hatari switches to the Falcon"},
    {"Tos404OnBatocera", RomKind::Tos, Tos(0x0404, 512 * kKiB), "e5ea0f216fb446f1c4a4f476bc5f03d4", "batocera",
     "tos404.img", true, true, true, {"falcon"}, "its check lists this MD5"},
    // MiSTer loads 192 KiB or 256 KiB and more (Main_MiSTer support/st/st_tos.cpp l.566-579).
    {"EmuTos128OnMister", RomKind::EmuTos, EmuTos(128 * kKiB, 0x0001), kUnlisted, "mister", "TOS.IMG", true, false,
     false, {}, "the core takes an image of 192 KiB or of 256 KiB and more"},
    // EmuTOS 1024 KiB: every machine in Hatari, not confirmed on MiSTer's hardware.
    // ... but the libretro core's Hatari 1.8.0 is older than EmuTOS 1024 KiB
    // needs on a TT or Falcon (emutos/emutos doc/readme-1024k.txt l.7-11).
    {"EmuTos1024OnRetroArch", RomKind::EmuTos, EmuTos(1024 * kKiB, 0x000F), kUnlisted, "retroarch", "tos.img", false,
     true, true, {"st", "ste"}, "boots on st (its default) and ste, not on tt and falcon: on a TT or Falcon it needs "
     "a Hatari newer than 2.3.1, and the core's is 1.8.0."},
    {"EmuTos1024OnHatari", RomKind::EmuTos, EmuTos(1024 * kKiB, 0x000F), kUnlisted, "hatari", "tos.img", true, true,
     true, {"st", "megast", "ste", "megaste", "tt", "falcon"}, "no hash check"},
    {"EmuTos1024OnMister", RomKind::EmuTos, EmuTos(1024 * kKiB, 0x000F), kUnlisted, "mister", "TOS.IMG", true,
     std::nullopt, std::nullopt, {}, "not confirmed: the image is not for real hardware"},
    // EmuTOS 192 KiB: an ST's. Hatari puts it on an STE on a TT or Falcon;
    // libretro's copy checks no EmuTOS and leaves it there.
    {"EmuTos192OnMister", RomKind::EmuTos, EmuTos(192 * kKiB, 0x0001), kUnlisted, "mister", "TOS.IMG", true, true,
     true, {"st"}, "boots on st (its default), not on ste and megaste."},
    {"EmuTos192OnHatariB", RomKind::EmuTos, EmuTos(192 * kKiB, 0x0001), kUnlisted, "hatarib", "tos.img", true, true,
     true, {"st", "megast"}, "boots on st (its default) and megast, not on ste and megaste; on tt and falcon, Hatari switches to the STE, which it is not for."},
    {"EmuTos192OnRetroArch", RomKind::EmuTos, EmuTos(192 * kKiB, 0x0001), kUnlisted, "retroarch", "tos.img", false,
     true, true, {"st"}, "boots on st (its default), not on ste, tt and falcon."},
    // libretro's older Hatari does not switch 2.07 to the Falcon, and
    // switches a Falcon to the STE for it (libretro/hatari src/tos.c l.486-490, l.509-520).
    {"Tos207OnRetroArch", RomKind::Tos, Tos(0x0207, 256 * kKiB), kUnlisted, "retroarch", "tos.img", false, false,
     false, {}, "does not boot: it is for Falcon; on falcon, Hatari switches to the STE, which it is not for."},
    {"Tos207OnHatari", RomKind::Tos, Tos(0x0207, 256 * kKiB), kUnlisted, "hatari", "tos.img", true, true, true,
     {"falcon"}, "on st (its default), megast, ste, megaste and tt, Hatari switches to the Falcon"},
    // 2.06 runs on four machines; Hatari moves it off the Falcon, and off
    // the TT where it is not libretro's older copy.
    {"Tos206OnRetroBat", RomKind::Tos, Tos(0x0206, 256 * kKiB), "4a0d4f282c3f2a0196681adf88862dd4", "retrobat",
     "tos.img", true, true, true, {"st", "ste"}, "boots on st (its default) and ste, not on tt; on falcon, Hatari switches to the STE."},
    // Hatari's manual lists 2.05 for STE mode (hatari/hatari doc/manual.html l.316).
    {"Tos205OnRetroArch", RomKind::Tos, Tos(0x0205, 256 * kKiB), kUnlisted, "retroarch", "tos.img", false, true,
     false, {"ste"}, "boots on ste, not on st (its default) and tt; on falcon, Hatari switches to the STE."},
    // 1.00 is no Mega ST's TOS: on Hatari's megast it stays a Mega ST.
    {"Tos100OnHatari", RomKind::Tos, Tos(0x0100, 192 * kKiB), kUnlisted, "hatari", "tos.img", true, true, true,
     {"st"}, "boots on st (its default), not on megast; on ste, megaste, tt and falcon, Hatari switches to the ST."},
    // libretro's older Hatari refuses a TOS from 5.00 on (libretro/hatari src/tos.c l.632-638).
    {"Tos500OnRetroArch", RomKind::Tos, Tos(0x0500, 512 * kKiB), kUnlisted, "retroarch", "tos.img", false, false,
     false, {}, "does not boot: the core's Hatari refuses a TOS from version 5.00 on."},
    // A 4.x Hatari runs as a Falcon: the runs-on line and the front ends agree.
    {"UnknownTos4OnHatari", RomKind::Tos, Tos(0x0492, 512 * kKiB), kUnlisted, "hatari", "tos.img", true, true, true,
     {"falcon"}, "boots on falcon; on st (its default), megast, ste, megaste and tt, Hatari switches to the Falcon."},
    // Hatari's code and manual disagree on 3.01 in TT mode (doc/manual.html l.339).
    {"Tos301OnHatari", RomKind::Tos, Tos(0x0301, 512 * kKiB), kUnlisted, "hatari", "tos.img", true, std::nullopt,
     std::nullopt, {}, "whether it boots is not confirmed: Hatari's code runs 3.01 as a TT, but its manual names "
     "only 3.05 and 3.06 for its TT mode; on st (its default), megast, ste, megaste and falcon, Hatari switches to "
     "the TT."},
    {"Tos301OnRetroArch", RomKind::Tos, Tos(0x0301, 512 * kKiB), kUnlisted, "retroarch", "tos.img", false, true,
     true, {"tt"}, "boots on tt; on st (its default), ste and falcon, Hatari switches to the TT."},
    // Hatari checks no machine for an EmuTOS of 512 KiB; EmuTOS names the TT and Falcon.
    {"EmuTos512OnHatari", RomKind::EmuTos, EmuTos(512 * kKiB, 0x0000), kUnlisted, "hatari", "tos.img", true, true,
     std::nullopt, {"tt", "falcon"}, "boots on tt and falcon; whether it boots on st (its default), megast, ste and "
     "megaste is not confirmed: Hatari checks no machine"},
    // MiSTer with an image of 512 KiB: not confirmed, unless its machines rule it out.
    {"EmuTos512OnRetroArch", RomKind::EmuTos, EmuTos(512 * kKiB, 0x0000), kUnlisted, "retroarch", "tos.img", false,
     true, std::nullopt, {"tt", "falcon"}, "boots on tt and falcon; whether it boots on st (its default) and ste is "
     "not confirmed: the core's Hatari checks no machine for EmuTOS"},
    {"EmuTos512StOnMister", RomKind::EmuTos, EmuTos(512 * kKiB, 0x0003), kUnlisted, "mister", "TOS.IMG", true,
     std::nullopt, std::nullopt, {}, "whether it boots is not confirmed: no source says whether the core starts an "
     "image of 512 KiB."},
    {"EmuTos512OnMister", RomKind::EmuTos, EmuTos(512 * kKiB, 0x0000), kUnlisted, "mister", "TOS.IMG", true, false,
     false, {}, "does not boot: it is for TT and Falcon."},
    {"Tos206OnBatocera", RomKind::Tos, Tos(0x0206, 256 * kKiB), "4a0d4f282c3f2a0196681adf88862dd4", "batocera",
     "tos206.img", true, true, true, {"st", "ste", "megaste"}, "boots on st (its default), ste and megaste"},
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FrontEndFitCase : public ::testing::TestWithParam<FitCase> {};

TEST_P(FrontEndFitCase, SaysWhereItGoesAndWhetherItBoots) {
    const FitCase& c = GetParam();
    const DumpReport report = ReportOf(c.kind, c.bytes, c.md5);
    ASSERT_TRUE(report.runsOn);
    const FrontEndRow* row = FrontEndById(c.frontEnd);
    ASSERT_NE(row, nullptr);
    const auto fit = FitFor(*row, report);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->id, c.frontEnd);
    EXPECT_EQ(fit->folder, row->folder);
    EXPECT_EQ(fit->file, c.file);
    EXPECT_EQ(fit->accepted, c.accepted);
    EXPECT_EQ(fit->boots, c.boots);
    EXPECT_EQ(fit->bootsOnDefault, c.bootsOnDefault);
    EXPECT_EQ(fit->machineSettings, c.settings);
    EXPECT_NE(fit->text.find(c.says), std::string::npos) << fit->text;
    EXPECT_TRUE(fit->text.starts_with(fit->file + " in " + fit->folder + "; ")) << fit->text;
}

INSTANTIATE_TEST_SUITE_P(Images, FrontEndFitCase, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(FrontEnds, AGoodImageFitsEveryFrontEndInTheTablesOrder) {
    const auto fits = FrontEndsFor(ReportOf(RomKind::Tos, Tos(0x0104, 192 * kKiB), kUnlisted));
    ASSERT_EQ(fits.size(), FrontEndRows().size());
    for (std::size_t i = 0; i < fits.size(); ++i) EXPECT_EQ(fits[i].id, FrontEndRows()[i].id);
}

// A bad dump's MD5 is not its image's; a file with no runs-on is no image.
TEST(FrontEnds, NoBadDumpAndNoFileThatIsNoImageFits) {
    DumpReport overDump = ReportOf(RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102);
    overDump.problems.push_back({Problem::OverDump, "cut it"});
    EXPECT_TRUE(FrontEndsFor(overDump).empty());
    EXPECT_FALSE(FitFor(FrontEndRows()[0], overDump));

    DumpReport notTos;
    notTos.kind = RomKind::Unknown;
    notTos.hashes = DumpHashes{.crc32 = "", .md5 = kUs102, .sha1 = ""};
    EXPECT_TRUE(FrontEndsFor(notTos).empty());

    DumpReport unhashed = ReportOf(RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102);
    unhashed.hashes.reset();
    EXPECT_TRUE(FrontEndsFor(unhashed).empty());
}

// The ST Book's TOS runs on no machine these front ends emulate.
TEST(FrontEnds, AnImageForNoneOfTheSixMachinesIsNotConfirmed) {
    Bytes stBook = testing::TosImage(256 * kKiB, {.version = 0x0206, .base = 0xE00000, .gemdosDate = 0x186A});
    const auto fit = FitFor(*FrontEndById("hatari"), ReportOf(RomKind::Tos, stBook, kUnlisted));
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->boots, std::nullopt);
    EXPECT_NE(fit->text.find("it is for none of the machines emulated there"), std::string::npos) << fit->text;
}

TEST(FrontEnds, TheTextBlockHasALinePerFrontEnd) {
    EXPECT_EQ(FrontEndsText({}), "");
    const auto fits = FrontEndsFor(ReportOf(RomKind::Tos, Tos(0x0102, 192 * kKiB), kUs102));
    const std::string text = FrontEndsText(fits);
    EXPECT_TRUE(text.starts_with("Front ends:\n  retroarch: tos.img in RetroArch's system folder; its check lists "
                                 "this MD5; boots on st (its default); on ste, tt and falcon, Hatari switches to the ST.\n"))
        << text;
    EXPECT_EQ(std::ranges::count(text, '\n'), 1 + static_cast<long>(fits.size()));
    EXPECT_TRUE(text.ends_with("  hatari: tos.img in Hatari's data folder (/usr/local/share/hatari by default); no "
                               "hash check; boots on st (its default) and megast; on ste, megaste, tt and falcon, "
                               "Hatari switches to the ST.\n"))
        << text;
}

}  // namespace
}  // namespace quenlow
