#include "inspect/system/OutputFiles.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>

#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/SystemMessageWin32.h"
#include "inspect/system/Text.h"
#include "inspect/system/WideText.h"

namespace quenlow {
namespace {

struct FileCloser {
    void operator()(HANDLE file) const noexcept { CloseHandle(file); }
};
using UniqueFile = std::unique_ptr<std::remove_pointer_t<HANDLE>, FileCloser>;

UniqueFile Owned(HANDLE file) { return UniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file); }

[[noreturn]] void Fail(const std::u16string& path, const char* doing, DWORD error) {
    throw WriteError("cannot " + std::string(doing) + " " + ShownName(path) + ": " + Utf8(SystemMessage(error)));
}

bool Exists(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

using detail::Reached;

// Where each file of a set is, for undoing the set from the write's own code
// or from a console event's handler.
struct Entry {
    std::u16string target, temporary, backup;
    bool hasTemporary = false;  // the new bytes are at `temporary`
    bool placed = false;        // the new bytes are at `target`
    bool hasBackup = false;     // the file `target` held is at `backup`
};

struct Journal {
    std::vector<Entry> entries;
    bool committed = false;     // the whole set is in place: the backups are to go
    std::u16string madeFolder;  // made for the set, to go unless it is in place
};

// Ctrl+C, Ctrl+Break and a closed console window run their handler on a
// thread of their own, while the write goes on: the two take turns.
std::mutex journalLock;
Journal* active = nullptr;  // guarded by journalLock
bool interrupted = false;   // guarded by journalLock

// Ends a set as its journal says: before the whole set is in place, puts the
// folders back as they were; after, removes the replaced files.
void Settle(Journal& journal) {
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
        if (!journal.committed) {
            if (entry->placed) DeleteFileW(Wide(entry->target));
            // Open for writing still, when the interrupt comes mid-write: it
            // goes as its last handle closes, at the latest as the process ends.
            if (entry->hasTemporary) DeleteFileW(Wide(entry->temporary));
            // Should another program have made the target meanwhile, the
            // replaced file stays at its backup name rather than overwrite it.
            if (entry->hasBackup) MoveFileExW(Wide(entry->backup), Wide(entry->target), MOVEFILE_WRITE_THROUGH);
        } else if (entry->hasBackup) {
            DeleteFileW(Wide(entry->backup));
        }
        entry->placed = entry->hasTemporary = entry->hasBackup = false;
    }
    if (!journal.committed && !journal.madeFolder.empty()) RemoveDirectoryW(Wide(journal.madeFolder));
}

BOOL WINAPI SettleOnConsoleEvent(DWORD) {
    const std::lock_guard lock(journalLock);
    if (active != nullptr) {
        Settle(*active);
        interrupted = true;
    }
    return FALSE;  // and on to the handler that ends the process
}

// Settles the journal on a console event, for the length of a write.
class SettleOnInterrupt {
public:
    explicit SettleOnInterrupt(Journal& journal) {
        {
            const std::lock_guard lock(journalLock);
            active = &journal;
            interrupted = false;
        }
        SetConsoleCtrlHandler(SettleOnConsoleEvent, TRUE);
    }
    ~SettleOnInterrupt() {
        SetConsoleCtrlHandler(SettleOnConsoleEvent, FALSE);
        const std::lock_guard lock(journalLock);
        active = nullptr;
    }
    SettleOnInterrupt(const SettleOnInterrupt&) = delete;
    SettleOnInterrupt& operator=(const SettleOnInterrupt&) = delete;
};

// One step of a write (a system call and the journal's note of it), taken
// with the journal locked, so that the handler finds it done or not begun;
// none is taken after an interrupt, should the process outlive it.
class Step {
public:
    Step() : lock_(journalLock) {
        if (interrupted) throw WriteError("the write was interrupted");
    }

private:
    std::lock_guard<std::mutex> lock_;
};

// "TARGET.RANDOM.ENDING": beside the target and telling whose it is. Not a
// dot file, which Wine would show as hidden.
std::u16string NameBeside(const std::u16string& target, const char16_t* ending) {
    return target + u"." + Ascii(detail::RandomNamePart()) + u"." + ending;
}

// Writes `bytes` to a new temporary file beside the target, flushed to disk.
void WriteTemporary(Entry& entry, std::span<const std::uint8_t> bytes, std::size_t index) {
    UniqueFile file;
    {
        const Step step;
        for (int attempt = 1; !file; ++attempt) {
            entry.temporary = NameBeside(entry.target, u"new");
            // Normal attributes, as the file will have in place; shared for
            // deleting, so that the console event's handler can remove it
            // while it is being written.
            file = Owned(CreateFileW(Wide(entry.temporary), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file) {
                entry.hasTemporary = true;
            } else {
                const DWORD error = GetLastError();
                if (!Exists(error) || attempt == detail::kMostNameAttempts)
                    Fail(entry.target, "create a temporary file for", error);
            }
        }
    }
    Reached(detail::WriteStep::Writing, index);
    for (std::size_t at = 0; at < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + at, chunk, &written, nullptr) || written == 0)
            Fail(entry.target, "write", GetLastError());
        at += written;
    }
    if (!FlushFileBuffers(file.get())) Fail(entry.target, "flush", GetLastError());
}

