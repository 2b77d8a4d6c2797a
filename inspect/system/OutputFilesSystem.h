#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inspect/system/UniqueHandle.h"

// The all-or-nothing write's journal, kept by OutputFilesJournal.cpp, and
// the few calls of the system's it makes, made by OutputFilesPosix.cpp and
// OutputFilesWin32.cpp. For those three files only.
namespace quenlow::detail {

// A path as the system's calls take it: UTF-8 bytes on POSIX systems, wide
// characters on Windows. The journal keeps its paths so, made before the
// write begins, so that undoing a set from a POSIX signal handler converts
// nothing and allocates nothing.
using SystemPath = std::filesystem::path::string_type;

// Where each file of a set is, for undoing the set from the write's own code
// or from an interrupt's handler.
struct Entry {
    std::u16string target;  // as the caller named it, for the messages
    SystemPath targetPath, temporary, backup;
    std::optional<unsigned> mode;  // on POSIX systems the replaced file's access bits, kept
    bool hasTemporary = false;     // the new bytes are at `temporary`
    bool placed = false;           // the new bytes are at `target`
    bool hasBackup = false;        // the file `target` held is at `backup`
};

struct Journal {
    std::vector<Entry> entries;
    bool committed = false;    // the whole set is in place: the backups are to go
    bool interrupted = false;  // settled by an interrupt the process outlives: no step may follow
    std::vector<SystemPath> madeFolders;  // made for the set, each inside the one before, to go unless it is in place
};

// Ends a set as its journal says: before the whole set is in place, puts the
// folders back as they were; after, removes the replaced files. Makes only
// the system's calls below that are marked signal-safe.
void Settle(Journal& journal);

// What the interrupt's handler calls while a write runs: settles the set and
// stops what is left of it.
void SettleInterrupted(Journal& journal);

// The system's part.

SystemPath ToSystem(const std::u16string& path);
std::u16string FromSystem(const SystemPath& path);

// A new name beside `target` for one of the write's own files, ending in
// `tail` (random letters, a dot, "new" or "old"): on POSIX systems a dot
// file, hidden, on Windows none, which Wine would show as hidden.
SystemPath NameBeside(const std::u16string& target, const std::string& tail);

// The access bits a new file at `target` keeps from the file it replaces:
// on POSIX systems those of the user's own regular file (without
// set-user-ID bits, which new contents should not inherit); none elsewhere,
// where a new file has normal attributes.
std::optional<unsigned> ModeToKeep(const SystemPath& target);

// The outcome of a call, with the system's error code when it failed.
struct Outcome {
    enum Kind { Done, Exists, Missing, Failed } kind = Done;
    std::uint32_t error = 0;
};

// The system's text for an error code.
std::string ReasonOf(std::uint32_t error);

// Creates a new file at `path` for writing, failing with Exists when there is
// one, with the attributes of a new file, or with `mode` when set. `file`
// holds it whenever it was made, even when its mode could not be set.
struct Created {
    UniqueSystemHandle file;
    Outcome outcome;
};
Created CreateNew(const SystemPath& path, std::optional<unsigned> mode);

// Writes all of `bytes`, then flushes the file to the disk.
Outcome WriteAll(const UniqueSystemHandle& file, std::span<const std::uint8_t> bytes);
Outcome Flush(const UniqueSystemHandle& file);

// Renames without replacing: Exists when `to` exists, Missing when `from`
// does not. Signal-safe.
Outcome RenameNoReplace(const SystemPath& from, const SystemPath& to);

// Signal-safe; what is missing is no failure.
void Remove(const SystemPath& path);
void RemoveFolder(const SystemPath& path);

// Makes a folder: Exists when something is there.
Outcome MakeFolder(const SystemPath& path);

// Brings the renames in `folder` to the disk.
void FlushFolder(const SystemPath& folder);

// Keeps the interrupts from coming between a step's system call and the
// journal's note of it, so that the handler finds every step done or not
// begun. One is held at a time.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// For its life, an interrupt of the program (a signal, a console event)
// first calls SettleInterrupted on `journal`, then ends the program as it
// would have.
class SettleOnInterrupt {
public:
    explicit SettleOnInterrupt(Journal& journal);
    ~SettleOnInterrupt();
    SettleOnInterrupt(const SettleOnInterrupt&) = delete;
    SettleOnInterrupt& operator=(const SettleOnInterrupt&) = delete;
};

}  // namespace quenlow::detail
