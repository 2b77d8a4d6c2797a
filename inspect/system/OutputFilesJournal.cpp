#include <algorithm>

#include "inspect/system/FileServices.h"
#include "inspect/system/OutputFiles.h"
#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/OutputFilesSystem.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

// The steps of an all-or-nothing write, the same on every system: each
// step a call of the system's and the journal's note of it.
namespace quenlow {
namespace detail {

void Settle(Journal& journal) {
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
        if (!journal.committed) {
            if (entry->placed) Remove(entry->targetPath);
            // On Windows open for writing still, when the interrupt comes
            // mid-write: it goes as its last handle closes, at the latest as
            // the process ends.
            if (entry->hasTemporary) Remove(entry->temporary);
            // Should another program have made the target meanwhile, the
            // replaced file stays at its backup name rather than overwrite it.
            if (entry->hasBackup) RenameNoReplace(entry->backup, entry->targetPath);
        } else if (entry->hasBackup) {
            Remove(entry->backup);
        }
        entry->placed = entry->hasTemporary = entry->hasBackup = false;
    }
    if (!journal.committed)
        for (auto folder = journal.madeFolders.rbegin(); folder != journal.madeFolders.rend(); ++folder) RemoveFolder(*folder);
}

void SettleInterrupted(Journal& journal) {
    Settle(journal);
    journal.interrupted = true;
}

}  // namespace detail

