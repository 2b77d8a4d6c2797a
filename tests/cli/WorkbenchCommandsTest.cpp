// The workbench commands of the console front end, run in process so that
// the same tests run on Linux, under Wine and in the emulated 32-bit PC.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/dump/DumpTables.h"
#include "inspect/workbench/ChipSets.h"
#include "inspect/system/Text.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"
#include "tests/inspect/collection/TestArchives.h"
#ifndef _WIN32
#include "tests/support/Nodes.h"
#include "tests/support/Unprivileged.h"
#endif

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kKiB;
using testing::TempFolder;
using Json = nlohmann::json;

using testing::Cli;
using testing::CliRun;
// A 256 KiB TOS 2.06 image with the checksums of two chips stored in it. It is shared by all the
// tests and constant, so a test that needs a damaged image changes a copy.
const Bytes kTos206 = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2);

// Google Test makes a new fixture object for each test, so each starts with a new folder that
// holds tos206.img and nothing else. The checks that list the whole folder rely on this.
class WorkbenchCommands : public ::testing::Test {
protected:
    // Has to stay above image: members are initialised in the order they are declared, and image
    // is written into this folder.
    TempFolder folder;
    fs::path image = folder.Write("tos206.img", kTos206);
};

// Goes the whole way round: the image is split into files padded for a larger EPROM, and joining
// these must give the same bytes again.
TEST_F(WorkbenchCommands, SplitThenJoinGivesTheImageBack) {
    const Catalogue catalogue = testing::CatalogueWith(kTos206);
    const CliRun split = Cli({"split", image, "--eprom", "27C020", "--json"}, catalogue);
    ASSERT_EQ(split.status, 0) << split.err;
    const Json splitJson = Json::parse(split.out);
    EXPECT_EQ(splitJson["command"], "split");
    ASSERT_EQ(splitJson["written"].size(), 2u);
    EXPECT_EQ(splitJson["written"][0]["chip"], "HI");
    EXPECT_EQ(splitJson["written"][1]["lane"], 1);
    // Each chip carries 128 KiB of the image, but a 27C020 holds 256 KiB, so the file is written
    // at the EPROM's size.
    EXPECT_EQ(splitJson["written"][1]["size"], 256 * kKiB);
    const Bytes hi = testing::ReadFile(folder / "tos206-HI.bin");
    ASSERT_EQ(hi.size(), 256 * kKiB);
    // HI has the even bytes of the image: hi[0] is image byte 0 and hi[1] is image byte 2, the
    // high byte of the version 0x0206. The byte at 128 KiB is the first one past the chip's data
    // and shows the fill, 0xFF.
    EXPECT_EQ(hi[0], 0x60);
    EXPECT_EQ(hi[1], 0x02);
    EXPECT_EQ(hi[128 * kKiB], 0xFF);

    const CliRun join = Cli({"join", folder / "tos206-HI.bin", folder / "tos206-LO.bin", "-o", folder / "joined.img"},
                            catalogue);
    ASSERT_EQ(join.status, 0) << join.err;
    // Two files of 256 KiB went in and a 256 KiB image comes out, so join has dropped the fill
    // rather than interleaving it.
    EXPECT_EQ(testing::ReadFile(folder / "joined.img"), kTos206);
    EXPECT_NE(join.out.find("ROM checksum: good"), std::string::npos) << join.out;
    EXPECT_EQ(testing::ReadFile(image), kTos206) << "the input is unchanged";
}

TEST_F(WorkbenchCommands, AJoinInTheWrongOrderWritesNothingUnlessTold) {
    const Catalogue catalogue = testing::CatalogueWith(kTos206);
    // Written without --eprom, so the chip files have just the image's bytes and no fill.
    ASSERT_EQ(Cli({"split", image}, catalogue).status, 0);
    const fs::path hi = folder / "tos206-HI.bin", lo = folder / "tos206-LO.bin", joined = folder / "joined.img";
    const CliRun refused = Cli({"join", lo, hi, "-o", joined}, catalogue);
    EXPECT_EQ(refused.status, 1);
    // The refusal numbers the files from 1 as they were typed: LO came first, so HI is file 2.
    EXPECT_NE(refused.err.find("The chips give no TOS image in the order given; they do in the order HI = file 2, LO = "
                               "file 1. Give them in that order, or add --any-order."),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(joined));

    const CliRun told = Cli({"join", lo, hi, "-o", joined, "--any-order", "--json"}, catalogue);
    ASSERT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(testing::ReadFile(joined), kTos206);
    // The JSON order lists the files as they were used, not as they were given, so HI stands first
    // although it was the second argument.
    EXPECT_EQ(Json::parse(told.out)["order"][0], Utf8(hi.u16string()));
}

// Two kinds of damage with a command for each: swapped bytes are put back by repair, and a patch
// that leaves the stored checksums stale gets new ones from fix-crc.
TEST_F(WorkbenchCommands, RepairAndFixCrc) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const CliRun repair = Cli({"repair", swapped, "-o", folder / "repaired.img"});
    ASSERT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(testing::ReadFile(folder / "repaired.img"), kTos206);

    Bytes patched = kTos206;
    // Only this byte is changed and the checksums are not stored again, so they no longer fit the
    // image.
    patched[0x4000] = 0x4E;
    const fs::path patchedPath = folder.Write("patched.img", patched);
    const CliRun fix = Cli({"fix-crc", patchedPath, "-o", folder / "fixed.img", "--json"});
    ASSERT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(Json::parse(fix.out)["report"]["dump"]["rom_crc"], "good");
    // The new checksums go into the output; the patched input keeps its bytes.
    EXPECT_EQ(testing::ReadFile(patchedPath), patched);
}

