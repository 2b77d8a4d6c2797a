// The commands hold each other to account: one image of every row of the
// chip-layout table, burnt into every EPROM its chips fit, goes through
// split, the dump report, compare, audit, join, --collect, dat and --dat in
// turn, run in process as a user runs them, on real files. Each command
// must say of the files what the one before it made of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspect/dat/DatReading.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/workbench/ChipSets.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::Bytes;
using testing::Has;
using testing::kKiB;

// The EPROMs TOS is burnt into, as their data sheets give them: the whole
// size, and the widths the part is made in (a BYTE pin chooses on the
// 27C400, 27C800 and 27C160). Written here, not taken from split's table,
// so that a wrong size or width there shows.
struct EpromType {
    const char* name;
    std::size_t size;
    bool eightBit, sixteenBit;
};
constexpr EpromType kEpromTypes[] = {
    {"27C256", 32 * kKiB, true, false},     {"27C512", 64 * kKiB, true, false},
    {"27C010", 128 * kKiB, true, false},    {"27C1001", 128 * kKiB, true, false},
    {"27C1024", 128 * kKiB, false, true},   {"27C020", 256 * kKiB, true, false},
    {"27C2001", 256 * kKiB, true, false},   {"27C2048", 256 * kKiB, false, true},
    {"27C040", 512 * kKiB, true, false},    {"27C4001", 512 * kKiB, true, false},
    {"27C4096", 512 * kKiB, false, true},   {"27C4002", 512 * kKiB, false, true},
    {"27C400", 512 * kKiB, true, true},     {"27C080", 1024 * kKiB, true, false},
    {"27C801", 1024 * kKiB, true, false},   {"27C800", 1024 * kKiB, true, true},
    {"27C160", 2048 * kKiB, true, true},
};

bool Holds(const EpromType& eprom, std::size_t width) { return width == 16 ? eprom.sixteenBit : eprom.eightBit; }

// One way of burning one row's image: plain (each file the chip's size),
// padded into the EPROM types of one size (which give the same files), and
// for 16-bit chips byte-swapped too.
struct Case {
    std::size_t layout;                    // the row of kChipLayouts
    std::vector<const EpromType*> eproms;  // none: plain
    bool swap;

    std::size_t Size() const { return eproms.empty() ? 0 : eproms.front()->size; }
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (std::size_t row = 0; row < std::size(kChipLayouts); ++row) {
        const ChipLayout& layout = kChipLayouts[row];
        std::vector<std::vector<const EpromType*>> sizes{{}};
        for (const EpromType& eprom : kEpromTypes) {
            if (!Holds(eprom, layout.width) || eprom.size < ChipSize(layout)) continue;
            if (sizes.back().empty() || sizes.back().front()->size != eprom.size) sizes.emplace_back();
            sizes.back().push_back(&eprom);
        }
        for (const auto& eproms : sizes)
            for (const bool swap : {false, true})
                if (!swap || layout.width == 16) cases.push_back({row, eproms, swap});
    }
    return cases;
}

std::string Alphanumeric(std::string_view text) {
    std::string name;
    for (const char c : text)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name += c;
    return name;
}

std::string EpromsText(const std::vector<const EpromType*>& eproms, const char* between, const char* none) {
    std::string text;
    for (const EpromType* eprom : eproms) text += (text.empty() ? "" : between) + std::string(eprom->name);
    return text.empty() ? none : text;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const ChipLayout& layout = kChipLayouts[info.param.layout];
    return "Row" + std::to_string(info.param.layout) + "_" + Alphanumeric(layout.images) + "_" + Alphanumeric(layout.set) +
           "_" + EpromsText(info.param.eproms, "_", "Plain") + (info.param.swap ? "_Swapped" : "");
}

std::string CaseText(const Case& c) {
    const ChipLayout& layout = kChipLayouts[c.layout];
    return "layout row " + std::to_string(c.layout) + " (" + std::string(layout.images) + ", " + std::string(layout.set) +
           "), " + (c.eproms.empty() ? std::string("no EPROM (plain)") : "EPROM " + EpromsText(c.eproms, " or ", "")) +
           (c.swap ? ", byte-swapped" : "");
}

// A case in failure messages, where GoogleTest would print its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << CaseText(c); }

