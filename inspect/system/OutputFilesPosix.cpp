#include "inspect/system/OutputFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "inspect/system/Text.h"

namespace quenlow {
namespace {

// The files a write has made and not yet handed over, for the signal
// handler to remove: fixed storage, since a handler may not allocate.
constexpr std::size_t kMostPending = 64;
std::array<std::array<char, 4096>, kMostPending> pendingPaths;
volatile sig_atomic_t pendingCount = 0;

void RemovePendingAndDie(int signal) {
    for (sig_atomic_t i = 0; i < pendingCount; ++i) unlink(pendingPaths[static_cast<std::size_t>(i)].data());
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Holds the interrupting signals' handlers for the length of a write.
class InterruptCleanup {
public:
    InterruptCleanup() {
        struct sigaction action {};
        action.sa_handler = RemovePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~InterruptCleanup() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
        pendingCount = 0;
    }
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // Keeps `path` for removal on an interrupt; false when there is no room.
    bool Pending(const std::string& path) {
        if (static_cast<std::size_t>(pendingCount) >= kMostPending || path.size() >= pendingPaths[0].size()) return false;
        auto& slot = pendingPaths[static_cast<std::size_t>(pendingCount)];
        std::memcpy(slot.data(), path.c_str(), path.size() + 1);
        pendingCount = pendingCount + 1;
        return true;
    }

private:
    static constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    std::array<struct sigaction, 4> previous_{};
};

struct FdCloser {
    void operator()(const int* fd) const {
        close(*fd);
        delete fd;
    }
};
using UniqueFd = std::unique_ptr<int, FdCloser>;

[[noreturn]] void Fail(const std::string& path, const char* doing, int error) {
    throw WriteError("cannot " + std::string(doing) + " " + path + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes `bytes` to a new temporary file beside `target`, flushed to disk.
std::string WriteTemporary(const std::string& target, std::span<const std::uint8_t> bytes, InterruptCleanup& cleanup) {
    const auto slash = target.rfind('/');
    std::string name = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                       target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(target, "create a temporary file for", errno);
    const UniqueFd owned(new int(fd));
    if (!cleanup.Pending(name)) {
        unlink(name.c_str());
        throw WriteError("cannot write " + target + ": too many files or too long a path");
    }
    try {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t written = write(fd, bytes.data() + at, bytes.size() - at);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) Fail(target, "write", written < 0 ? errno : ENOSPC);
            at += static_cast<std::size_t>(written);
        }
        if (fsync(fd) != 0) Fail(target, "flush", errno);
    } catch (...) {
        unlink(name.c_str());
        throw;
    }
    return name;
}

}  // namespace

void WriteAllOrNothing(const std::vector<OutputFile>& files, bool replace) {
    std::vector<std::string> targets;
    for (const auto& file : files) {
        targets.push_back(Utf8(file.path));
        struct stat status {};
        if (!replace && lstat(targets.back().c_str(), &status) == 0)
            throw WriteError(targets.back() + " exists: add --force to replace it");
    }
    InterruptCleanup cleanup;
    std::vector<std::string> temporaries, placed;
    try {
        for (std::size_t i = 0; i < files.size(); ++i) temporaries.push_back(WriteTemporary(targets[i], files[i].bytes, cleanup));
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (rename(temporaries[i].c_str(), targets[i].c_str()) != 0) Fail(targets[i], "rename into", errno);
            // Renamed, the target is what an interrupt must remove now.
            std::memcpy(pendingPaths[i].data(), targets[i].c_str(), targets[i].size() + 1);
            placed.push_back(targets[i]);
        }
    } catch (...) {
        for (const auto& path : temporaries) unlink(path.c_str());
        for (const auto& path : placed) unlink(path.c_str());
        throw;
    }
    // The renames reach the disk with their folders, each folder once.
    std::vector<std::string> folders;
    for (const auto& target : targets)
        if (std::find(folders.begin(), folders.end(), FolderOf(target)) == folders.end()) folders.push_back(FolderOf(target));
    for (const auto& path : folders) {
        const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) continue;
        fsync(folder);
        close(folder);
    }
}

bool SameFile(const std::u16string& first, const std::u16string& second) {
    struct stat a {}, b {};
    if (stat(Utf8(first).c_str(), &a) != 0 || stat(Utf8(second).c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace quenlow
