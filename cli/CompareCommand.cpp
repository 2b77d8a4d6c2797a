#include "cli/CompareCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "cli/CommandLine.h"
#include "cli/ReportFormats.h"
#include "inspect/compare/Compare.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/ReportText.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/ReadFailure.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"

namespace quenlow {
namespace {

using Json = nlohmann::ordered_json;

// The most ranges the text lists; --json lists them all.
constexpr std::size_t kRangesShown = 100;

enum ExitStatus { kIdentical = 0, kDiffer = 1, kTrouble = 2 };

class Unreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A whole input file, read as the workbench reads its inputs: more than any
// image is refused unread, and a pipe or a device is refused too.
struct Input {
    std::u16string path;
    std::span<const std::uint8_t> bytes;
    DumpIdentity identity;
};

// What a file takes in the room: up to the limit and one byte more, which
// tells a file of the limit from a larger one.
constexpr std::size_t kReadRoom = kDumpReadLimit + 1;

// Reads the file at `path` into `room`, of kReadRoom bytes.
Input Read(const std::u16string& path, std::uint8_t* room) {
    if (IsFolder(path)) throw Unreadable(ShownName(path) + " is a folder, not a file.");
    if (!IsRegularFile(path) && TroubleWith(path) == PathTrouble::Missing)
        throw Unreadable(ShownName(path) + ": " + kNoSuchFile);
    if (IsNoFile(path))
        throw Unreadable(ShownName(path) + " is no regular file (a pipe or a device): save the image to a file first.");
    std::size_t size = 0;
    try {
        size = ReadHead(path, {room, kReadRoom}, FileSharing::Readers);
    } catch (const InspectError& error) {
        throw Unreadable(ShownName(path) + ": " + ReadFailureText(path, error));
    }
    if (size > kDumpReadLimit)
        throw Unreadable(ShownName(path) + " is larger than " + SizeText(kDumpReadLimit) +
                         ", more than any TOS ROM image.");
    return {path, {room, size}, {}};
}

// What each file is; a dump with the reference's bytes is what the
// reference is, found once.
void Identify(Input& dump, Input& reference, bool same) {
    reference.identity = IdentifyDump(reference.bytes);
    dump.identity = same ? reference.identity : IdentifyDump(dump.bytes);
}

std::string Hex(std::size_t value, int digits = 6) { return "0x" + HexDigits(value, digits); }

std::vector<std::string> LineNames(std::uint32_t lines) {
    std::vector<std::string> names;
    for (int line = 31; line >= 0; --line)
        if (lines >> line & 1) names.push_back(LineName('D', line));
    return names;
}

Json Identity(const Input& input) {
    Json known = Json::array();
    for (const KnownDump* row : input.identity.known) known.push_back(KnownText(*row));
    Json identity;
    SetName(identity, "path", input.path);
    identity.update(Json{{"size", input.bytes.size()},
                         {"kind", std::string(NameOf(input.identity.kind).key)},
                         {"known", known}});
    return identity;
}

std::string IdentityText(const char* label, const Input& input) {
    std::string text = std::string(label) + ShownName(input.path) + ": " + Counted(input.bytes.size(), "byte", "bytes") + ", " +
                       std::string(NameOf(input.identity.kind).title) + "; known dump: ";
    if (input.identity.known.empty()) return text + "none\n";
    for (std::size_t i = 0; i < input.identity.known.size(); ++i)
        text += (i ? ", " : "") + KnownText(*input.identity.known[i]);
    return text + '\n';
}

// The image of the catalogue that a dump differing from the reference is:
// another image, never a bad dump of the reference that its source lists.
const KnownDump* OtherKnownImage(const DumpIdentity& dump) {
    for (const KnownDump* row : dump.known)
        if (!row->badDump && row->part == "whole") return row;
    return nullptr;
}

class Compare {
public:
    Compare(Input dump, Input reference, bool same, std::span<std::uint8_t> chipRoom, TextOutput& out, bool json)
        : dump_(std::move(dump)), reference_(std::move(reference)), same_(same), chipRoom_(chipRoom), json_(json),
          out_(out) {}