// TOS 2.06's first 32 header bytes as the UK image has them, typed byte by
// byte rather than built from the header's offsets: the branch over the
// header, the version, the reset code's address, the OS base, the end of its
// variables, the start of the desktop, the magic pointer, the build date
// (BCD, 29 November 1991), UK and PAL, and the same date in GEMDOS form.
constexpr std::uint8_t kTos206UkHead[32] = {
    0x60, 0x2E, 0x02, 0x06, 0x00, 0xE0, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x61, 0x1C,
    0x00, 0xE2, 0x89, 0x0E, 0x00, 0xE4, 0x68, 0xC2, 0x11, 0x29, 0x19, 0x91, 0x00, 0x07, 0x17, 0x7D,
};

// EmuTOS 0.9.10 UK: the catalogue's one whole image listed by its CRC-32
// alone, so that a synthetic image can be it and the naming can be checked
// against the DAT `dat -o` writes of the catalogue itself.
constexpr std::uint32_t kEmuTos0910Crc32 = 0xfc3b9e61;
constexpr std::string_view kEmuTos0910Version = "EmuTOS 0.9.10";

// The image a row holds: DumpImages' for the row, sealed where its chips
// store checksums; TOS 2.05/2.06's with the typed header; EmuTOS 192 KiB's
// forced to the CRC-32 of a real catalogue row.
Bytes ImageOf(const ChipLayout& layout) {
    Bytes image = testing::LayoutImage(layout);
    if (layout.images == "TOS 2.05-2.07") {
        std::copy(std::begin(kTos206UkHead), std::end(kTos206UkHead), image.begin());
        image = testing::SealChips(std::move(image), layout.lanes);
    }
    if (layout.family == RomFamily::EmuTos && layout.imageSize == 192 * kKiB)
        testing::ForceCrc32(image, image.size() - 8, kEmuTos0910Crc32);
    return image;
}

// What a chip's file holds, from the image, as the board wires it: block by
// block, the block's bytes dealt out over the lanes; then the EPROM's blank
// rest, and every word swapped when asked.
Bytes ChipFileBytes(const ChipLayout& layout, const Bytes& image, std::size_t chip, const Case& c) {
    const std::size_t blockSize = layout.imageSize / layout.blocks, block = chip / layout.lanes;
    const Bytes blockBytes(image.begin() + static_cast<std::ptrdiff_t>(block * blockSize),
                           image.begin() + static_cast<std::ptrdiff_t>((block + 1) * blockSize));
    Bytes bytes = testing::Lane(blockBytes, layout.lanes, chip % layout.lanes);
    if (c.Size() != 0) bytes.resize(c.Size(), 0xFF);
    if (c.swap) bytes = testing::ByteSwapped(std::move(bytes));
    return bytes;
}

// A command run, with its command line for the failure messages.
struct Ran {
    std::string line;
    testing::CliRun run;
    Json json;  // the output parsed, or discarded when it is no JSON
};

std::ostream& operator<<(std::ostream& out, const Ran& ran) {
    constexpr std::size_t kShown = 3000;
    return out << "\n  command: " << ran.line << "\n  status: " << ran.run.status << "\n  stderr: " << ran.run.err
               << "\n  stdout: " << ran.run.out.substr(0, kShown) << (ran.run.out.size() > kShown ? "..." : "");
}

Ran RunCli(const std::vector<fs::path>& arguments, const Catalogue& catalogue = BuiltInCatalogue()) {
    Ran ran{"quenlow-cli", testing::Cli(arguments, catalogue), {}};
    for (const auto& argument : arguments) ran.line += " " + argument.string();
    ran.json = Json::parse(ran.run.out, nullptr, false);
    return ran;
}

// Whether the JSON holds `text` as a value anywhere: for the names of
// faults, wherever a command puts them.
bool MentionsValue(const Json& json, const std::string& text) {
    if (json.is_string()) return json.get<std::string>() == text;
    if (json.is_structured())
        for (const auto& item : json) // values of objects, items of arrays
            if (MentionsValue(item, text)) return true;
    return false;
}

// How a command's JSON names a chip: every command alike.
Json PlaceIn(const Json& named) {
    return {{"chip", named.value("chip", Json())}, {"block", named.value("block", Json())}, {"lane", named.value("lane", Json())}};
}

