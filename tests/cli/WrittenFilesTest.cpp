#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "inspect/dump/DumpReport.h"
#include "inspect/system/OutputFilesSeams.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

// What every command that writes holds to: the file in place must read back
// as written, and an input is never written over.
namespace quenlow {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const Bytes kTos206 = SealChips(TosImage(256 * kKiB, {.version = 0x0206}), 2);

// The file a disk stores other bytes in than it was given, as a failing
// disk or a file system that loses writes would: its first byte is changed
// once the whole set is in place.
fs::path changedOnDisk;

void ChangeWhenInPlace(detail::WriteStep step, std::size_t) {
    if (step != detail::WriteStep::Committed) return;
    std::fstream file(changedOnDisk, std::ios::in | std::ios::out | std::ios::binary);
    const char first = static_cast<char>(file.get());
    file.seekp(0);
    file.put(static_cast<char>(first ^ 0x01));
}

struct ChangedOnDisk {
    explicit ChangedOnDisk(const fs::path& path) {
        changedOnDisk = path;
        detail::SetWriteSeams({ChangeWhenInPlace});
    }
    ~ChangedOnDisk() { detail::SetWriteSeams({}); }
    ChangedOnDisk(const ChangedOnDisk&) = delete;
    ChangedOnDisk& operator=(const ChangedOnDisk&) = delete;
};

// A clrmamepro DAT whose one rom is `image`, named `rom`.
Bytes DatNaming(const Bytes& image, const std::string& rom) {
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), image, true).hashes;
    const std::string text = "clrmamepro (\n\tname \"System\"\n)\n\ngame (\n\tname \"TOS\"\n\trom ( name " + rom +
                             " size " + std::to_string(image.size()) + " crc " + hashes.crc32 + " md5 " + hashes.md5 +
                             " sha1 " + hashes.sha1 + " )\n)\n";
    return {text.begin(), text.end()};
}

TEST(WrittenFiles, AFileThatDoesNotReadBackAsWrittenIsSaidToBeSoByEveryCommand) {
    TempFolder folder;
    const fs::path image = folder.Write("tos206.img", kTos206);
    const fs::path hi = folder.Write("hi.bin", Lane(kTos206, 2, 0)), lo = folder.Write("lo.bin", Lane(kTos206, 2, 1));
    const fs::path swapped = folder.Write("swapped.img", ByteSwapped(kTos206));
    const fs::path roms = folder / "roms", out = folder / "out";
    fs::create_directory(roms);
    folder.Write(roms / "tos206.img", kTos206);
    // A DAT that names the image, so that the audit collects it.
    const fs::path dat = folder.Write("System.dat", DatNaming(kTos206, "tos206.img"));
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        fs::path changed;
    } cases[] = {
        {"split", {"split", image, "-o", out}, out / "tos206-HI.bin"},
        {"join", {"join", hi, lo, "--as-is", "-o", out / "joined.img"}, out / "joined.img"},
        {"repair", {"repair", swapped, "-o", out / "repaired.img"}, out / "repaired.img"},
        {"fix-crc", {"fix-crc", image, "-o", out / "fixed.img"}, out / "fixed.img"},
        {"set", {"set", image, "-o", out / "set.img", "--video", "ntsc"}, out / "set.img"},
        {"dat of the catalogue", {"dat", "-o", out / "catalogue.dat"}, out / "catalogue.dat"},
        {"dat of a collection", {"dat", roms, "-o", out / "roms.dat"}, out / "roms.dat"},
        {"audit --collect", {"audit", roms, "--dat", dat, "--collect", out / "collected"}, out / "collected" / "tos206.img"},
        {"audit --collect --for",
         {"audit", roms, "--dat", dat, "--collect", out / "system", "--for", "retroarch"},
         out / "system" / "tos.img"},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        fs::create_directory(out);
        const ChangedOnDisk changed(c.changed);
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out << run.err;
        EXPECT_TRUE(Has(run.err, c.changed.string() + " does not read back as written: check the disk"))
            << c.name << "\n" << run.err;
        // Left in place for the user to check, never taken for good.
        EXPECT_TRUE(fs::exists(c.changed)) << c.name;
        EXPECT_FALSE(Has(run.out, "Wrote ")) << c.name << "\n" << run.out;
    }
}

// A DAT of a collection written over one of the collection's own files,
// with permission to replace files: the file stays as it was.
TEST(WrittenFiles, ADatIsNeverWrittenOverAnInput) {
    TempFolder folder;
    const fs::path roms = folder / "roms";
    fs::create_directory(roms);
    const fs::path image = folder.Write(roms / "tos206.img", kTos206);
    const CliRun run = Cli({"dat", roms, "-o", image, "--force"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, image.string() + " is one of the inputs: an input is never written over")) << run.err;
    EXPECT_EQ(ReadFile(image), kTos206);
}

// The DAT an audit matches against is read too: collecting into its folder,
// with permission to replace files, under a rom name that is the DAT's own,
// leaves the DAT as it was.
TEST(WrittenFiles, CollectingNeverWritesOverTheDatItReads) {
    TempFolder folder;
    const fs::path roms = folder / "roms", target = folder / "system";
    fs::create_directories(roms);
    fs::create_directories(target);
    folder.Write(roms / "tos206.img", kTos206);
    const Bytes datBytes = DatNaming(kTos206, "System.dat");
    const fs::path dat = folder.Write(target / "System.dat", datBytes);
    const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", target, "--force"});
    EXPECT_TRUE(Has(run.out, dat.string() + " is one of the inputs: an input is never written over")) << run.out;
    EXPECT_EQ(ReadFile(dat), datBytes);
}

}  // namespace
}  // namespace quenlow
