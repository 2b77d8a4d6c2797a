#include "inspect/system/OutputFiles.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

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
    throw WriteError("cannot " + std::string(doing) + " " + Utf8(path) + ": " + Utf8(SystemMessage(error)));
}

// The files a write has made and not yet handed over: Ctrl+C and a closed
// console window run their handler on a thread of their own, which removes
// them before the process ends.
std::mutex pendingLock;
std::vector<std::u16string> pending;

BOOL WINAPI RemovePending(DWORD) {
    std::lock_guard lock(pendingLock);
    for (const auto& path : pending) DeleteFileW(Wide(path));
    pending.clear();
    return FALSE;  // and on to the default: the process ends
}

class InterruptCleanup {
public:
    InterruptCleanup() { SetConsoleCtrlHandler(RemovePending, TRUE); }
    ~InterruptCleanup() {
        SetConsoleCtrlHandler(RemovePending, FALSE);
        std::lock_guard lock(pendingLock);
        pending.clear();
    }
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    void Pending(const std::u16string& path) {
        std::lock_guard lock(pendingLock);
        pending.push_back(path);
    }
    void Placed(const std::u16string& temporary, const std::u16string& target) {
        std::lock_guard lock(pendingLock);
        for (auto& path : pending)
            if (path == temporary) path = target;
    }
};

std::u16string WriteTemporary(const std::u16string& target, std::span<const std::uint8_t> bytes,
                              InterruptCleanup& cleanup) {
    static std::atomic<unsigned> counter = 0;
    const std::u16string name = target + u"." + Ascii(std::to_string(GetCurrentProcessId())) + u"-" +
                                Ascii(std::to_string(counter++)) + u".tmp";
    UniqueFile file = Owned(CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!file) Fail(target, "create a temporary file for", GetLastError());
    cleanup.Pending(name);
    for (std::size_t at = 0; at < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + at, chunk, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            file.reset();
            DeleteFileW(Wide(name));
            Fail(target, "write", error);
        }
        at += written;
    }
    if (!FlushFileBuffers(file.get())) {
        const DWORD error = GetLastError();
        file.reset();
        DeleteFileW(Wide(name));
        Fail(target, "flush", error);
    }
    return name;
}

}  // namespace

void WriteAllOrNothing(const std::vector<OutputFile>& files, bool replace) {
    for (const auto& file : files)
        if (!replace && GetFileAttributesW(Wide(file.path)) != INVALID_FILE_ATTRIBUTES)
            throw WriteError(Utf8(file.path) + " exists: add --force to replace it");
    InterruptCleanup cleanup;
    std::vector<std::u16string> temporaries, placed;
    try {
        for (const auto& file : files) temporaries.push_back(WriteTemporary(file.path, file.bytes, cleanup));
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!MoveFileExW(Wide(temporaries[i]), Wide(files[i].path),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                Fail(files[i].path, "rename into", GetLastError());
            cleanup.Placed(temporaries[i], files[i].path);
            placed.push_back(files[i].path);
        }
    } catch (...) {
        for (const auto& path : temporaries) DeleteFileW(Wide(path));
        for (const auto& path : placed) DeleteFileW(Wide(path));
        throw;
    }
}

bool SameFile(const std::u16string& first, const std::u16string& second) {
    const auto identity = [](const std::u16string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const UniqueFile file = Owned(CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return file && GetFileInformationByHandle(file.get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!identity(first, a) || !identity(second, b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace quenlow