// Whether a list of known dumps in a command's JSON names the row.
bool NamesRow(const Json& known, const KnownDump& row) {
    if (!known.is_array()) return false;
    return std::any_of(known.begin(), known.end(), [&](const Json& match) {
        if (match.is_string()) return match.get<std::string>().starts_with(std::string(row.version) + " ") &&
                                      match.get<std::string>().find(std::string(row.source)) != std::string::npos;
        return match.is_object() && match.value("version", "") == row.version && match.value("source", "") == row.source;
    });
}

// The game and rom of `dat` that hold the image: a rom of its size, a hash
// both list agreeing and none disagreeing.
std::optional<std::pair<std::string, std::string>> GameOf(const Dat& dat, std::size_t size, const DumpHashes& hashes) {
    const auto agrees = [](const std::string& listed, const std::string& given) {
        return listed.empty() || listed == given;
    };
    for (const auto& game : dat.games)
        for (const auto& rom : game.roms)
            if (rom.size == size && (!rom.crc32.empty() || !rom.md5.empty() || !rom.sha1.empty()) &&
                agrees(rom.crc32, hashes.crc32) && agrees(rom.md5, hashes.md5) && agrees(rom.sha1, hashes.sha1))
                return std::pair{game.name, rom.name};
    return std::nullopt;
}

class CrossCommand : public ::testing::TestWithParam<Case> {
protected:
    // The DAT `dat -o` writes of the catalogue, read back: the names every
    // other command must give the catalogue's images.
    static void SetUpTestSuite() {
        const testing::TempFolder folder;
        Ran ran = RunCli({"dat", "-o", folder / "catalogue.dat"});
        ASSERT_EQ(ran.run.status, 0) << ran;
        catalogueDat_ = ReadDatFile((folder / "catalogue.dat").u16string());
    }
    static void TearDownTestSuite() { catalogueDat_.reset(); }

    static inline std::optional<Dat> catalogueDat_;
};