// Runs many commands that must fail in one folder, and after each looks for the message, the
// status and any trace left behind. Status 2 goes with a command line that is not accepted, 1 with
// one that is accepted but whose files or image stand in the way.
TEST_F(WorkbenchCommands, RefusalsWriteNothing) {
    const fs::path out = folder / "out.img";
    // The rows share the folder, and out never comes into being, so no row is refused just because
    // an earlier one left a file there. Rows that name the input as output add --force, to show
    // that it does not lift that refusal.
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        int status;
        const char* says;
    } cases[] = {
        {"a good image to repair", {"repair", image, "-o", out}, 1, "no fault to repair"},
        {"an output that is the input", {"repair", image, "-o", image, "--force"}, 1, "is one of the inputs"},
        {"the input by another spelling", {"fix-crc", image, "-o", folder / "." / "tos206.img", "--force"}, 1,
         "is one of the inputs"},
        {"a missing input", {"repair", folder / "missing.img", "-o", out}, 1, "missing.img"},
        {"a folder as input", {"repair", folder.path(), "-o", out}, 1, "is a folder"},
        {"no output", {"join", image}, 2, "join needs -o"},
        {"an option of another command", {"repair", image, "-o", out, "--chips", "2"}, 2, "repair takes no option --chips"},
        {"an unknown EPROM", {"split", image, "--eprom", "27C999"}, 2, "no EPROM type or size 27C999"},
        {"a size no EPROM has", {"split", image, "--eprom", "300K"}, 2,
         "no EPROM type or size 300K: give a type (27C256, 27C512, "},
        {"a number without its unit", {"split", image, "--eprom", "128"}, 2,
         "or the size of one (32K, 64K, 128K, 256K, 512K, 1M, 2M)"},
        {"too small an EPROM", {"split", image, "--eprom", "27C512"}, 1, "more than the EPROM's 64 KiB"},
        // Chip files no other command would read.
        {"an EPROM larger than any", {"split", image, "--eprom", "4M"}, 2, "no EPROM type or size 4M"},
        {"three chips", {"split", image, "--chips", "3"}, 2, "--chips takes 1, 2, 4 or 6"},
        {"an empty -o", {"fix-crc", image, "-o", ""}, 2, "-o needs a value, and \"\" is none"},
        {"set over the input", {"set", image, "-o", image, "--video", "ntsc", "--force"}, 1, "is one of the inputs"},
        {"set with nothing to set", {"set", image, "-o", out}, 2,
         "set needs what to set: --video, --country or --boot-delay"},
        {"set without -o", {"set", image, "--video", "ntsc"}, 2, "set needs -o"},
        {"set of two files", {"set", image, image, "-o", out, "--video", "pal"}, 2, "set takes one file, not 2"},
        {"set into a folder", {"set", image, "-o", folder.path(), "--video", "pal"}, 2, "is a folder: set writes one file"},
        {"a video no monitor has", {"set", image, "-o", out, "--video", "secam"}, 2, "--video takes pal or ntsc, not secam"},
        {"a country the report names not", {"set", image, "-o", out, "--country", "xx"}, 2,
         "--country: no country xx: give one of us 0, de 1, fr 2, uk 3, "},
        {"a boot delay over 255", {"set", image, "-o", out, "--boot-delay", "256"}, 2,
         "--boot-delay takes seconds from 0 (none) to 255, not 256"},
        {"a negative boot delay", {"set", image, "-o", out, "--boot-delay=-1"}, 2, "--boot-delay takes seconds"},
        {"a country for Atari's TOS", {"set", image, "-o", out, "--country", "de"}, 1,
         "quenlow-cli set: Atari's TOS has its language built in"},
        {"a boot delay for Atari's TOS", {"set", image, "-o", out, "--boot-delay", "2"}, 1,
         "Atari's TOS has no boot delay in its header"},
        {"an empty -o for split", {"split", image, "-o", ""}, 2, "-o needs a value, and \"\" is none"},
        // Which of two values was meant, nothing tells.
        {"-o twice", {"repair", image, "-o", out, "-o", folder / "other.img"}, 2, "-o is given twice"},
        {"--chips twice", {"split", image, "--chips", "2", "--chips", "4"}, 2, "--chips is given twice"},
        {"a folder where a file is meant", {"join", image, image, "-o", folder.path()}, 2, "is a folder: join writes one file"},
        {"a file where a folder is meant", {"split", image, "-o", image}, 2, "is a file: split writes its chips' files into a folder"},
        {"--swap for 8-bit chips", {"split", image, "--swap"}, 1, "are 8 bits wide"},
        {"a 16-bit EPROM for 8-bit chips", {"split", image, "--eprom", "27C1024"}, 1, "choose 27C010 or 27C1001"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        // The full list of names also catches temporary files and chip files under names the row
        // does not mention.
        EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos206.img"}) << c.name;
        // Checked after every row, since some of them name the image itself as the output.
        EXPECT_EQ(testing::ReadFile(image), kTos206) << c.name;
    }
}

// The dump report's verdict comes before any write: split and repair refuse
// what they would carry or leave wrong.
TEST_F(WorkbenchCommands, AnImageWithAProblemIsSplitOnlyAsItIsOnPurpose) {
    Bytes bad = kTos206;
    // Flips a single bit. The offset is even, so the byte belongs to HI, which the message calls
    // chip 0.
    bad[0x3000] ^= 4;
    const fs::path badPath = folder.Write("bad.img", bad);
    const CliRun refused = Cli({"split", badPath});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("bad-rom-crc: The ROM checksum of chip 0"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Repair it first (quenlow-cli repair), or add --as-is"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(folder / "bad-HI.bin"));

    const CliRun asIs = Cli({"split", badPath, "--as-is"});
    ASSERT_EQ(asIs.status, 0) << asIs.err;
    // rfind with position 0 asks whether the text starts so: the warning has to come before the
    // account of the files written.
    EXPECT_EQ(asIs.out.rfind("Split as it is (--as-is), though the dump report finds a problem:\n  bad-rom-crc: ", 0), 0u)
        << asIs.out;
    // Lane takes every second byte from offset 0 of the damaged image, so the flipped bit must be
    // found in the chip file unchanged.
    EXPECT_EQ(testing::ReadFile(folder / "bad-HI.bin"), testing::Lane(bad, 2, 0));

    // Two faults at once. Undoing the swap would still leave the bad checksum, so repair must
    // refuse rather than write a half-repaired image.
    const fs::path swappedBad = folder.Write("swapped-bad.img", testing::ByteSwapped(bad));
    const CliRun repair = Cli({"repair", swappedBad, "-o", folder / "repaired.img"});
    EXPECT_EQ(repair.status, 1);
    EXPECT_NE(repair.err.find("the image still has a problem: bad-rom-crc"), std::string::npos) << repair.err;
    EXPECT_FALSE(fs::exists(folder / "repaired.img"));
}

// Six chips of an image neither the catalogue nor checksums confirm: the
// header tells block 0, nothing tells blocks 1 and 2 apart, nor that the
// chips are one image's. Joined only as they are, and said so.
TEST_F(WorkbenchCommands, AJoinWhoseOrderNothingConfirmsSaysSoAndExitsWith3) {
    // 192 KiB over six chips gives three blocks of two lanes, 32 KiB a chip.
    const fs::path tos104 = folder.Write("tos104.img", testing::TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000}));
    ASSERT_EQ(Cli({"split", tos104, "--chips", "6"}).status, 0);
    // The files are listed in their true order, which is why the joined image can equal the
    // original further down. The same vector then grows from run to run by --as-is, --json and
    // --force.
    std::vector<fs::path> arguments{"join"};
    for (const char* chip : {"block0-HI", "block0-LO", "block1-HI", "block1-LO", "block2-HI", "block2-LO"})
        arguments.push_back(folder / ("tos104-" + std::string(chip) + ".bin"));
    arguments.insert(arguments.end(), {"-o", folder / "joined.img"});
    const CliRun refused = Cli(arguments);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("The chips make an image the catalogue does not know, and they store no checksums."),
              std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("add --as-is to join them as they are"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(folder / "joined.img"));

    arguments.push_back("--as-is");
    const CliRun join = Cli(arguments);
    // Status 3 means that the image was written but nothing confirms it, which differs both from
    // success and from a refusal.
    EXPECT_EQ(join.status, 3) << join.err;
    EXPECT_NE(join.out.find("Joined as they are (--as-is), unconfirmed: The chips make an image the catalogue does not know"),
              std::string::npos) << join.out;
    // The header settles the two chips of block 0. The other four files can stand in 4 x 3 x 2 x 1
    // = 24 orders; without the one given, 23 are left.
    EXPECT_NE(join.out.find("Nothing confirms the order of the blocks: 23 other orders give an image as plausible"),
              std::string::npos) << join.out;
    EXPECT_NE(join.out.find("Check the image on the machine before you burn or keep it."), std::string::npos) << join.out;
    EXPECT_EQ(testing::ReadFile(folder / "joined.img"), testing::ReadFile(tos104));

    // The image from the run before is still there, so --force is needed for the JSON run to get
    // as far as writing.
    arguments.insert(arguments.end(), {"--json", "--force"});
    const CliRun json = Cli(arguments);
    EXPECT_EQ(json.status, 3);
    EXPECT_EQ(Json::parse(json.out)["order_check"], "unconfirmed");
    EXPECT_EQ(Json::parse(json.out)["image_check"], "unknown");
}

