#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inspect/dump/DumpReport.h"
#include "inspect/dump/DumpTables.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/workbench/Refusal.h"

// Mending a faulty dump where the fault the report names can be undone:
// bytes swapped in every word, an image repeated to fill the file, an image
// followed by blank fill. A file with several of these faults has each
// undone in turn; the result is checked before it is handed back.
namespace quenlow {

struct RepairStep {
    Problem fault;     // ByteSwapped, OverDump or BlankFill
    std::string text;  // the report's words for the fault
    std::string done;  // "swapped every pair of bytes back"
};

struct RepairResult {
    std::vector<std::uint8_t> image;
    std::vector<RepairStep> steps;  // in the order done
};

// The faults the report names undone in turn, as RepairDump undoes them,
// and nothing checked: no step when none can be undone, and a result that
// may still have a problem.
RepairResult UndoFaults(const Catalogue& catalogue, std::span<const std::uint8_t> dump);

// Throws Refusal, saying why and what to do instead, for a dump with no fault
// that can be undone (a good image, missing bytes, one chip of a set, copies
// that differ or other data after the image, a bad checksum, no image at
// all), and for one whose repaired image still has a problem.
RepairResult RepairDump(const Catalogue& catalogue, std::span<const std::uint8_t> dump);

// A repair refused because the image, once repaired, still has a problem:
// the problem, for a caller that tells it in its own words.
class RepairLeavesProblem : public Refusal {
public:
    RepairLeavesProblem(const std::string& text, DumpProblem left) : Refusal(text), left_(std::move(left)) {}
    const DumpProblem& Left() const { return left_; }

private:
    DumpProblem left_;
};

}  // namespace quenlow