TEST_P(CrossCommand, EveryCommandAgreesWithTheOthers) {
    const Case c = GetParam();
    const ChipLayout& layout = kChipLayouts[c.layout];
    SCOPED_TRACE(CaseText(c));
    ASSERT_TRUE(catalogueDat_);
    const std::size_t chips = ChipCount(layout);
    // A set of one chip is the image itself: nothing to join, and a padded
    // or swapped one is an image to repair.
    const bool padded = c.Size() > ChipSize(layout);
    const bool oneChip = chips == 1, repairable = oneChip && (padded || c.swap);

    const Bytes image = ImageOf(layout);
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), image, true).hashes;
    const testing::TempFolder folder;
    const fs::path imagePath = folder.Write("rom.img", image);
    const fs::path chipFolder = folder / "chips", collected = folder / "collected";

    // The catalogue's row for the image: EmuTOS 192 KiB's is a real one,
    // which `dat -o` names; for every other row one is added with the
    // image's own hashes. `dat -o` writes the built-in rows only, so an added
    // row's name is held to one test: --collect and dat give the same.
    const bool realRow = layout.family == RomFamily::EmuTos && layout.imageSize == 192 * kKiB;
    const std::string version =
        layout.family == RomFamily::EmuTos ? "EmuTOS 1.3.0"
        : layout.family == RomFamily::StBook
            ? "2.08"
            : HexDigits(layout.lastVersion >> 8, 1) + "." + HexDigits(layout.lastVersion & 0xFF, 2);
    const KnownDump addedRow{version, layout.family == RomFamily::EmuTos ? "all" : "UK", "", image.size(), "whole",
                             hashes.crc32, hashes.sha1, hashes.md5, "cross-command suite", "", false};
    const KnownDump* row = &addedRow;
    std::optional<std::pair<std::string, std::string>> catalogueName;  // its game and rom in `dat -o`'s DAT
    if (realRow) {
        const auto real = std::find_if(KnownDumps().begin(), KnownDumps().end(), [](const KnownDump& known) {
            return known.version == kEmuTos0910Version;
        });
        ASSERT_NE(real, KnownDumps().end());
        row = &*real;
        catalogueName = GameOf(*catalogueDat_, image.size(), hashes);
        ASSERT_TRUE(catalogueName) << "the catalogue's DAT holds no rom of the image";
    }
    const Catalogue catalogue = realRow ? BuiltInCatalogue() : BuiltInCatalogue().With({&addedRow, 1});

    // split: one file per chip, each the chip's bytes as the board holds
    // them, for every EPROM type of the size; the set named always, as an
    // image of several layouts splits into the fewest chips unless told.
    // The types of one size give the same files: the commands after split
    // read the first type's.
    std::vector<fs::path> chipFiles;
    std::vector<Json> places;  // split's name and place of each chip
    const std::vector<const EpromType*> eproms = c.eproms.empty() ? std::vector<const EpromType*>{nullptr} : c.eproms;
    for (const EpromType* eprom : eproms) {
        const fs::path into = eprom == eproms.front() ? chipFolder : folder / ("chips-" + std::string(eprom->name));
        std::vector<fs::path> split{"split", imagePath, "--chips", std::to_string(chips), "-o", into, "--json"};
        if (eprom) split.insert(split.end(), {"--eprom", eprom->name});
        if (c.swap) split.push_back("--swap");
        fs::create_directory(into);
        Ran splitRun = RunCli(split, catalogue);
        ASSERT_EQ(splitRun.run.status, 0) << splitRun;
        ASSERT_FALSE(splitRun.json.is_discarded()) << splitRun;
        Json& written = splitRun.json["written"];
        ASSERT_EQ(written.size(), chips) << splitRun;
        for (std::size_t chip = 0; chip < chips; ++chip) {
            const fs::path file = fs::path(written[chip]["path"].get<std::string>()).lexically_normal();
            EXPECT_EQ(written[chip]["block"], chip / layout.lanes) << splitRun;
            EXPECT_EQ(written[chip]["lane"], chip % layout.lanes) << splitRun;
            // By its lane alone, the block beside it.
            const std::string lane = layout.lanes == 4   ? "lane " + std::to_string(chip % 4)
                                     : layout.lanes == 2 ? (chip % 2 == 0 ? "HI" : "LO")
                                                         : "16-bit";
            EXPECT_EQ(written[chip]["chip"], lane) << splitRun;
            EXPECT_TRUE(testing::ReadFile(file) == ChipFileBytes(layout, image, chip, c))
                << "chip " << chip << " holds other bytes than its lane of the image" << splitRun;
            if (into == chipFolder) {
                chipFiles.push_back(file);
                places.push_back(PlaceIn(written[chip]));
            }
        }
        if (into != chipFolder) fs::remove_all(into);
    }

    // The dump report calls each file that chip: the chip of this row's
    // set by its name, read as the EPROM it was padded into, or, where its
    // bytes hold none of the header and no checksum, possibly one chip of
    // this set. A set of one chip is the image, as it is or once
    // repaired.
    std::vector<fs::path> report{"--json"};
    report.insert(report.end(), chipFiles.begin(), chipFiles.end());
    Ran reportRun = RunCli(report, catalogue);
    ASSERT_FALSE(reportRun.json.is_discarded()) << reportRun;
    ASSERT_EQ(reportRun.json.size(), chips) << reportRun;
    const std::string setText = SetText(layout);
    for (std::size_t chip = 0; chip < chips; ++chip) {
        Json& dump = reportRun.json[chip]["dump"];
        if (oneChip) {
            if (!repairable) {
                EXPECT_TRUE(NamesRow(dump["known"], *row)) << reportRun;
                EXPECT_EQ(dump["problems"].size(), 0u) << reportRun;
            } else {
                EXPECT_TRUE(dump["known_repaired"].is_object() && NamesRow(dump["known_repaired"]["known"], *row))
                    << "the report does not know the image once repaired" << reportRun;
                if (c.swap) {
                    EXPECT_TRUE(MentionsValue(dump["problems"], "byte-swapped")) << reportRun;
                }
            }
            continue;
        }
        std::string said;
        for (auto& problem : dump["problems"])
            if (problem["code"] == "split-chip" && problem["text"].is_string()) said = problem["text"];
        const std::string named = "chip " + ChipName(layout, chip) + " of " + setText;
        // Only block 0's chips hold header bytes; the others of a set that
        // stores no checksums can only be told by their size.
        const bool toldBySize = chip >= layout.lanes && !layout.checksummed;
        EXPECT_TRUE(Has(said, named) || (toldBySize && Has(said, "possibly one chip") && Has(said, "one of " + setText)))
            << "the report does not call " << chipFiles[chip] << " " << named << reportRun;
        if (padded && Has(said, named)) {
            EXPECT_TRUE(Has(said, named + ", read as a " + SizeText(c.Size()) + " EPROM with the rest blank"))
                << "the report does not say the chip was read as the EPROM" << reportRun;
        }
    }

    // compare calls each file identical to its chip of the image; a swapped
    // one byte-swapped.
    for (std::size_t chip = 0; chip < chips; ++chip) {
        Ran compare = RunCli({"compare", chipFiles[chip], imagePath, "--json"}, catalogue);
        ASSERT_FALSE(compare.json.is_discarded()) << compare;
        if (c.swap) {
            EXPECT_TRUE(MentionsValue(compare.json, "byte-swapped")) << "compare does not say byte-swapped" << compare;
            EXPECT_EQ(compare.json["identical"], false) << compare;
            continue;
        }
        if (oneChip && padded && compare.json["identical"] != true) {
            // The image followed by the EPROM's blank rest: blank fill, as the report says.
            EXPECT_TRUE(MentionsValue(compare.json, "blank-fill") || MentionsValue(compare.json, "padded")) << compare;
            continue;
        }
        EXPECT_EQ(compare.run.status, 0) << compare;
        EXPECT_EQ(compare.json["identical"], true) << "compare does not call the file identical to its chip" << compare;
        if (!oneChip) {
            EXPECT_EQ(PlaceIn(compare.json["dump_chip"]), places[chip]) << "compare names the chip otherwise than split" << compare;
        }
    }

    // audit of the folder: exactly one item, the chip set (or the image)
    // the catalogue's row names; --collect writes the image once, under the
    // name the catalogue's DAT gives its rom.
    std::vector<fs::path> collect{"audit", chipFolder, "--collect", collected, "--json"};
    if (repairable) collect.push_back("--repair");
    Ran audit = RunCli(collect, catalogue);
    ASSERT_FALSE(audit.json.is_discarded()) << audit;
    EXPECT_EQ(audit.run.status, 0) << audit;
    ASSERT_EQ(audit.json["items"].size(), 1u) << "audit finds other than one item" << audit;
    Json& item = audit.json["items"][0];
    if (!oneChip) {
        EXPECT_EQ(item["status"], "chip-set") << audit;
        std::set<fs::path> parts;
        for (auto& part : item["paths"]) {
            if (!part["path"].is_string()) continue;
            const fs::path path = fs::path(part["path"].get<std::string>()).lexically_normal();
            parts.insert(path);
            const auto chip = std::find(chipFiles.begin(), chipFiles.end(), path);
            if (chip != chipFiles.end())
                EXPECT_EQ(PlaceIn(part), places[static_cast<std::size_t>(chip - chipFiles.begin())])
                    << "audit names the chip otherwise than split" << audit;
        }
        EXPECT_EQ(parts, std::set<fs::path>(chipFiles.begin(), chipFiles.end())) << audit;
        EXPECT_TRUE(NamesRow(item["known"], *row)) << audit;
    } else if (!repairable) {
        EXPECT_EQ(item["status"], "known") << audit;
        EXPECT_TRUE(NamesRow(item["known"], *row)) << audit;
    } else {
        EXPECT_EQ(item["status"], "repairable") << audit;
        EXPECT_TRUE(item["repaired"].is_object() && NamesRow(item["repaired"]["known"], *row)) << audit;
    }

    // join gives the image back byte for byte; for one chip, repair does
    // where the file is not the image already.
    const fs::path joined = folder / "joined.img";
    if (!oneChip) {
        std::vector<fs::path> join{"join"};
        join.insert(join.end(), chipFiles.begin(), chipFiles.end());
        join.insert(join.end(), {"-o", joined, "--json"});
        Ran joinRun = RunCli(join, catalogue);
        EXPECT_EQ(joinRun.run.status, 0) << joinRun;
        EXPECT_EQ(joinRun.json.is_discarded() ? Json() : joinRun.json["order_check"], "confirmed") << joinRun;
        EXPECT_TRUE(testing::ReadFile(joined) == image) << "join does not give the image back" << joinRun;
    } else if (repairable) {
        Ran repair = RunCli({"repair", chipFiles[0], "-o", joined, "--json"}, catalogue);
        EXPECT_EQ(repair.run.status, 0) << repair;
        EXPECT_TRUE(testing::ReadFile(joined) == image) << "repair does not give the image back" << repair;
    }

    const std::vector<std::string> collectedNames = testing::NamesIn(collected);
    ASSERT_EQ(collectedNames.size(), 1u) << audit;
    EXPECT_TRUE(testing::ReadFile(collected / collectedNames[0]) == image) << audit;
    if (catalogueName) {
        EXPECT_EQ(collectedNames[0], catalogueName->second)
            << "--collect names the image otherwise than the catalogue's DAT" << audit;
    }

    // dat PATH names the files' game as --collect names the image, and lists
    // each file with its own hashes; a file to repair is no image as it is,
    // so it is listed as the image it is once repaired, the one to look for.
    const fs::path collectionDat = folder / "collection.dat";
    Ran datRun = RunCli({"dat", chipFolder, "-o", collectionDat}, catalogue);
    ASSERT_EQ(datRun.run.status, 0) << datRun;
    const Dat dat = ReadDatFile(collectionDat.u16string());
    ASSERT_EQ(dat.games.size(), 1u) << datRun;
    EXPECT_EQ(dat.games[0].roms.size(), chips) << datRun;
    if (!oneChip) {
        for (const auto& rom : dat.games[0].roms)
            EXPECT_TRUE(std::ranges::any_of(chipFiles, [&](const fs::path& file) { return file.filename() == rom.name; }))
                << rom.name << " is none of the chips' files" << datRun;
    }
    const fs::path collectedDat = folder / "collected.dat";
    Ran collectedDatRun = RunCli({"dat", collected, "-o", collectedDat}, catalogue);
    ASSERT_EQ(collectedDatRun.run.status, 0) << collectedDatRun;
    const Dat ofCollected = ReadDatFile(collectedDat.u16string());
    ASSERT_EQ(ofCollected.games.size(), 1u) << collectedDatRun;
    for (const Dat* written : {&dat, &ofCollected}) {
        EXPECT_EQ(written->games[0].name + ".img", collectedNames[0])
            << "dat names the image otherwise than --collect" << (written == &dat ? datRun : collectedDatRun);
        if (catalogueName) {
            EXPECT_EQ(written->games[0].name, catalogueName->first)
                << "dat names the image otherwise than the catalogue's DAT" << (written == &dat ? datRun : collectedDatRun);
        }
    }

    // Without the catalogue's row, each DAT dat wrote knows its files again:
    // every file matches a rom of its one game, and the game is complete.
    // Whether chips the catalogue does not know make a set is the audit's
    // own judgement of their order, not the DAT's.
    for (const auto& [files, written] : {std::pair{chipFolder, collectionDat}, std::pair{collected, collectedDat}}) {
        const Dat read = ReadDatFile(written.u16string());
        Ran again = RunCli({"audit", files, "--dat", written, "--json"});
        EXPECT_EQ(again.run.status, 0) << again;
        ASSERT_FALSE(again.json.is_discarded()) << again;
        const std::size_t expected = files == chipFolder ? chips : 1;
        std::size_t matched = 0;
        for (auto& found : again.json["items"]) {
            // A chip set's game lists its chips, not the image they make:
            // the set's parts are matched, not the item.
            const bool set = found["status"] == "chip-set";
            const auto namesGame = [&](Json& known) {
                return std::ranges::any_of(known, [&](const Json& match) {
                    return match.is_object() && match.value("game", "") == read.games[0].name;
                });
            };
            const bool named = set || namesGame(found["known"]) ||
                               (found["repaired"].is_object() && namesGame(found["repaired"]["known"]));
            EXPECT_TRUE(named) << "audit --dat does not match a file to the DAT dat wrote of it" << again;
            if (named) matched += set ? found["paths"].size() : 1;
        }
        EXPECT_EQ(matched, expected) << "audit --dat does not find every file in the DAT dat wrote of them" << again;
        // The file to repair is found as that, the game only to repair.
        EXPECT_EQ(again.json["dats"][0][files == chipFolder && repairable ? "repairable" : "complete"],
                  Json::array({read.games[0].name}))
            << again;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLayoutAndEprom, CrossCommand, ::testing::ValuesIn(Cases()), CaseName);