// Lanes 0 and 1 of one TT image with lanes 2 and 3 of another, and HI of
// one TOS 1.62 with LO of another: each chip checks out, the header is
// sound, and only the catalogue could tell. Refused, saying what each chip
// is where the catalogue knows; joined with --as-is, and then never called
// confirmed.
TEST_F(WorkbenchCommands, AMixtureOfTwoImagesChipsIsJoinedOnlyAsItIs) {
    // One layout has four lanes and the other two, so the half taken from the second image is
    // lanes 2 and 3 in the first case and lane 1 in the second.
    const auto& tt = testing::LayoutNamed("TOS 3.0x (TT)", "four 128 KiB chips");
    const auto& tos162 = testing::LayoutNamed("TOS 1.06 or 1.62", "two 128 KiB chips");
    // The rows differ in what the catalogue can tell. Knowing two whole images, it just does not
    // know the mixture; knowing each chip, it can say which image a chip came from, and
    // image_check changes from unknown to mixed.
    const struct {
        const ChipLayout* layout;
        bool chipsListed;  // the catalogue lists each chip; otherwise the two images whole
        std::vector<const char*> says;
        const char* imageCheck;
        const char* orderCheck;
    } cases[] = {
        {&tt, false, {"though each chip's checksum holds. Per-chip checksums cannot tell one image's chip from another's"},
         "unknown", "checksums"},
        {&tos162, true,
         {"The chips are chips of different images the catalogue knows (file 1 (HI) is first UK ST HI (a test); "
          "file 2 (LO) is second UK ST LO (a test))",
          "Per-chip checksums cannot tell one image's chip from another's"},
         "mixed", "header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout->images));
        const Bytes first = testing::LayoutImage(*c.layout), second = testing::UnlikeInEveryChip(first, *c.layout);
        const std::size_t lanes = c.layout->lanes;
        std::vector<testing::Listing> listings;
        // For whole images both listings are set here; for chips the list starts empty and the
        // loop below adds one entry a lane.
        if (!c.chipsListed) listings = {{first, "first"}, {second, "second"}};
        std::vector<fs::path> arguments{"join"};
        Bytes mixture(first.size());
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const Bytes& image = lane < lanes / 2 ? first : second;
            const Bytes chip = testing::Lane(image, lanes, lane);
            arguments.push_back(folder.Write("chip" + std::to_string(lane) + ".bin", chip));
            // Builds the expected image by hand, without join: lane 2 of four fills bytes 2, 6, 10
            // and so on from the image this chip was taken from.
            for (std::size_t at = lane; at < mixture.size(); at += lanes) mixture[at] = image[at];
            if (c.chipsListed)
                listings.push_back({chip, lane < lanes / 2 ? "first" : "second", "UK", ChipTag(*c.layout, lane)});
        }
        // Made after the loop, because the chips' listings are complete only then.
        const Catalogue catalogue = testing::CatalogueWith(listings);
        const fs::path joined = folder / "joined.img";
        arguments.insert(arguments.end(), {"-o", joined});

        const CliRun refused = Cli(arguments, catalogue);
        EXPECT_EQ(refused.status, 1);
        for (const char* text : c.says) EXPECT_NE(refused.err.find(text), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("add --as-is to join them as they are"), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(joined));

        arguments.push_back("--as-is");
        const CliRun asIs = Cli(arguments, catalogue);
        // --as-is lets the join go ahead but does not raise its standing: the status stays 3
        // although each chip's checksum holds.
        EXPECT_EQ(asIs.status, 3) << asIs.err;
        EXPECT_NE(asIs.out.find("Joined as they are (--as-is), unconfirmed: "), std::string::npos) << asIs.out;
        EXPECT_NE(asIs.out.find("Per-chip checksums cannot tell one image's chip from another's"), std::string::npos) << asIs.out;
        // The bytes are joined exactly as given, with no attempt to mend the mixture.
        EXPECT_EQ(testing::ReadFile(joined), mixture);

        arguments.insert(arguments.end(), {"--json", "--force"});
        const CliRun json = Cli(arguments, catalogue);
        EXPECT_EQ(json.status, 3);
        EXPECT_EQ(Json::parse(json.out)["image_check"], c.imageCheck);
        EXPECT_EQ(Json::parse(json.out)["order_check"], c.orderCheck);
        // The next layout uses the same output name, and its refused run must find that name free
        // for the check that nothing was written.
        fs::remove(joined);
    }
}

// With --force, the files a set replaces are kept aside until the whole set
// is in place: a later rename that fails puts them back.
TEST_F(WorkbenchCommands, AFailedSplitWithForceLeavesTheFolderAsItWas) {
    // The old HI file could be replaced, being an ordinary file and --force being given. The
    // folder that has LO's name cannot, so the set as a whole fails and HI must keep its three old
    // bytes.
    const fs::path oldHi = folder.Write("tos206-HI.bin", Bytes{'o', 'l', 'd'});
    fs::create_directory(folder / "tos206-LO.bin");
    const CliRun split = Cli({"split", image, "--force"});
    EXPECT_EQ(split.status, 1);
    EXPECT_EQ(testing::ReadFile(oldHi), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(fs::is_directory(folder / "tos206-LO.bin"));
    // The list of names shows that neither a new chip under a temporary name nor a file kept aside
    // is left over.
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"tos206-HI.bin", "tos206-LO.bin", "tos206.img"}));
}

#ifndef _WIN32
// A pipe is read without waiting, and would give its bytes cut short.
TEST_F(WorkbenchCommands, APipeOrADeviceIsNoInput) {
    // No one writes to this pipe, so a command that simply opened it and waited would hang here
    // instead of failing.
    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // /dev/zero never comes to an end, so it must be refused for what it is and not after reading
    // it through.
    for (const fs::path& input : {pipe, fs::path("/dev/zero")}) {
        const CliRun run = Cli({"split", input, "-o", folder.path()});
        EXPECT_EQ(run.status, 1) << input;
        EXPECT_NE(run.err.find("is no regular file (a pipe or a device)"), std::string::npos) << run.err;
    }
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"pipe", "tos206.img"}));
}
#endif

#ifndef _WIN32
// What is not a file is never written over, whatever the command and
// --force: the command refuses, saying what is there and nothing of --force,
// and leaves it be.
TEST_F(WorkbenchCommands, WhatIsNotAFileIsNeverWrittenOver) {
    using testing::NodeKind;
    // Repair needs an image with a fault, or it would refuse for that reason before the target
    // mattered.
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    // The chips for the join rows go into a folder of their own, so that the names beside the
    // image stay free for the split rows.
    ASSERT_EQ(Cli({"split", image, "-o", folder / "chips"}).status, 0);
    // Known, so that join refuses only for the target.
    const Catalogue catalogue = testing::CatalogueWith(kTos206);
    // The words in the last column are compared as part of the whole message, so each kind of node
    // has to be named exactly so.
    const struct {
        const char* command;
        NodeKind kind;
        const char* is;
    } cases[] = {
        {"repair", NodeKind::Device, "a device"}, {"repair", NodeKind::Fifo, "a named pipe (FIFO)"},
        {"fix-crc", NodeKind::Socket, "a socket"}, {"fix-crc", NodeKind::Fifo, "a named pipe (FIFO)"},
        {"set", NodeKind::Fifo, "a named pipe (FIFO)"}, {"set", NodeKind::Device, "a device"},
        {"join", NodeKind::Device, "a device"},   {"split", NodeKind::Fifo, "a named pipe (FIFO)"},
        {"split", NodeKind::Socket, "a socket"},  {"split", NodeKind::Folder, "a folder"},
    };
    for (const auto& c : cases) {
        const std::string command = c.command;
        // Split writes its HI chip beside the image; the others write -o.
        const fs::path target = folder / (command == "split" ? "tos206-HI.bin" : "out.img");
        // Making a device may fail for want of rights, and then the row is passed over. For the
        // other kinds a failure is reported, so that they do not drop out of the test unnoticed.
        if (!testing::MakeNode(c.kind, target)) {
            EXPECT_EQ(c.kind, NodeKind::Device) << "cannot make " << c.is;
            continue;  // only root makes device nodes
        }
        // Taken before the runs, so that a node deleted and made again under the same name would
        // show as a change.
        const auto node = testing::IdentityOf(target);
        const auto names = testing::NamesIn(folder.path());
        // The message must be the same with and without --force: a refusal that suggested --force
        // would promise something the command does not do.
        for (const bool force : {false, true}) {
            SCOPED_TRACE(command + " onto " + c.is + (force ? " with --force" : ""));
            std::vector<fs::path> arguments{c.command};
            // Each command gets an input it would otherwise accept, so the target is the one thing
            // left to refuse.
            if (command == "repair") arguments.insert(arguments.end(), {swapped, "-o", target});
            if (command == "fix-crc") arguments.insert(arguments.end(), {image, "-o", target});
            if (command == "set") arguments.insert(arguments.end(), {image, "-o", target, "--video", "ntsc"});
            if (command == "join")
                arguments.insert(arguments.end(), {folder / "chips" / "tos206-HI.bin", folder / "chips" / "tos206-LO.bin", "-o", target});
            if (command == "split") arguments.push_back(image);
            if (force) arguments.push_back("--force");
            const CliRun run = Cli(arguments, catalogue);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "quenlow-cli " + command + ": " + target.string() + " is " + c.is +
                                   ", not a file: name a file\n");
            EXPECT_EQ(testing::IdentityOf(target), node);
            EXPECT_EQ(testing::NamesIn(folder.path()), names);
        }
        // Clears the name for the next row, as the rows share out.img and tos206-HI.bin. The
        // folder is empty, so a plain remove takes it away too.
        fs::remove(target);
    }
    // The system's own, without --force only.
    const CliRun null = Cli({"repair", swapped, "-o", "/dev/null"}, catalogue);
    EXPECT_EQ(null.status, 1);
    EXPECT_EQ(null.err, "quenlow-cli repair: /dev/null is a device, not a file: name a file\n");
    // For split -o names a folder, so a device there is a mistake in the command line and gives 2,
    // where a command that writes one file gives 1.
    const CliRun split = Cli({"split", image, "-o", "/dev/null"}, catalogue);
    EXPECT_EQ(split.status, 2);
    EXPECT_TRUE(testing::Has(split.err, "-o /dev/null is a device: split writes its chips' files into a folder"))
        << split.err;
}