namespace {

using namespace detail;

[[noreturn]] void Fail(const std::u16string& path, const char* doing, const Outcome& outcome) {
    throw WriteError("cannot " + std::string(doing) + " " + ShownName(path) + ": " + ReasonOf(outcome.error));
}

// What is made at `path` cannot be when its folder is not there, which the
// system tells in words of its own ("No such file or directory"): the
// folder is named instead.
[[noreturn]] void FailToMake(const std::u16string& path, const char* doing, const Outcome& outcome) {
    std::u16string made = path;  // a folder may be named with a separator after it
    while (made.size() > 1 && IsFolderSeparator(made.back())) made.pop_back();
    const std::u16string folder = FolderOf(made);
    if (TroubleWith(folder) == PathTrouble::Missing)
        throw WriteError("cannot " + std::string(doing) + " " + ShownName(path) + ": the folder " + ShownName(folder) +
                         " does not exist");
    Fail(path, doing, outcome);
}

// One step, taken with the interrupts held; none is taken after an
// interrupt the process outlives (a console event's handler runs on a
// thread of its own while the write goes on).
class Step {
public:
    explicit Step(const Journal& journal) {
        if (journal.interrupted) throw WriteError("the write was interrupted");
    }

private:
    InterruptsHeld held_;
};

// Writes `bytes` to a new temporary file beside the target, flushed to disk.
void WriteTemporary(const Journal& journal, Entry& entry, std::span<const std::uint8_t> bytes, std::size_t index) {
    UniqueSystemHandle file;
    {
        const Step step(journal);
        for (int attempt = 1; !file; ++attempt) {
            entry.temporary = NameBeside(entry.target, RandomNamePart() + ".new");
            Created created = CreateNew(entry.temporary, entry.mode);
            if (created.file) {
                file = std::move(created.file);
                entry.hasTemporary = true;
                if (created.outcome.kind != Outcome::Done) Fail(entry.target, "write", created.outcome);
            } else if (created.outcome.kind != Outcome::Exists || attempt == kMostNameAttempts) {
                FailToMake(entry.target, "create a temporary file for", created.outcome);
            }
        }
    }
    Reached(WriteStep::Writing, index);
    if (const Outcome written = WriteAll(file, bytes); written.kind != Outcome::Done)
        Fail(entry.target, "write", written);
    if (const Outcome flushed = Flush(file); flushed.kind != Outcome::Done) Fail(entry.target, "flush", flushed);
}

// Moves the file at the target to a backup name beside it, where it stays
// until the whole set is in place.
void MoveAside(const Journal& journal, Entry& entry, std::size_t index) {
    {
        const Step step(journal);
        for (int attempt = 1; !entry.hasBackup; ++attempt) {
            entry.backup = NameBeside(entry.target, RandomNamePart() + ".old");
            const Outcome moved = RenameNoReplace(entry.targetPath, entry.backup);
            if (moved.kind == Outcome::Done)
                entry.hasBackup = true;
            else if (moved.kind == Outcome::Missing)
                return;  // removed meanwhile: nothing to keep
            else if (moved.kind != Outcome::Exists || attempt == kMostNameAttempts)
                Fail(entry.target, "replace", moved);
        }
    }
    // What was checked may have been swapped meanwhile for a FIFO, a device
    // or a folder, which the set would then delete, or made read-only: what
    // was moved is checked now that no one else can reach it by its name,
    // and the failing set puts it back.
    if (const auto why = WhyNotReplaced(entry.target, TargetAt(FromSystem(entry.backup)))) throw WriteError(*why);
    Reached(WriteStep::MovedAside, index);
}

// Renames the temporary file to the target, which must not exist: without
// `replace` a file someone made after the check is theirs, and with it the
// replaced file is already aside. What is there is refused as what it is.
void Place(const Journal& journal, Entry& entry, bool replace) {
    const Step step(journal);
    const Outcome placed = RenameNoReplace(entry.temporary, entry.targetPath);
    if (placed.kind == Outcome::Done) {
        entry.hasTemporary = false;
        entry.placed = true;
        return;
    }
    if (placed.kind == Outcome::Exists) CheckTarget(entry.target, replace);
    Fail(entry.target, "rename into", placed);
}

// The renames reach the disk with their folders, each folder once.
void FlushFolders(const Journal& journal) {
    std::vector<std::u16string> folders;
    for (const auto& entry : journal.entries)
        if (std::u16string folder = FolderOf(entry.target);
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    for (const auto& folder : folders) FlushFolder(ToSystem(folder));
}

// Makes `folder` unless it is one, noting it in the journal.
void MakeFolderOfSet(Journal& journal, const std::u16string& folder) {
    const Step step(journal);
    const SystemPath path = ToSystem(folder);
    const Outcome made = MakeFolder(path);
    if (made.kind == Outcome::Done) {
        journal.madeFolders.push_back(path);
        return;
    }
    if (made.kind != Outcome::Exists || TargetAt(folder) != Target::Folder) FailToMake(folder, "make the folder", made);
}

}  // namespace

void WriteAllOrNothing(const std::vector<OutputFile>& files, bool replace, const std::u16string& folder,
                       const std::vector<std::u16string>& subfolders) {
    Journal journal;
    journal.entries.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        Entry& entry = journal.entries[i];
        entry.target = files[i].path;
        entry.targetPath = ToSystem(entry.target);
        if (CheckTarget(entry.target, replace)) entry.mode = ModeToKeep(entry.targetPath);
    }
    const SettleOnInterrupt settleOnInterrupt(journal);
    try {
        if (!folder.empty()) MakeFolderOfSet(journal, folder);
        for (const auto& subfolder : subfolders) MakeFolderOfSet(journal, subfolder);
        for (std::size_t i = 0; i < files.size(); ++i) WriteTemporary(journal, journal.entries[i], files[i].bytes, i);
        Reached(WriteStep::Written, 0);
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (replace) MoveAside(journal, journal.entries[i], i);
            Place(journal, journal.entries[i], replace);
            Reached(WriteStep::Placed, i);
        }
        // The set is in place once it is on the disk: until the renames are
        // flushed (a slow disk's folder can take seconds), an interrupt
        // still puts everything back.
        Reached(WriteStep::Flushing, 0);
        FlushFolders(journal);
        const Step step(journal);
        journal.committed = true;
    } catch (...) {
        const InterruptsHeld held;
        Settle(journal);
        throw;
    }
    Reached(WriteStep::Committed, 0);
    // Only the replaced files' removal is left, a moment's work: no flush
    // follows it, which would leave a window in which an interrupt ends the
    // program before it says what it wrote. A power cut before the system
    // writes the folders may leave a replaced file under its backup name,
    // as one during the write may leave a temporary file.
    const InterruptsHeld held;
    Settle(journal);
}

}  // namespace quenlow