    int Run() {
        Json result;
        std::string text = IdentityText("Dump: ", dump_) + IdentityText("Reference: ", reference_);
        // What repair makes of the dump first: a byte-swapped dump can also
        // look like a chip read as a larger EPROM, its upper half blank.
        if (const auto repaired = same_ ? std::nullopt : RepairsToReference(dump_.bytes, reference_.bytes))
            return Repaired(*repaired, text);
        const bool chipFile = IsChipOf(dump_.bytes, reference_.bytes);
        const KnownDump* other = chipFile || same_ ? nullptr : OtherKnownImage(dump_.identity);
        const bool otherKnown = other != nullptr;
        if (otherKnown) text += "The dump is another image the catalogue knows: " + KnownText(*other) + '\n';
        const bool sizesDiffer = dump_.bytes.size() != reference_.bytes.size();
        if (!chipFile && (sizesDiffer || IsTheOtherWayRound(dump_.bytes, reference_.bytes))) {
            const SizeDifference sizes = CompareSizes(dump_.bytes, reference_.bytes, chipRoom_);
            result = Header(false);
            result["sizes"] = {{"code", std::string(CodeOf(sizes.relation))}, {"text", sizes.text}};
            return Finish(result, text + "Not identical: " + sizes.text + ".\n", kDiffer);
        }
        const Comparison comparison = chipFile ? CompareChip(dump_.bytes, reference_.bytes, chipRoom_)
                                               : CompareImages(dump_.bytes, reference_.bytes, otherKnown, chipRoom_);
        const ChipLayout& layout = comparison.layout;
        result = Header(comparison.Identical());
        // A chip's file larger than the chip is said to be so with the outcome.
        std::string read;
        if (comparison.dumpChip) {
            const std::string tag = ChipTag(layout, *comparison.dumpChip);
            result["dump_chip"] = {{"chip", tag},
                                   {"exact", comparison.Identical()},
                                   {"read", comparison.largerRead ? Json(*comparison.largerRead) : Json()}};
            text += "The dump is one chip's file, compared with chip " + tag + " of the reference's " +
                    std::string(layout.set) +
                    (comparison.Identical() ? ".\n" : ", the one it differs least from: it equals none.\n");
            if (comparison.largerRead) read = ", " + *comparison.largerRead;
        }
        if (comparison.Identical()) return Finish(result, text + "Identical" + read + ".\n", kIdentical);

        std::size_t bytes = 0;
        for (const auto& chip : comparison.chips) bytes += chip.bytes;
        text += "Not identical" + read + ": " + Counted(bytes, "byte differs", "bytes differ");
        text += comparison.layoutKnown ? " on " + std::to_string(comparison.chips.size()) + " of " + SetText(layout) + ".\n"
                                       : "; the reference's chips are unknown.\n";
        text += "Ranges:\n";
        for (std::size_t i = 0; i < comparison.ranges.size(); ++i) {
            const DifferingRange& range = comparison.ranges[i];
            const std::size_t lane = range.chip % layout.lanes, block = range.chip / layout.lanes;
            Json entry = {{"offset", range.imageOffset}, {"length", range.length}};
            if (comparison.layoutKnown) {
                entry["chip"] = ChipTag(layout, range.chip);
                entry["lane"] = lane;
                entry["block"] = block;
                entry["chip_offset"] = range.chipOffset;
                entry["lines"] = LineNames(range.lines);
            }
            result["ranges"].push_back(entry);
            if (i == kRangesShown) text += "  and " + std::to_string(comparison.ranges.size() - i) + " more (--json lists all)\n";
            if (i >= kRangesShown) continue;
            text += "  image " + Hex(range.imageOffset) + ": " + Counted(range.length, "byte", "bytes");
            if (comparison.layoutKnown) {
                text += " of chip " + ChipTag(layout, range.chip) + " from " + Hex(range.chipOffset, 5) + ", lines";
                for (const auto& name : LineNames(range.lines)) text += ' ' + name;
            }
            text += '\n';
        }
        text += "Chips:\n";
        for (const auto& chip : comparison.chips) {
            const std::string tag = ChipTag(layout, chip.chip);
            Json diagnosis = {{"code", std::string(CodeOf(chip.diagnosis.fault))}, {"text", chip.diagnosis.text}};
            if (chip.diagnosis.line) diagnosis["line"] = *chip.diagnosis.line;
            if (chip.diagnosis.value) diagnosis["value"] = *chip.diagnosis.value;
            result["chips"].push_back({{"chip", tag},
                                       {"lane", chip.chip % layout.lanes},
                                       {"block", chip.chip / layout.lanes},
                                       {"bytes", chip.bytes},
                                       {"bits", chip.bits},
                                       {"diagnosis", diagnosis}});
            text += "  " + tag + ": " + Counted(chip.bytes, "byte differs", "bytes differ") + " (" +
                    Counted(chip.bits, "bit", "bits") + "): " +
                    std::string(CodeOf(chip.diagnosis.fault)) + ": " + chip.diagnosis.text + '\n';
        }
        return Finish(result, text, kDiffer);
    }

private:
    // A dump that the report's repairs make into the reference: each fault
    // in the report's words, and what repair does with the dump.
    int Repaired(const RepairedToReference& repaired, std::string text) {
        Json result = Header(false);
        Json steps = Json::array();
        std::string done;
        text += "Not identical: the dump is the reference with the faults the report names:\n";
        for (const RepairStep& step : repaired.steps) {
            steps.push_back({{"code", std::string(NameOf(step.fault))}, {"text", step.text}, {"done", step.done}});
            text += "  " + std::string(NameOf(step.fault)) + ": " + step.text + '\n';
            done += (done.empty() ? "" : ", then ") + step.done;
        }
        result["repair"] = {{"steps", steps}, {"refusal", repaired.refusal ? Json(*repaired.refusal) : Json()}};
        text += "Once repaired (" + done + "), it is the reference" +
                (repaired.refusal ? "; quenlow-cli repair refuses it: " + *repaired.refusal + '\n'
                                  : ": quenlow-cli repair writes it.\n");
        return Finish(result, text, kDiffer);
    }