// A file its user may not write to is one they keep: --force does not
// replace it, and the refusal says why. Run as the user nobody.
TEST_F(WorkbenchCommands, AReadOnlyOutputIsKeptEvenWithForce) {
    // File permissions do not bind root, so the test needs an ordinary user to run as; without one
    // it would show nothing.
    if (!testing::CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const fs::path out = folder.Write("out.img", Bytes(10, 0x77));
    chmod(out.c_str(), 0444);
    // As root, the folder and the file are handed to the user the child becomes. That user may
    // then replace files in the folder, so the refusal must come from the file's own read-only
    // mode and not from the folder's.
    if (geteuid() == 0) {
        for (const fs::path& path : {folder.path(), out}) ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    // Rights are given up in a child process, because the tests that follow in this one may still
    // need them.
    const pid_t unprivileged = fork();
    if (unprivileged == 0) {
        if (!testing::BecomeUnprivileged()) _exit(3);
        const CliRun run = Cli({"repair", swapped, "-o", out, "--force"});
        // The child reports through its exit code: 0 for the expected refusal, 1 for another
        // outcome, 3 when it could not change user. _exit ends it without destructors, so it does
        // not clear away the folder the parent still uses.
        _exit(run.status == 1 &&
                      run.err == "quenlow-cli repair: " + out.string() +
                                     " is read-only: make it writable or name another file\n"
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(unprivileged, &status, 0);
    // A child killed by a signal fails as well, since it did not exit normally.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(testing::ReadFile(out), Bytes(10, 0x77));
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"out.img", "swapped.img", "tos206.img"}));
}

// A folder split made goes again with the chips it could not write: a file
// system of 64 KiB that the 128 KiB chips fill.
TEST_F(WorkbenchCommands, AFolderSplitMadeGoesWhenTheWriteFails) {
    const fs::path small = folder / "small";
    fs::create_directory(small);
    // Mounting needs rights that many systems do not give a test, so a failure skips the test
    // instead of failing it.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const CliRun split = Cli({"split", image, "-o", small / "chips"});
    // The names are read while the file system is still mounted. After umount the folder would
    // show the empty directory beneath it, and the check would pass whatever split had left.
    const auto left = testing::NamesIn(small);
    umount(small.c_str());
    EXPECT_EQ(split.status, 1);
    EXPECT_TRUE(testing::Has(split.err, "No space left on device")) << split.err;
    // Empty means that the chips folder has gone as well, not just the files in it.
    EXPECT_EQ(left, std::vector<std::string>{});
}
#else
// Windows opens a device for these names in any folder, with any ending.
TEST_F(WorkbenchCommands, ADeviceNameIsNeverWrittenOver) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    // nul.img in the test's own folder shows that neither a folder in front, nor an ending, nor
    // small letters turn the name into an ordinary file.
    for (const fs::path& device : {fs::path("NUL"), fs::path("CON"), folder / "nul.img", fs::path("\\\\.\\NUL")}) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(device.string() + (force ? " with --force" : ""));
            std::vector<fs::path> arguments{"repair", swapped, "-o", device};
            if (force) arguments.push_back("--force");
            const CliRun run = Cli(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "quenlow-cli repair: " + device.string() + " is a device, not a file: name a file\n");
        }
    }
    // Nothing may appear for nul.img either, although its folder exists and can be written to.
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"swapped.img", "tos206.img"}));
}

// The read-only attribute is how a user keeps a file: --force does not
// replace it, and the refusal says why.
TEST_F(WorkbenchCommands, AReadOnlyOutputIsKeptEvenWithForce) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const fs::path out = folder.Write("out.img", Bytes(10, 0x77));
    // The run below proves nothing unless the file is read-only, so a failure to set the attribute
    // stops the test.
    ASSERT_TRUE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_READONLY));
    const CliRun run = Cli({"repair", swapped, "-o", out, "--force"});
    // Put back before the checks, because Windows does not let a read-only file simply be deleted
    // when the folder is cleared.
    SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quenlow-cli repair: " + out.string() + " is read-only: make it writable or name another file\n");
    EXPECT_EQ(testing::ReadFile(out), Bytes(10, 0x77));
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"out.img", "swapped.img", "tos206.img"}));
}
#endif

// Split makes its -o folder when it is missing, as --collect does; its
// parent must be there.
TEST_F(WorkbenchCommands, SplitMakesAMissingOutputFolder) {
    // The parent exists, so one level is made. The second run asks for two missing levels and is
    // refused, naming the upper one as the folder that does not exist.
    const CliRun split = Cli({"split", image, "-o", folder / "chips"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(testing::NamesIn(folder / "chips"), (std::vector<std::string>{"tos206-HI.bin", "tos206-LO.bin"}));
    const CliRun deeper = Cli({"split", image, "-o", folder / "missing" / "chips"});
    EXPECT_EQ(deeper.status, 1);
    EXPECT_TRUE(testing::Has(deeper.err, "cannot make the folder " + (folder / "missing" / "chips").string() +
                                             ": the folder " + (folder / "missing").string() + " does not exist\n"))
        << deeper.err;
    // The refused run has not made the folder called missing on its way.
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"chips", "tos206.img"}));
}

// A file named in a folder that is not there is told as that, not in the
// system's words for a failed create.
TEST_F(WorkbenchCommands, AnOutputInAMissingFolderNamesTheFolder) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const CliRun run = Cli({"repair", swapped, "-o", folder / "missing" / "out.img"});
    EXPECT_EQ(run.status, 1);
    // The message is compared whole: it names the output the user asked for and then the folder
    // that is missing, and does not show the temporary file's own name.
    EXPECT_EQ(run.err, "quenlow-cli repair: cannot create a temporary file for " +
                           (folder / "missing" / "out.img").string() + ": the folder " + (folder / "missing").string() +
                           " does not exist\n");
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"swapped.img", "tos206.img"}));
}