// Six chips of a TOS 1.0x image the catalogue does not know: nothing tells
// them from a mixture of two images' chips, so join refuses them (exit 1,
// nothing written) and joins them only --as-is, saying nothing confirms the
// order of its blocks (exit 3); audit and dat see six chips, each saying why
// it was not joined. A DAT whose one game lists the six makes them that
// game's one set, complete.
TEST(CrossCommandSets, AnUnknownSetOfSixIsOneSetOnlyWhereADatListsIt) {
    const ChipLayout& layout = testing::LayoutNamed("TOS 1.00-1.04", "six 32 KiB chips");
    const Bytes image = ImageOf(layout);
    const testing::TempFolder folder;
    const fs::path chipFolder = folder / "chips", joined = folder / "joined.img";
    fs::create_directory(chipFolder);
    Ran split = RunCli({"split", folder.Write("rom.img", image), "--chips", "6", "-o", chipFolder, "--json"});
    ASSERT_EQ(split.run.status, 0) << split;
    std::vector<fs::path> join{"join"};
    std::vector<fs::path> chipFiles;
    for (auto& written : split.json["written"]) chipFiles.push_back(written["path"].get<std::string>());
    join.insert(join.end(), chipFiles.begin(), chipFiles.end());
    join.insert(join.end(), {"-o", joined});
    Ran refused = RunCli(join);
    EXPECT_EQ(refused.run.status, 1) << refused;
    EXPECT_TRUE(Has(refused.run.err, "not a mixture of two images'")) << refused;
    EXPECT_FALSE(fs::exists(joined)) << refused;
    join.push_back("--as-is");
    Ran asIs = RunCli(join);
    EXPECT_EQ(asIs.run.status, 3) << asIs;
    EXPECT_TRUE(testing::ReadFile(joined) == image) << asIs;

    Ran audit = RunCli({"audit", chipFolder, "--json"});
    ASSERT_FALSE(audit.json.is_discarded()) << audit;
    ASSERT_EQ(audit.json["items"].size(), 6u) << "audit takes chips nothing confirms as one set" << audit;
    for (auto& item : audit.json["items"]) {
        EXPECT_EQ(item["status"], "chip") << audit;
        EXPECT_TRUE(item["not_joined"].is_string()) << "a chip does not say why it was not joined" << audit;
    }
    Ran dat = RunCli({"dat", chipFolder, "-o", folder / "chips.dat"});
    ASSERT_EQ(dat.run.status, 0) << dat;
    EXPECT_EQ(ReadDatFile((folder / "chips.dat").u16string()).games.size(), 6u) << "dat does not write the six chips audit sees" << dat;

    std::string roms;
    for (const fs::path& file : chipFiles) {
        const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), testing::ReadFile(file), true).hashes;
        roms += "<rom name=\"" + file.filename().string() + "\" size=\"" + std::to_string(ChipSize(layout)) + "\" crc=\"" +
                hashes.crc32 + "\" md5=\"" + hashes.md5 + "\" sha1=\"" + hashes.sha1 + "\"/>";
    }
    const std::string oneGameText = "<?xml version=\"1.0\"?><datafile><header><name>own</name></header>"
                                    "<game name=\"owntos\"><description>owntos</description>" + roms +
                                    "</game></datafile>";
    const fs::path oneGame = folder.Write("one.dat", Bytes(oneGameText.begin(), oneGameText.end()));
    Ran listed = RunCli({"audit", chipFolder, "--dat", oneGame, "--json"});
    ASSERT_FALSE(listed.json.is_discarded()) << listed;
    ASSERT_EQ(listed.json["items"].size(), 1u) << "audit does not see the one set the DAT lists" << listed;
    EXPECT_EQ(listed.json["items"][0]["status"], "chip-set") << listed;
    EXPECT_EQ(listed.json["items"][0]["paths"].size(), 6u) << listed;
    EXPECT_EQ(listed.json["dats"][0]["complete"], Json::array({"owntos"})) << listed;
}

