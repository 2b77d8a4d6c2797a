#include "inspect/system/OutputFiles.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "inspect/system/OutputFilesSystem.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/SystemMessageWin32.h"
#include "inspect/system/Text.h"
#include "inspect/system/WideText.h"

namespace quenlow {
namespace detail {
namespace {

// The outcome of a call that returned whether it was `done`, else as GetLastError says.
Outcome Result(bool done) {
    if (done) return {};
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return {Outcome::Exists, error};
    if (error == ERROR_FILE_NOT_FOUND) return {Outcome::Missing, error};
    return {Outcome::Failed, error};
}

// Ctrl+C, Ctrl+Break and a closed console window run their handler on a
// thread of their own, while the write goes on: the two take turns.
std::mutex journalLock;
Journal* active = nullptr;  // guarded by journalLock

BOOL WINAPI SettleOnConsoleEvent(DWORD) {
    const std::lock_guard lock(journalLock);
    if (active != nullptr) SettleInterrupted(*active);
    return FALSE;  // and on to the handler that ends the process
}

}  // namespace

SystemPath ToSystem(const std::u16string& path) { return Wide(path); }
std::u16string FromSystem(const SystemPath& path) { return FromWide(path); }

// "TARGET.RANDOM.ENDING": beside the target and telling whose it is.
SystemPath NameBeside(const std::u16string& target, const std::string& tail) {
    return ToSystem(target + u"." + Ascii(tail));
}

std::optional<unsigned> ModeToKeep(const SystemPath&) { return std::nullopt; }

std::string ReasonOf(std::uint32_t error) { return Utf8(SystemMessage(error)); }

Created CreateNew(const SystemPath& path, std::optional<unsigned>) {
    // Normal attributes, as the file will have in place; shared for
    // deleting, so that the console event's handler can remove it while it
    // is being written.
    Created created;
    created.file = UniqueSystemHandle(
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    created.outcome = Result(static_cast<bool>(created.file));
    return created;
}

Outcome WriteAll(const UniqueSystemHandle& file, std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + at, chunk, &written, nullptr) || written == 0) return Result(false);
        at += written;
    }
    return {};
}

Outcome Flush(const UniqueSystemHandle& file) { return Result(FlushFileBuffers(file.get())); }

// Written through: the rename is on the disk when the call returns.
Outcome RenameNoReplace(const SystemPath& from, const SystemPath& to) {
    return Result(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
}

void Remove(const SystemPath& path) { DeleteFileW(path.c_str()); }
void RemoveFolder(const SystemPath& path) { RemoveDirectoryW(path.c_str()); }

Outcome MakeFolder(const SystemPath& path) { return Result(CreateDirectoryW(path.c_str(), nullptr)); }

// Each rename was written through already.
void FlushFolder(const SystemPath&) {}

InterruptsHeld::InterruptsHeld() { journalLock.lock(); }
InterruptsHeld::~InterruptsHeld() { journalLock.unlock(); }

SettleOnInterrupt::SettleOnInterrupt(Journal& journal) {
    {
        const InterruptsHeld held;
        active = &journal;
    }
    SetConsoleCtrlHandler(SettleOnConsoleEvent, TRUE);
}

SettleOnInterrupt::~SettleOnInterrupt() {
    SetConsoleCtrlHandler(SettleOnConsoleEvent, FALSE);
    const InterruptsHeld held;
    active = nullptr;
}

}  // namespace detail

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
    const UniqueSystemHandle file(CreateFileW(Wide(path), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file && GetFileType(file.get()) == FILE_TYPE_CHAR) return Target::Device;
    if (file && GetFileType(file.get()) == FILE_TYPE_PIPE) return Target::Fifo;
    // Read-only is how a user keeps a file from being replaced, and Windows'
    // own copy and move refuse it so.
    return attributes & FILE_ATTRIBUTE_READONLY ? Target::ReadOnly : Target::File;
}

}  // namespace quenlow
