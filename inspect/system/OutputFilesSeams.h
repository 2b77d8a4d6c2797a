#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "inspect/system/EnumNames.h"

// What both systems' writes share, and for the tests of OutputFiles the
// points of a write where a test acts, to bring about at a chosen moment
// what users meet by chance (a file that appears after the check, an
// interrupt at each step, a name already taken).
namespace quenlow::detail {

enum class WriteStep {
    Writing,     // file `index`'s temporary file is open and still empty
    Written,     // every temporary file is written and flushed, none renamed
    MovedAside,  // the file that file `index` replaces is at its backup name
    Placed,      // file `index` is at its target
    Flushing,    // every file is at its target, the renames not yet flushed to disk
    Committed,   // the whole set is in place, the replaced files not yet removed
};

// A step's name, for a test's trace.
inline constexpr EnumNames<WriteStep, WriteStep::Committed> kWriteStepNames{
    "Writing", "Written", "MovedAside", "Placed", "Flushing", "Committed"};
inline std::string_view NameOf(WriteStep step) { return kWriteStepNames[step]; }

struct WriteSeams {
    // Called at each step, outside the write's own locks, on its thread.
    void (*reached)(WriteStep step, std::size_t index) = nullptr;
    // The random part of temporary and backup names; the system's by default.
    std::uint64_t (*randomBits)() = nullptr;
};

// Sets the seams of the writes that follow; WriteSeams{} for none.
void SetWriteSeams(const WriteSeams& seams);

// What both systems' writes share of the seams: the step reached, and the
// random part of a temporary or backup name (eight letters and digits).
void Reached(WriteStep step, std::size_t index);
std::string RandomNamePart();

// Throws the refusal for what is at `path` (as WhyNotReplaced says, or, unless
// `replace`, that it exists); returns whether a file is there to replace.
bool CheckTarget(const std::u16string& path, bool replace);

// Names a new temporary or backup file may take before the write gives up:
// each is random, so a taken one means a stale file, and the next is free.
inline constexpr int kMostNameAttempts = 100;

}  // namespace quenlow::detail