TEST_F(WorkbenchCommands, AnExistingOutputIsReplacedOnlyWithForce) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    // Ten bytes of 0x77 cannot be mistaken for an image, so the content tells at once whether the
    // file was replaced.
    const fs::path out = folder.Write("out.img", Bytes(10, 0x77));
    const CliRun refused = Cli({"repair", swapped, "-o", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("exists: add --force to replace it"), std::string::npos) << refused.err;
    // Refusing is not enough: the old bytes must still be there, so the file was not emptied
    // before the check.
    EXPECT_EQ(testing::ReadFile(out), Bytes(10, 0x77));
    EXPECT_EQ(Cli({"repair", swapped, "-o", out, "--force"}).status, 0);
    EXPECT_EQ(testing::ReadFile(out), kTos206);
}

#ifndef _WIN32
// A name that is a link: without --force it exists; with it the link itself
// is replaced by the file, and the file it pointed to keeps its bytes.
TEST_F(WorkbenchCommands, AnOutputThatIsALinkIsReplacedNotFollowed) {
    // Link and target are separate names in one folder, and the target's ten bytes show whether a
    // write went through the link.
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const fs::path target = folder.Write("target.img", Bytes(10, 0x77));
    const fs::path link = folder / "link.img";
    fs::create_symlink(target, link);
    EXPECT_EQ(Cli({"repair", swapped, "-o", link}).status, 1);
    // The refused run must leave a link here, or the run with --force would be tried on something
    // else.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Cli({"repair", swapped, "-o", link, "--force"}).status, 0);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(testing::ReadFile(link), kTos206);
    // Writing through the link would have put the repaired image here.
    EXPECT_EQ(testing::ReadFile(target), Bytes(10, 0x77));
}
#endif

// The output refuses the report (a full disk, a reader gone) after the
// files are in place: they stay, the error names them, and the status is
// neither success nor 1, which says that nothing was written. An existing
// file replaced with --force is replaced all the same.
TEST_F(WorkbenchCommands, FilesWrittenButNotReportedAreNamedWithAStatusOfTheirOwn) {
    const Catalogue catalogue = testing::CatalogueWith(kTos206);
    // Puts both chip files in place: the split rows replace them with --force and the join row
    // reads them.
    ASSERT_EQ(Cli({"split", image}, catalogue).status, 0);
    const fs::path hi = folder / "tos206-HI.bin", lo = folder / "tos206-LO.bin";
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    // The old file repair replaces, checked at the end for the new content.
    const fs::path old = folder.Write("old.img", Bytes(10, 0x77));
    // Six chips of an image nothing lists, joined as they are, which alone
    // would exit 3.
    const fs::path tos104 = folder.Write("tos104.img", testing::TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000}));
    ASSERT_EQ(Cli({"split", tos104, "--chips", "6"}, catalogue).status, 0);
    const fs::path unordered = folder / "unordered.img";
    // Listed in true order with --as-is, so the join goes ahead; it is the one row whose error
    // also says that nothing confirms the image.
    std::vector<fs::path> join{"join"};
    for (const char* chip : {"block0-HI", "block0-LO", "block1-HI", "block1-LO", "block2-HI", "block2-LO"})
        join.push_back(folder / ("tos104-" + std::string(chip) + ".bin"));
    join.insert(join.end(), {"-o", unordered, "--as-is"});
    // The system's own words for a full disk, so the test holds whatever C library is used. It
    // ends with a line break, which the unconfirmed join's row cuts off to continue the sentence
    // with its own warning.
    const std::string full = ", but the report could not be printed: " + std::string(std::strerror(ENOSPC)) + "\n";
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        std::string err;
    } cases[] = {
        {"split over old chips", {"split", image, "--force"},
         "quenlow-cli split: wrote " + hi.string() + " and " + lo.string() + full},
        {"split, JSON", {"split", image, "--force", "--json"},
         "quenlow-cli split: wrote " + hi.string() + " and " + lo.string() + full},
        {"join", {"join", hi, lo, "-o", folder / "joined.img"},
         "quenlow-cli join: wrote " + (folder / "joined.img").string() + full},
        {"join, order unconfirmed", join,
         "quenlow-cli join: wrote " + unordered.string() + full.substr(0, full.size() - 1) +
             "; nothing confirms the image: check it on the machine before you burn or keep "
             "it\n"},
        {"repair over an old file", {"repair", swapped, "-o", old, "--force"},
         "quenlow-cli repair: wrote " + old.string() + full},
        {"fix-crc, JSON", {"fix-crc", image, "-o", folder / "fixed.img", "--json"},
         "quenlow-cli fix-crc: wrote " + (folder / "fixed.img").string() + full},
        {"set", {"set", image, "-o", folder / "set.img", "--video", "ntsc"},
         "quenlow-cli set: wrote " + (folder / "set.img").string() + full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = testing::CliToFullOutput(c.arguments, catalogue);
        // Takes the place of both 0 and 3: the unconfirmed join gives this status too, and leaves
        // its warning to the message.
        EXPECT_EQ(run.status, kWrittenUnreported);
        EXPECT_EQ(run.err, c.err);
    }
    // The replaced file holds the repaired image even though the report of it was lost. fixed.img
    // equals the original because the checksums it was given were right already.
    EXPECT_EQ(testing::ReadFile(old), kTos206);
    EXPECT_EQ(testing::ReadFile(folder / "fixed.img"), kTos206);
    EXPECT_TRUE(fs::is_regular_file(unordered));
}

// The bank files split writes for a switch board: the report and audit call
// each a chip of each image in turn, and join gives one image back at a
// time, as --bank says.
TEST_F(WorkbenchCommands, BankFilesAreChipsOfEachImageAndJoinBankByBank) {
    // The second image differs from the first in each chip, so a chip taken from the wrong bank
    // cannot give the right bytes by chance.
    const ChipLayout& layout = testing::LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips");
    const Bytes other = testing::UnlikeInEveryChip(kTos206, layout);
    const Catalogue catalogue = testing::CatalogueWith({{kTos206}, {other, "test", "DE"}});
    const fs::path second = folder.Write("other.img", other);
    // Two images give one pair of files, named after both stems. Each file has the chip of the
    // first image in bank 0 and that of the second in bank 1.
    ASSERT_EQ(Cli({"split", image, second, "-o", folder / "banks"}, catalogue).status, 0);
    const fs::path hi = folder / "banks" / "tos206+other-HI.bin", lo = folder / "banks" / "tos206+other-LO.bin";

    const CliRun report = Cli({hi}, catalogue);
    EXPECT_TRUE(testing::Has(report.out, "Problem: split-chip: The file holds one chip of a ROM split over several chips: "
                                         "chip HI (even bytes, D15-D8) of the two 128 KiB chips of a 256 KiB TOS 2.05-2.07 "
                                         "image, in a bank file of 2 images' chips"))
        << report.out;
    const CliRun audit = Cli({"audit", folder / "banks"}, catalogue);
    EXPECT_FALSE(testing::Has(audit.out, "not-tos")) << audit.out;
    // A bank is 128 KiB, 0x20000 bytes, so bank 1 runs from 0x20000 to 0x3FFFF. The LO file
    // matches the second image there, and finding its chip in a bank counts as identical: the
    // status is 0.
    const CliRun compare = Cli({"compare", lo, second}, catalogue);
    EXPECT_EQ(compare.status, 0) << compare.out;
    EXPECT_TRUE(testing::Has(compare.out, "Identical, in bank 1 of 2 (bytes 0x20000-0x3FFFF) of a bank file.\n")) << compare.out;

    const fs::path joined = folder / "joined.img";
    // Without --bank join cannot tell which image is wanted, so it refuses and names the banks
    // there are.
    const CliRun whole = Cli({"join", hi, lo, "-o", joined}, catalogue);
    EXPECT_EQ(whole.status, 1);
    EXPECT_TRUE(testing::Has(whole.err, "Join one image at a time, with --bank 0 or --bank 1.")) << whole.err;
    EXPECT_FALSE(fs::exists(joined));
    // The banks count from 0, so bank 2 is the first that two images do not have; its null image
    // marks the row that must fail.
    const struct {
        const char* bank;
        int status;
        const Bytes* image;
    } cases[] = {{"0", 0, &kTos206}, {"1", 0, &other}, {"2", 1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        // --force is there because bank 1 is written over the image bank 0 left.
        const CliRun run = Cli({"join", hi, lo, "-o", joined, "--bank", c.bank, "--force"}, catalogue);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.image) {
            EXPECT_EQ(testing::ReadFile(joined), *c.image);
            EXPECT_EQ(run.out.rfind("Joined 2 chips (bank " + std::string(c.bank) + " of each file) into ", 0), 0u) << run.out;
        }
        else EXPECT_TRUE(testing::Has(run.err, "The files hold 2 banks. Join one image at a time, with --bank 0 or --bank 1.")) << run.err;
    }
    // The whole image is 256 KiB, just as large as a bank file of two 128 KiB chips, so size alone
    // must not make it pass for one.
    const CliRun notBanks = Cli({"join", image, lo, "-o", joined, "--bank", "0", "--force"}, catalogue);
    EXPECT_EQ(notBanks.status, 1);
    // A bank that is no number is a mistake in the command line, hence 2; a bank the files do not
    // have gives 1.
    EXPECT_EQ(Cli({"join", hi, lo, "-o", joined, "--bank", "x"}, catalogue).status, 2);
}