// Moves the file at the target to a backup name beside it, where it stays
// until the whole set is in place.
void MoveAside(Entry& entry, std::size_t index) {
    {
        const Step step;
        for (int attempt = 1; !entry.hasBackup; ++attempt) {
            entry.backup = NameBeside(entry.target, u"old");
            if (MoveFileExW(Wide(entry.target), Wide(entry.backup), MOVEFILE_WRITE_THROUGH)) {
                entry.hasBackup = true;
            } else {
                const DWORD error = GetLastError();
                if (error == ERROR_FILE_NOT_FOUND) return;  // removed meanwhile: nothing to keep
                if (!Exists(error) || attempt == detail::kMostNameAttempts) Fail(entry.target, "replace", error);
            }
        }
    }
    // What was checked may have been swapped meanwhile for a folder or made
    // read-only: what was moved is checked now that no one else can reach it
    // by its name, and the failing set puts it back.
    if (const auto why = WhyNotReplaced(entry.target, TargetAt(entry.backup))) throw WriteError(*why);
    Reached(detail::WriteStep::MovedAside, index);
}

// Renames the temporary file to the target, which must not exist: without
// `replace` a file someone made after the check is theirs, and with it the
// replaced file is already aside. What is there is refused as what it is.
void Place(Entry& entry, bool replace) {
    const Step step;
    if (MoveFileExW(Wide(entry.temporary), Wide(entry.target), MOVEFILE_WRITE_THROUGH)) {
        entry.hasTemporary = false;
        entry.placed = true;
        return;
    }
    const DWORD error = GetLastError();
    if (Exists(error)) detail::CheckTarget(entry.target, replace);
    Fail(entry.target, "rename into", error);
}

// Makes `folder` unless it is one, noting it in the journal.
void MakeFolder(Journal& journal, const std::u16string& folder) {
    const Step step;
    if (CreateDirectoryW(Wide(folder), nullptr)) {
        journal.madeFolder = folder;
        return;
    }
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(Wide(folder));
    if (!Exists(error) || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        Fail(folder, "make the folder", error);
}

}  // namespace

void WriteAllOrNothing(const std::vector<OutputFile>& files, bool replace, const std::u16string& folder) {
    Journal journal;
    journal.entries.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        journal.entries[i].target = files[i].path;
        detail::CheckTarget(files[i].path, replace);
    }
    const SettleOnInterrupt settleOnInterrupt(journal);
    try {
        if (!folder.empty()) MakeFolder(journal, folder);
        for (std::size_t i = 0; i < files.size(); ++i) WriteTemporary(journal.entries[i], files[i].bytes, i);
        Reached(detail::WriteStep::Written, 0);
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (replace) MoveAside(journal.entries[i], i);
            Place(journal.entries[i], replace);
            Reached(detail::WriteStep::Placed, i);
        }
        const Step step;
        journal.committed = true;
    } catch (...) {
        const std::lock_guard lock(journalLock);
        Settle(journal);
        throw;
    }
    Reached(detail::WriteStep::Committed, 0);
    const std::lock_guard lock(journalLock);
    Settle(journal);
}

Target TargetAt(const std::u16string& path) {
    // "\\.\" opens the device namespace: volumes, disks, ports, pipes.
    const auto slash = [&](std::size_t at) { return path.size() > at && (path[at] == u'\\' || path[at] == u'/'); };
    if (slash(0) && slash(1) && path.size() > 2 && path[2] == u'.' && slash(3)) return Target::Device;
    // Known by name alone: opening a port to ask would open the port.
    if (IsWindowsDeviceName(Utf8(FileNamePart(path)))) return Target::Device;
    const DWORD attributes = GetFileAttributesW(Wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return Target::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Target::Folder;
    // Opened for its attributes alone, with every kind of sharing, links
    // followed: what a name leads to shows by its type.
    const UniqueFile file = Owned(CreateFileW(Wide(path), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file && GetFileType(file.get()) == FILE_TYPE_CHAR) return Target::Device;
    if (file && GetFileType(file.get()) == FILE_TYPE_PIPE) return Target::Fifo;
    // Read-only is how a user keeps a file from being replaced, and Windows'
    // own copy and move refuse it so.
    return attributes & FILE_ATTRIBUTE_READONLY ? Target::ReadOnly : Target::File;
}

}  // namespace quenlow