// The suite's EPROMs are split's: every size and width split offers for a
// chip, it offers from the types above and no others.
TEST(CrossCommandEproms, AreTheTypesSplitKnows) {
    for (const EpromType& eprom : kEpromTypes) {
        SCOPED_TRACE(eprom.name);
        const auto known = EpromNamed(eprom.name);
        ASSERT_TRUE(known);
        EXPECT_EQ(known->size, eprom.size);
        EXPECT_EQ(HoldsWidth(*known, 8), eprom.eightBit);
        EXPECT_EQ(HoldsWidth(*known, 16), eprom.sixteenBit);
    }
    for (const std::size_t width : {8u, 16u})
        for (std::size_t size = 1; size <= 64 * 1024 * kKiB; size *= 2)
            for (const std::size_t asked : {size, size + 1}) {
                std::string expected;
                std::size_t smallest = 0;
                std::vector<std::string> names;
                for (const EpromType& eprom : kEpromTypes)
                    if (Holds(eprom, width) && eprom.size >= asked && (smallest == 0 || eprom.size == smallest)) {
                        smallest = eprom.size;
                        names.push_back(eprom.name);
                    }
                for (std::size_t i = 0; i < names.size(); ++i)
                    expected += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
                EXPECT_EQ(EpromTypesFor(width, asked), expected) << width << "-bit, " << asked << " bytes";
            }
}