    // Every outcome lists its ranges and chips, empty where nothing differs
    // on them.
    Json Header(bool identical) const {
        return {{"identical", identical}, {"dump", Identity(dump_)}, {"reference", Identity(reference_)},
                {"ranges", Json::array()}, {"chips", Json::array()}};
    }

    int Finish(const Json& result, const std::string& text, int status) {
        WriteLast(out_, json_ ? result.dump(2, ' ', false, Json::error_handler_t::replace) + '\n' : text);
        return status;
    }

    Input dump_, reference_;
    bool same_;  // the dump has the reference's bytes
    std::span<std::uint8_t> chipRoom_;
    bool json_;
    TextOutput& out_;
};

}  // namespace

std::optional<int> RunCompareCommand(const std::vector<std::u16string>& arguments, TextOutput& out,
                                     TextOutput& err) {
    if (arguments.empty() || arguments[0] != u"compare") return std::nullopt;
    try {
        const ParsedLine parsed = ParseCommandLine(CommandId::Compare, std::span(arguments).subspan(1));
        if (parsed.help) {
            WriteLast(out, HelpText(CommandId::Compare));
            return kIdentical;
        }
        const std::vector<std::u16string>& paths = parsed.operands;
        const bool json = parsed.Has(OptionId::Json);
        if (paths.size() != 2)
            throw UsageError("compare takes two files, DUMP and REFERENCE, not " + std::to_string(paths.size()));
        // Both files and the chips the comparison copies out of them in one
        // room, each from the first cache line after the one before, never
        // cleared by the program: two 512 KiB images and their chips fill
        // one huge page where the system gives them. A file the room keeps
        // ends by the limit, a whole number of lines, and the chips take at
        // most twice the larger file.
        static_assert(kDumpReadLimit % 64 == 0);
        constexpr std::size_t kRoom = 4 * kDumpReadLimit;
        const auto lines = [](std::span<const std::uint8_t> bytes) { return (bytes.size() + 63) / 64 * 64; };
        const ReadRoom room = NewRoom<std::uint8_t>(kRoom);
        Input dump = Read(paths[0], room.get());
        Input reference = Read(paths[1], room.get() + lines(dump.bytes));
        const std::size_t chipsAt = lines(dump.bytes) + lines(reference.bytes);
        const bool same = std::ranges::equal(dump.bytes, reference.bytes);
        Identify(dump, reference, same);
        return Compare(std::move(dump), std::move(reference), same, {room.get() + chipsAt, kRoom - chipsAt}, out,
                       json)
            .Run();
    } catch (const UsageError& error) {
        return TellUsageError(CommandId::Compare, error.what(), err);
    } catch (const Unreadable& error) {
        err << "quenlow-cli compare: " << error.what() << '\n';
    } catch (const OutputFailure& error) {
        err << "quenlow-cli compare: " << error.what() << '\n';
    } catch (const InspectError& error) {
        err << "quenlow-cli compare: " << Utf8(WithFullStop(error.text())) << '\n';
    }
    return kTrouble;
}

}  // namespace quenlow
