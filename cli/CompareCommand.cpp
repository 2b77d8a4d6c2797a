#include "cli/CompareCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "cli/CommandLine.h"
#include "cli/RemedyText.h"
#include "cli/ReportFormats.h"
#include "inspect/compare/Compare.h"
#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/ReportText.h"
#include "inspect/dump/WholeInput.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"

namespace quenlow {
namespace {

using Json = nlohmann::ordered_json;

// The most ranges the text lists; --json lists them all.
constexpr std::size_t kRangesShown = 100;

// A plain enum, so that its values convert to the int the command returns without a cast.
enum ExitStatus { kIdentical = 0, kDiffer = 1, kTrouble = 2 };

// A whole input file, read as every command reads its inputs.
struct Input {
    std::u16string path;
    // A view into the room that Read was given; it dangles once that room is freed.
    std::span<const std::uint8_t> bytes;
    // Empty when Read returns; Identify fills it in once both files are read.
    DumpIdentity identity;
};

// What each file is; a dump with the reference's bytes is what the
// reference is, found once.
void Identify(const Catalogue& catalogue, Input& dump, Input& reference, bool same) {
    reference.identity = IdentifyDump(catalogue, reference.bytes);
    dump.identity = same ? reference.identity : IdentifyDump(catalogue, dump.bytes);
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
    // The first row that is a whole image and no bad dump wins. A dump that matches only bad or
    // partial rows gives null, and is then compared as a damaged copy of the reference.
    for (const KnownDump* row : dump.known)
        if (!row->badDump && row->part == "whole") return row;
    return nullptr;
}

// What compare finds, once: shown as text or as JSON from it.
struct Outcome {
    std::optional<RepairedToReference> repaired;  // the dump is the reference with faults repair undoes
    const KnownDump* other = nullptr;             // the dump is another image the catalogue knows
    std::optional<SizeDifference> sizes;          // sizes that tell the files apart, or the other way round
    std::optional<Comparison> comparison;         // else byte by byte, chip by chip
    bool Identical() const { return comparison && comparison->Identical(); }
};

Outcome CompareInputs(const Catalogue& catalogue, const Input& dump, const Input& reference, bool same, std::span<std::uint8_t> chipRoom) {
    Outcome outcome;
    // What repair makes of the dump first: a byte-swapped dump can also
    // look like a chip read as a larger EPROM, its upper half blank.
    if (!same) outcome.repaired = RepairsToReference(catalogue, dump.bytes, reference.bytes);
    if (outcome.repaired) return outcome;
    const bool chipFile = IsChipOf(dump.bytes, reference.bytes);
    outcome.other = chipFile || same ? nullptr : OtherKnownImage(dump.identity);
    if (!chipFile && (dump.bytes.size() != reference.bytes.size() || IsTheOtherWayRound(catalogue, dump.bytes, reference.bytes)))
        outcome.sizes = CompareSizes(catalogue, dump.bytes, reference.bytes, chipRoom);
    else
        outcome.comparison = chipFile ? CompareChip(catalogue, dump.bytes, reference.bytes, chipRoom)
                                      : CompareImages(catalogue, dump.bytes, reference.bytes, outcome.other != nullptr, chipRoom);
    return outcome;
}

// Why repair writes nothing of a dump that becomes the reference: repair
// refuses only a repaired image that still has a problem, here the
// reference's own.
std::optional<std::string> RepairRefusal(const RepairedToReference& repaired) {
    if (!repaired.refusedFor) return std::nullopt;
    return "the reference itself has a problem: " + std::string(NameOf(repaired.refusedFor->code)) + ": " +
           repaired.refusedFor->text;
}

Json OutcomeJson(const Input& dump, const Input& reference, const Outcome& outcome) {
    // Every outcome lists its ranges and chips, empty where nothing differs
    // on them.
    Json result{{"identical", outcome.Identical()}, {"dump", Identity(dump)}, {"reference", Identity(reference)},
                {"ranges", Json::array()},         {"chips", Json::array()}};
    if (outcome.repaired) {
        Json steps = Json::array();
        for (const RepairStep& step : outcome.repaired->steps)
            steps.push_back({{"code", std::string(NameOf(step.fault))}, {"text", step.text}, {"done", step.done}});
        const auto refusal = RepairRefusal(*outcome.repaired);
        result["repair"] = {{"steps", steps}, {"refusal", refusal ? Json(*refusal) : Json()}};
        return result;
    }
    if (outcome.sizes) {
        result["sizes"] = {{"code", std::string(CodeOf(outcome.sizes->relation))}, {"text", outcome.sizes->text}};
        return result;
    }
    const Comparison& comparison = *outcome.comparison;
    const ChipLayout& layout = comparison.layout;
    if (comparison.dumpChip) {
        Json dumpChip;
        SetChip(dumpChip, PlaceOf(layout, *comparison.dumpChip));
        dumpChip.update(Json{{"exact", comparison.Identical()},
                             {"read", comparison.largerRead ? Json(*comparison.largerRead) : Json()}});
        result["dump_chip"] = std::move(dumpChip);
    }
    for (const DifferingRange& range : comparison.ranges) {
        Json entry = {{"offset", range.imageOffset}, {"length", range.length}};
        if (comparison.layoutKnown) {
            SetChip(entry, PlaceOf(layout, range.chip));
            entry["chip_offset"] = range.chipOffset;
            entry["lines"] = LineNames(range.lines);
        }
        result["ranges"].push_back(entry);
    }
    for (const auto& chip : comparison.chips) {
        Json diagnosis = {{"code", std::string(CodeOf(chip.diagnosis.fault))},
                          {"text", RemediedText(chip.diagnosis.text, chip.diagnosis.remedy)}};
        if (chip.diagnosis.line) diagnosis["line"] = *chip.diagnosis.line;
        if (chip.diagnosis.value) diagnosis["value"] = *chip.diagnosis.value;
        Json entry;
        SetChip(entry, PlaceOf(layout, chip.chip));
        entry.update(Json{{"bytes", chip.bytes}, {"bits", chip.bits}, {"diagnosis", diagnosis}});
        result["chips"].push_back(std::move(entry));
    }
    return result;
}

std::string OutcomeText(const Input& dump, const Input& reference, const Outcome& outcome) {
    std::string text = IdentityText("Dump: ", dump) + IdentityText("Reference: ", reference);
    if (outcome.repaired) {
        // Each fault in the report's words, and what repair does with the dump.
        std::string done;
        text += "Not identical: the dump is the reference with the faults the report names:\n";
        for (const RepairStep& step : outcome.repaired->steps) {
            text += "  " + std::string(NameOf(step.fault)) + ": " + step.text + '\n';
            done += (done.empty() ? "" : ", then ") + step.done;
        }
        const auto refusal = RepairRefusal(*outcome.repaired);
        return text + "Once repaired (" + done + "), it is the reference" +
               (refusal ? "; quenlow-cli repair refuses it, for " + *refusal + '\n' : ": quenlow-cli repair writes it.\n");
    }
    if (outcome.other) text += "The dump is another image the catalogue knows: " + KnownText(*outcome.other) + '\n';
    if (outcome.sizes) return text + "Not identical: " + outcome.sizes->text + ".\n";
    const Comparison& comparison = *outcome.comparison;
    const ChipLayout& layout = comparison.layout;
    // A chip's file larger than the chip is said to be so with the outcome.
    std::string read;
    if (comparison.dumpChip) {
        text += "The dump is one chip's file, compared with chip " + ChipLabel(layout, *comparison.dumpChip) +
                " of the reference's " + std::string(layout.set) +
                (comparison.Identical() ? ".\n" : ", the one it differs least from: it equals none.\n");
        if (comparison.largerRead) read = ", " + *comparison.largerRead;
    }
    if (comparison.Identical()) return text + "Identical" + read + ".\n";

    std::size_t bytes = 0;
    for (const auto& chip : comparison.chips) bytes += chip.bytes;
    text += "Not identical" + read + ": " + Counted(bytes, "byte differs", "bytes differ");
    text += comparison.layoutKnown ? " on " + std::to_string(comparison.chips.size()) + " of " + SetText(layout) + ".\n"
                                   : "; the reference's chips are unknown.\n";
    text += "Ranges:\n";
    for (std::size_t i = 0; i < std::min(comparison.ranges.size(), kRangesShown); ++i) {
        const DifferingRange& range = comparison.ranges[i];
        text += "  image " + Hex(range.imageOffset) + ": " + Counted(range.length, "byte", "bytes");
        if (comparison.layoutKnown) {
            text += " of chip " + ChipLabel(layout, range.chip) + " from " + Hex(range.chipOffset, 5) + ", lines";
            for (const auto& name : LineNames(range.lines)) text += ' ' + name;
        }
        text += '\n';
    }
    if (comparison.ranges.size() > kRangesShown)
        text += "  and " + std::to_string(comparison.ranges.size() - kRangesShown) + " more (--json lists all)\n";
    text += "Chips:\n";
    for (const auto& chip : comparison.chips)
        text += "  " + ChipLabel(layout, chip.chip) + ": " + Counted(chip.bytes, "byte differs", "bytes differ") + " (" +
                Counted(chip.bits, "bit", "bits") + "): " + std::string(CodeOf(chip.diagnosis.fault)) + ": " +
                RemediedText(chip.diagnosis.text, chip.diagnosis.remedy) + '\n';
    return text;
}

}  // namespace

std::optional<int> RunCompareCommand(const Catalogue& catalogue, const std::vector<std::u16string>& arguments,
                                     TextOutput& out, TextOutput& err) {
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
        Input dump{paths[0], ReadWholeInput(paths[0], {room.get(), kDumpReadLimit + 1}), {}};
        Input reference{paths[1], ReadWholeInput(paths[1], {room.get() + lines(dump.bytes), kDumpReadLimit + 1}), {}};
        const std::size_t chipsAt = lines(dump.bytes) + lines(reference.bytes);
        const bool same = std::ranges::equal(dump.bytes, reference.bytes);
        Identify(catalogue, dump, reference, same);
        const Outcome outcome = CompareInputs(catalogue, dump, reference, same, {room.get() + chipsAt, kRoom - chipsAt});
        WriteLast(out, json ? OutcomeJson(dump, reference, outcome).dump(2, ' ', false, Json::error_handler_t::replace) + '\n'
                            : OutcomeText(dump, reference, outcome));
        return outcome.Identical() ? kIdentical : kDiffer;
    } catch (const UsageError& error) {
        return TellUsageError(CommandId::Compare, error.what(), err);
    } catch (const UnreadableInput& error) {
        err << "quenlow-cli compare: " << error.what() << '\n';
    } catch (const OutputFailure& error) {
        err << "quenlow-cli compare: " << error.what() << '\n';
    } catch (const InspectError& error) {
        err << "quenlow-cli compare: " << Utf8(WithFullStop(error.text())) << '\n';
    }
    return kTrouble;
}

}  // namespace quenlow