// The chips of an image given by its bare name are named as the user would
// type them, in the reports and the refusals alike.
TEST_F(WorkbenchCommands, ChipsOfABareNameAreNamedWithoutAFolder) {
    // The current folder belongs to the whole process, and the commands run in this process, so
    // they see the bare name too.
    const testing::CurrentFolderMoved inside(folder.path());
    const CliRun split = Cli({"split", "tos206.img"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_TRUE(testing::Has(split.out, "\n  tos206-HI.bin: HI")) << split.out;
    // Split again on purpose: the chips now exist, so the refusal has to name one of them.
    const CliRun again = Cli({"split", "tos206.img"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err.rfind("quenlow-cli split: tos206-HI.bin exists", 0), 0u) << again.err;
    // The folder is repeated as it was typed: "./" in front of the image comes back in front of
    // the chip.
    const CliRun dotted = Cli({"split", "./tos206.img"});
    EXPECT_EQ(dotted.err.rfind("quenlow-cli split: ./tos206-HI.bin exists", 0), 0u) << dotted.err;
}

// split's help names the set it writes for each kind, and its report names
// the set and the image once each, with the article the kind's name takes.
TEST_F(WorkbenchCommands, SplitSaysWhichSetItWrites) {
    // The second text searched for runs over a line break of the help, indent included, so
    // wrapping the help anew means changing it here.
    const CliRun help = Cli({"split", "--help"});
    EXPECT_TRUE(testing::Has(help.out, "one 16-bit chip for a Falcon or EmuTOS 512 KiB")) << help.out;
    EXPECT_TRUE(testing::Has(help.out, "4\n                for a 512 KiB EmuTOS (the TT's lanes)")) << help.out;
    // The rows cover a single 16-bit chip and a pair, and a kind whose name takes "an" beside one
    // that takes "a" with its size.
    const struct {
        const char* images;
        const char* set;
        const char* file;
        std::string said;
    } cases[] = {
        {"EmuTOS 512 KiB", "one 16-bit chip", "emu512-16-bit.bin", "into the one 16-bit chip of an EmuTOS 512 KiB image:\n"},
        {"EmuTOS 256 KiB", "two 128 KiB chips", "emu256-HI.bin", "into the two 128 KiB chips of an EmuTOS 256 KiB image:\n"},
        {"TOS 2.05-2.07", "two 128 KiB chips", "tos206-HI.bin",
         "into the two 128 KiB chips of a 256 KiB TOS 2.05-2.07 image:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.images);
        // The part before the first hyphen is the image's stem: emu512-16-bit.bin gives emu512.
        // Naming the input after it makes split give the file the expected name.
        const std::string stem = std::string(c.file).substr(0, std::string(c.file).find('-'));
        // The last row's stem is tos206, so it writes over the fixture's own image in this test's
        // folder.
        const fs::path input = folder.Write(stem + ".img", testing::LayoutImage(testing::LayoutNamed(c.images, c.set)));
        // Each stem gets a folder of its own, which split makes. --as-is lets the split go ahead
        // whatever the dump report says of an image made for the test.
        const CliRun split = Cli({"split", input, "-o", folder / stem, "--as-is"});
        EXPECT_EQ(split.status, 0) << split.err;
        EXPECT_TRUE(testing::Has(split.out, c.said)) << split.out;
        EXPECT_TRUE(fs::exists(folder / stem / c.file));
    }
}

// set writes a copy with the fields asked for, names each byte it changed,
// and replaces an existing file only with --force.
TEST_F(WorkbenchCommands, SetWritesACopyAndNamesEachByteChanged) {
    const fs::path out = folder / "tos206us.img";
    // The value is given with an equals sign here and as a separate argument below, so both
    // spellings are covered.
    const CliRun run = Cli({"set", image, "-o", out, "--video=ntsc"});
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes expected = kTos206;
    // The byte at 0x1D is the country code times two, plus one for PAL. UK is 3, so PAL is 7 and
    // NTSC is 6.
    expected[0x1D] = 0x06;
    // The changed byte would leave a stored checksum stale, so the expected image has to be sealed
    // again, as set does.
    expected = testing::SealChips(expected, 2);
    EXPECT_EQ(testing::ReadFile(out), expected);
    EXPECT_EQ(testing::ReadFile(image), kTos206);
    EXPECT_EQ(run.out.rfind("Set video PAL to NTSC and stored the ROM checksums again into " + out.string() +
                                ": 262144 bytes, CRC-32 ",
                            0),
              0u)
        << run.out;
    // 0x1D is odd, so only the LO chip changes, and the next byte listed is 0x3FFFD, odd again, in
    // that chip's checksum. The text searched for stops before its values, which are left open.
    EXPECT_TRUE(testing::Has(run.out, "\nBytes changed: 0x1D 07->06 0x3FFFD ")) << run.out;
    EXPECT_TRUE(testing::Has(run.out, "\nVideo: NTSC\n")) << run.out;
    EXPECT_TRUE(testing::Has(run.out, "\nROM checksum: good\n")) << run.out;

    const CliRun again = Cli({"set", image, "-o", out, "--video", "pal", "--json"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(testing::Has(again.err, "exists: add --force to replace it")) << again.err;
    // The refused run asked for PAL, so an NTSC image still in place shows that nothing was
    // written.
    EXPECT_EQ(testing::ReadFile(out), expected);
    const CliRun forced = Cli({"set", image, "-o", out, "--video", "pal", "--json", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    // The source is the untouched PAL image and not the NTSC copy, so asking for PAL changes
    // nothing and yields the original bytes.
    EXPECT_EQ(testing::ReadFile(out), kTos206) << "PAL already: the same bytes";
    const Json json = Json::parse(forced.out);
    EXPECT_EQ(json["command"], "set");
    EXPECT_EQ(json["set"], Json::parse(R"({"video": {"before": "PAL", "after": "PAL"}})"));
    // True although no byte changed: it says that set stored the checksums, not that they came out
    // different.
    EXPECT_EQ(json["checksums_stored"], true);
    EXPECT_EQ(json["changed"], Json::array());
    EXPECT_EQ(json["report"]["dump"]["video"], "PAL");
}

TEST_F(WorkbenchCommands, SetOnEmuTosSaysWhatTheImageTakes) {
    Bytes multi = testing::EmuTosImage(1024 * kKiB, 0x010F, "1.3");
    // An extended header one byte short of the boot delay.
    for (const std::size_t at : {0x38, 0x39, 0x3A}) multi[at] = 0x00;
    // With the three bytes before it zero, the length at 0x38 to 0x3B reads 0x00000018, which is
    // the 24 bytes the refusal below speaks of.
    multi[0x3B] = 0x18;
    const fs::path emuTos = folder.Write("etos1024k.img", multi), out = folder / "etos-uk.img";
    // Asks for the video alone, which a multi-language image cannot take by itself: its header
    // names no country yet.
    const CliRun video = Cli({"set", emuTos, "-o", out, "--video", "ntsc"});
    EXPECT_EQ(video.status, 1);
    EXPECT_EQ(video.err, "quenlow-cli set: This EmuTOS image is multi-language (its header's country code is 127, all): "
                         "it takes its video from the country it starts in, which its header does not name yet. Add "
                         "--country too; --video then wins over the country's video.\n");
    // Capitals are accepted for the country. With both options given, NTSC wins over the PAL that
    // UK would bring.
    const CliRun country = Cli({"set", emuTos, "-o", out, "--country", "UK", "--video", "ntsc", "--json"});
    ASSERT_EQ(country.status, 0) << country.err;
    Bytes expected = multi;
    // 255 is 127 x 2 + 1, all countries and PAL; UK with NTSC is 3 x 2 + 0 = 6. One byte holds
    // both fields, so the JSON has two entries under set but a single change, at offset 29, which
    // is 0x1D.
    expected[0x1D] = 0x06;
    EXPECT_EQ(testing::ReadFile(out), expected);
    const Json json = Json::parse(country.out);
    EXPECT_EQ(json["set"], Json::parse(R"({"video": {"before": "PAL", "after": "NTSC"},
                                           "country": {"before": 127, "after": 3}})"));
    EXPECT_EQ(json["changed"], Json::parse(R"([{"offset": 29, "before": 255, "after": 6}])"));
    // This image stores no checksums, so none are written and the changed byte stays the only
    // difference.
    EXPECT_EQ(json["checksums_stored"], false);
    // The image the fixture helper makes has no length in its extended header.
    const CliRun delay = Cli({"set", emuTos, "-o", folder / "delayed.img", "--boot-delay", "3"});
    EXPECT_EQ(delay.status, 1);
    EXPECT_TRUE(testing::Has(delay.err, "extended header is 24 bytes long and ends before the boot delay")) << delay.err;
    EXPECT_FALSE(fs::exists(folder / "delayed.img"));
}

TEST_F(WorkbenchCommands, SetRefusesABadDumpSayingWhatToDo) {
    Bytes patched = kTos206;
    // An even offset, so the damage lies in chip 0, HI, as the message says.
    patched[0x4000] ^= 0x5A;
    const fs::path bad = folder.Write("bad.img", patched), swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const CliRun crc = Cli({"set", bad, "-o", folder / "out.img", "--video", "ntsc"});
    EXPECT_EQ(crc.status, 1);
    EXPECT_TRUE(testing::Has(crc.err, "quenlow-cli set: The image has a problem, and the image set would keep it:\n  "
                                      "bad-rom-crc: The ROM checksum of chip 0, HI"))
        << crc.err;
    // The advice has two parts because set cannot tell a bad read from a patch made on purpose:
    // read again for the one, store the checksums first for the other.
    EXPECT_TRUE(testing::Has(crc.err, "Read the chip again, or compare with a good dump. If the image was patched on "
                                      "purpose, store its checksums first (quenlow-cli fix-crc).\n"))
        << crc.err;
    // Swapped bytes can be undone, so here the advice is to repair and not to read the chip again.
    const CliRun swap = Cli({"set", swapped, "-o", folder / "out.img", "--video", "ntsc"});
    EXPECT_EQ(swap.status, 1);
    EXPECT_TRUE(testing::Has(swap.err, "\nRepair it first (quenlow-cli repair).\n")) << swap.err;
    // The two runs share this output name, so one check covers both refusals.
    EXPECT_FALSE(fs::exists(folder / "out.img"));
}

#ifndef _WIN32
// A folder its user may not write to gets no file, and none beside it.
TEST_F(WorkbenchCommands, SetIntoAReadOnlyFolderWritesNothing) {
    if (!testing::CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    // The child must be able to enter the folder and read the image, or it would fail before it
    // reached the locked folder and the test would show the wrong refusal.
    chmod(folder.path().c_str(), 0755);
    chmod(image.c_str(), 0644);
    // Readable but not writable. When the test runs as root the folder is also given to root, so
    // the child is not its owner.
    chmod(locked.c_str(), 0555);
    if (geteuid() == 0) ASSERT_EQ(chown(locked.c_str(), 0, 0), 0);
    // The child gives up its rights, runs the command and answers with its exit code: 0 for the
    // expected refusal, 1 for another outcome, 3 if it could not change user.
    const pid_t unprivileged = fork();
    if (unprivileged == 0) {
        if (!testing::BecomeUnprivileged()) _exit(3);
        const CliRun run = Cli({"set", image, "-o", locked / "out.img", "--video", "ntsc"});
        _exit(run.status == 1 && testing::Has(run.err, "quenlow-cli set: cannot create a temporary file for " +
                                                           (locked / "out.img").string())
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(unprivileged, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Read by the parent after the child has ended, so a temporary file left behind would be seen.
    EXPECT_EQ(testing::NamesIn(locked), std::vector<std::string>{});
}
#endif

// The countries set's help lists, typed there, are those the report names.
TEST_F(WorkbenchCommands, SetsHelpListsEveryCountryTheReportNames) {
    // Checks the list in the help against the table the report uses, so a country added to the
    // table without touching the help fails here.
    const CliRun help = Cli({"set", "--help"});
    std::string flat = help.out;
    // The line breaks are dropped, not replaced: the next line's indent supplies the space looked
    // for before a name.
    std::erase(flat, '\n');
    for (const CountryRow& row : kCountries) {
        std::string name(row.country);
        // tolower is defined only for the values of an unsigned char, so the character is
        // converted on the way in.
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The space in front and the comma or space behind make the match exact, so that code 3 is
        // not found in a longer number that starts with 3.
        EXPECT_TRUE(testing::Has(flat, " " + name + " " + std::to_string(row.code) + ",") ||
                    testing::Has(flat, " " + name + " " + std::to_string(row.code) + " "))
            << name << "\n" << help.out;
    }
}

// Each command's help says what its own -o names, and nothing of another's.
TEST_F(WorkbenchCommands, EachCommandHasItsHelp) {
    // Each line is given with its own spacing, so a change in how a help text is aligned has to be
    // made here too.
    const struct {
        const char* command;
        const char* output;
    } commands[] = {
        {"split", "  -o FOLDER     the folder to write the chips' files into, made when missing\n"},
        {"join", "  -o IMAGE     the file to write the joined image to\n"},
        {"repair", "  -o IMAGE    the file to write the repaired image to\n"},
        {"fix-crc", "  -o IMAGE    the file to write the image with its checksums to\n"},
        {"set", "  -o IMAGE              the file to write the image set to\n"},
    };
    for (const auto& c : commands) {
        const CliRun help = Cli({c.command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: quenlow-cli ") + c.command + " ", 0), 0u) << help.out;
        EXPECT_TRUE(testing::Has(help.out, c.output)) << help.out;
        // Looks for every other command's -o line in this help. A line with the same words as this
        // command's own is passed over, since finding it would prove nothing.
        for (const auto& other : commands)
            if (&other != &c && std::string_view(other.output) != c.output)
                EXPECT_FALSE(testing::Has(help.out, other.output)) << c.command << " tells " << other.command << "'s -o";
        EXPECT_FALSE(testing::Has(help.out, "split:")) << help.out;
        // Each command's exit statuses are its own: only join exits with 3.
        EXPECT_EQ(testing::Has(help.out, ", 3 when"), std::string_view(c.command) == "join") << help.out;
        // Line breaks become spaces here, so that a sentence broken between two words can still be
        // found as one.
        std::string flat = help.out;
        std::ranges::replace(flat, '\n', ' ');
        EXPECT_TRUE(testing::Has(flat, ", 4 when the files were written and kept")) << help.out;
    }
}

// A refusal that quotes a problem's text, which says what to do already,
// reads as sentences: none ends ".:" and none says the same again.
TEST_F(WorkbenchCommands, RefusalsAreSentencesSaidOnce) {
    // Gathers refusals from several commands and inputs and checks how they read, not what they
    // say in particular.
    Bytes patched = kTos206;
    patched[0x4000] ^= 0x5A;
    // One input for each reason to refuse: a bad checksum, a lone chip, swapped bytes, a TOS that
    // takes no country, and an archive. None of the runs may write, so they can share one output
    // name.
    const fs::path bad = folder.Write("bad.img", patched),
                   hi = folder.Write("tos206-HI.bin", testing::Lane(kTos206, 2, 0)),
                   swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206)),
                   tos404 = folder.Write("tos404.img", testing::SealChips(testing::TosImage(512 * kKiB, {.version = 0x0404,
                                                                                                      .osConf = 0x00FF}),
                                                                        1)),
                   zip = folder.Write("tos206.zip", testing::MakeArchive(testing::Writer::ZipDeflate,
                                                                         {{"tos206.img", kTos206}})),
                   out = folder / "out.img";
    const std::vector<std::vector<fs::path>> runs = {
        {"set", bad, "-o", out, "--video", "ntsc"},       {"set", hi, "-o", out, "--video", "ntsc"},
        {"set", swapped, "-o", out, "--video", "ntsc"},   {"set", tos404, "-o", out, "--country", "de"},
        {"set", image, "-o", out, "--country", "de"},     {"set", zip, "-o", out, "--video", "ntsc"},
        {"repair", bad, "-o", out},                       {"repair", hi, "-o", out},
        {"fix-crc", hi, "-o", out},                       {"split", bad},
        {"split", zip},                                   {"repair", image, "-o", out},
    };
    // The words of a clause, case and plurals aside: "Read the chips
    // again" says what "read the chip again" says.
    const std::regex word("[A-Za-z0-9-]+"), clauseEnd("[.;:\\n]");
    // Brings a clause to a form that can be compared: small letters, and no final s on words
    // longer than three letters, so "chips" and "chip" are the same. Each word is followed by one
    // space, so the number of spaces is the number of words.
    const auto words = [&word](const std::string& clause) {
        std::string said;
        for (std::sregex_iterator at(clause.begin(), clause.end(), word), end; at != end; ++at) {
            std::string word = at->str();
            std::ranges::transform(word, word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (word.size() > 3 && word.back() == 's') word.pop_back();
            said += word + " ";
        }
        return said;
    };
    for (const auto& arguments : runs) {
        const CliRun run = Cli(arguments);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(testing::Has(run.err, ".:"));
        EXPECT_FALSE(testing::Has(run.err, ".."));
        std::set<std::string> said;
        // The iterator below refers to this string's characters, so it has to stay alive for the
        // whole loop.
        const std::string err = run.err;
        // The -1 asks for the pieces between the matches, which are the clauses, and not for the
        // punctuation that ends them.
        for (std::sregex_token_iterator at(err.begin(), err.end(), clauseEnd, -1), end; at != end; ++at) {
            const std::string clause = words(at->str());
            // Clauses of fewer than four words are left out: "quenlow-cli set" counts two, as the
            // hyphen belongs to the word, and such scraps or parts of file names may well occur
            // twice.
            if (std::ranges::count(clause, ' ') < 4) continue;
            // insert reports false in second when the clause is in the set already, which means
            // the refusal says it twice.
            EXPECT_TRUE(said.insert(clause).second) << "said twice: " << clause;
        }
    }
    EXPECT_FALSE(fs::exists(out));
}

// An archive holds images rather than being one: each workbench command
// says to unpack it, where the report reads it as a folder.
TEST_F(WorkbenchCommands, AnArchiveIsToBeUnpackedFirst) {
    const fs::path zip = folder.Write("tos206.zip", testing::MakeArchive(testing::Writer::ZipDeflate,
                                                                         {{"tos206.img", kTos206}}));
    // The whole message is compared once, for set; the other commands are checked for its main
    // part.
    const std::string says = "quenlow-cli set: " + zip.string() +
                             " is a zip archive, which is no image: unpack it and give the file inside (the report on "
                             "the archive names the images it holds).\n";
    const CliRun set = Cli({"set", zip, "-o", folder / "out.img", "--video", "ntsc"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, says);
    // Join gets the archive twice so that it has two files to join and is refused for what they
    // are.
    for (const std::vector<fs::path>& arguments : std::vector<std::vector<fs::path>>{
             {"split", zip}, {"repair", zip, "-o", folder / "out.img"}, {"fix-crc", zip, "-o", folder / "out.img"},
             {"join", zip, zip, "-o", folder / "out.img"}}) {
        const CliRun run = Cli(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(testing::Has(run.err, " is a zip archive, which is no image: unpack it")) << run.err;
    }
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"tos206.img", "tos206.zip"}));
    // The report on the same archive looks inside and names the image it holds, as the refusal
    // promises.
    const CliRun report = Cli({zip});
    EXPECT_TRUE(testing::Has(report.out, "ROM Name: tos206.img\n")) << report.out;
}

// A field set as it was already is said to be so, whatever it holds.
TEST_F(WorkbenchCommands, SetSaysAFieldLeftAsItWas) {
    // A multi-language image whose extended header is one byte longer than in the test above, so a
    // boot delay can be set at all.
    Bytes multi = testing::EmuTosImage(1024 * kKiB, 0x010F, "1.3");
    multi[0x3B] = 0x19;  // an extended header that reaches the boot delay, 0
    multi[0x4C] = 0x00;
    const fs::path emuTos = folder.Write("etos1024k.img", multi);
    // Asks for the value the image has already. The command still succeeds and writes the copy,
    // but says that the bytes are the same.
    const CliRun same = Cli({"set", emuTos, "-o", folder / "same.img", "--boot-delay", "0"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out.rfind("The image was set so already (boot delay none as it was): wrote the same bytes to ", 0), 0u)
        << same.out;
    const CliRun uk = Cli({"set", emuTos, "-o", folder / "uk.img", "--country", "uk", "--boot-delay", "0"});
    ASSERT_EQ(uk.status, 0) << uk.err;
    // The video was not asked for, yet it is told, because setting a country brings that country's
    // video with it; UK is PAL, so it stays as it was.
    EXPECT_EQ(uk.out.rfind("Set video PAL as it was, country 127 (all) to 3 (UK), boot delay none as it was into ", 0), 0u)
        << uk.out;
    // The country is given by its number, and the report gives its letters back. The boot delay
    // was not asked for here, so the line ends right after the country.
    const CliRun catalan = Cli({"set", emuTos, "-o", folder / "ca.img", "--country", "54"});
    ASSERT_EQ(catalan.status, 0) << catalan.err;
    EXPECT_TRUE(testing::Has(catalan.out, "country 127 (all) to 54 (CA) into ")) << catalan.out;
    EXPECT_TRUE(testing::Has(catalan.out, "\nHeader country code: 54 (CA)\n")) << catalan.out;
}

}  // namespace
}  // namespace quenlow