// What audit --collect --for retroarch writes as tos.img is the image it
// says it chose, as the dump report of the file written says: its hashes,
// and its RetroArch entry naming tos.img and booting it; the image not
// chosen is in hatari/tos, as the report of that file says too.
TEST(CrossCommandFrontEnds, TheTosImgCollectedForRetroArchIsTheImageChosen) {
    const Bytes tos162 = testing::TosImage(256 * kKiB, {.version = 0x0162});
    const Bytes tos206 = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2);
    const Catalogue catalogue = testing::CatalogueWith({{tos162, "1.62"}, {tos206, "2.06"}});
    const testing::TempFolder folder;
    const fs::path roms = folder / "roms", system = folder / "system";
    fs::create_directory(roms);
    folder.Write(roms / "a-tos162.img", tos162);
    folder.Write(roms / "b-tos206.img", tos206);

    const Ran audit = RunCli({"audit", roms, "--collect", system, "--for", "retroarch", "--json"}, catalogue);
    ASSERT_EQ(audit.run.status, 0) << audit;
    const Json& collected = audit.json["collected"];
    ASSERT_EQ(collected["chosen"].size(), 1u) << audit;
    const Json& chosen = collected["chosen"][0];
    EXPECT_EQ(chosen["name"], "tos.img");
    EXPECT_EQ(chosen["reason"], "runs-on-default") << "TOS 2.06 runs on an ST as it is, 1.62 once Hatari switches";
    const Json& image = audit.json["items"][chosen["item"].get<std::size_t>()];
    EXPECT_EQ(image["paths"][0]["path"], (roms / "b-tos206.img").string());

    const Ran report = RunCli({"--json", system / "tos.img"}, catalogue);
    ASSERT_EQ(report.run.status, 0) << report;
    EXPECT_EQ(report.json[0]["dump"]["sha1"], image["sha1"]) << report;
    const Json& frontEnds = report.json[0]["dump"]["frontends"];
    const auto retroarch = std::ranges::find_if(frontEnds, [](const Json& fit) { return fit["name"] == "retroarch"; });
    ASSERT_NE(retroarch, frontEnds.end()) << report;
    EXPECT_EQ((*retroarch)["file"], "tos.img");
    EXPECT_EQ((*retroarch)["boots"], true);

    ASSERT_EQ(chosen["others"].size(), 1u);
    const Json& other = audit.json["items"][chosen["others"][0].get<std::size_t>()];
    std::vector<fs::path> extra;
    for (const auto& entry : fs::directory_iterator(system / "hatari" / "tos")) extra.push_back(entry.path());
    ASSERT_EQ(extra.size(), 1u);
    const Ran otherReport = RunCli({"--json", extra[0]}, catalogue);
    EXPECT_EQ(otherReport.json[0]["dump"]["sha1"], other["sha1"]) << otherReport;
}

}  // namespace
}  // namespace quenlow
