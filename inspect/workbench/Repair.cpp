#include "inspect/workbench/Repair.h"

#include <algorithm>
#include <optional>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/workbench/Refusal.h"
#include "inspect/workbench/Split.h"

namespace quenlow {
namespace {

// A swapped, over-dumped and blank-filled file has at most these three undone.
constexpr int kMostSteps = 3;

const DumpProblem* Find(const DumpReport& report, Problem code) {
    const auto found = std::find_if(report.problems.begin(), report.problems.end(),
                                    [&](const DumpProblem& problem) { return problem.code == code; });
    return found == report.problems.end() ? nullptr : &*found;
}

// Undoes one fault the report names, in place; nothing when none can be.
std::optional<RepairStep> UndoOne(const DumpReport& report, std::vector<std::uint8_t>& bytes) {
    if (const DumpProblem* swapped = Find(report, Problem::ByteSwapped)) {
        SwapWords(bytes);
        return RepairStep{Problem::ByteSwapped, swapped->text, "swapped every pair of bytes back"};
    }
    const DumpProblem* overDump = Find(report, Problem::OverDump);
    const DumpProblem* cut = overDump ? overDump : Find(report, Problem::BlankFill);
    if (report.heldImageSize && cut) {
        bytes.resize(*report.heldImageSize);
        return RepairStep{cut->code, cut->text,
                          "kept the first " + std::to_string(bytes.size()) + " bytes, " +
                              (overDump ? "the first of the copies" : "the image before the blank fill")};
    }
    return std::nullopt;
}

// The faults undone in turn, and the report on what they leave.
struct Undone {
    RepairResult result;
    DumpReport report;
};

Undone Undo(const Catalogue& catalogue, std::span<const std::uint8_t> dump) {
    Undone undone{{{dump.begin(), dump.end()}, {}}, ReportDump(catalogue, dump, true)};
    for (int i = 0; i < kMostSteps; ++i) {
        auto step = UndoOne(undone.report, undone.result.image);
        if (!step) break;
        undone.result.steps.push_back(std::move(*step));
        undone.report = ReportDump(catalogue, undone.result.image, true);
    }
    return undone;
}

[[noreturn]] void RefuseUnrepairable(const DumpReport& report) {
    if (Find(report, Problem::UnderDump))
        throw Refusal("The file is an under-dump: bytes at its end are missing, and nothing can make them up. Dump the "
                      "ROM again.");
    // A chip read badly is read again, not joined.
    if (Find(report, Problem::BadRomCrc))
        throw Refusal("The ROM checksums do not match: a bad read cannot be repaired.", {RemedyKind::ReadAgain});
    if (Find(report, Problem::SplitChip))
        throw Refusal("The file holds one chip of a split ROM", {RemedyKind::JoinChips});
    if (const DumpProblem* extra = Find(report, Problem::ExtraData))
        throw Refusal(extra->text + " Which part is right, nothing tells: repair does not guess.");
    if (report.problems.empty()) throw Refusal("The image has no fault to repair.");
    throw Refusal("Nothing here can be undone: " + report.problems.front().text);
}

}  // namespace

RepairResult UndoFaults(const Catalogue& catalogue, std::span<const std::uint8_t> dump) {
    return Undo(catalogue, dump).result;
}

RepairResult RepairDump(const Catalogue& catalogue, std::span<const std::uint8_t> dump) {
    auto [result, report] = Undo(catalogue, dump);
    if (result.steps.empty()) RefuseUnrepairable(report);
    if (!report.problems.empty()) {
        std::string done;
        for (const auto& step : result.steps) done += (done.empty() ? "" : ", then ") + step.done;
        throw RepairLeavesProblem("Once repaired (" + done + "), the image still has a problem: " +
                                      std::string(NameOf(report.problems.front().code)) + ": " +
                                      report.problems.front().text + " Nothing was written.",
                                  report.problems.front());
    }
    return std::move(result);
}

}  // namespace quenlow
