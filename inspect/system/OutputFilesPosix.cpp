#include "inspect/system/OutputFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "inspect/system/OutputFilesSystem.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace detail {
namespace {

// The outcome of a call that returned `returned`, 0 when done, else as errno says.
Outcome Result(int returned) {
    if (returned == 0) return {};
    const int error = errno;
    const auto kind = error == EEXIST ? Outcome::Exists : error == ENOENT ? Outcome::Missing : Outcome::Failed;
    return {kind, static_cast<std::uint32_t>(error)};
}

constexpr std::array<int, 4> kInterrupts{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t Interrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts) sigaddset(&set, signal);
    return set;
}

// The journal the interrupting signals undo, while a write runs.
std::atomic<Journal*> active = nullptr;
static_assert(std::atomic<Journal*>::is_always_lock_free, "read by a signal handler");

// The signal mask before InterruptsHeld, and the handlers before
// SettleOnInterrupt: one write runs at a time, on the main thread, where the
// signals arrive.
sigset_t maskBeforeHeld;
std::array<struct sigaction, kInterrupts.size()> handlersBefore{};

void SettleAndEnd(int signal) {
    if (Journal* journal = active.load()) SettleInterrupted(*journal);
    ::signal(signal, SIG_DFL);
    raise(signal);  // delivered as the handler returns
}

}  // namespace

SystemPath ToSystem(const std::u16string& path) { return Utf8(path); }
std::u16string FromSystem(const SystemPath& path) { return Utf16(path); }

// ".NAME.RANDOM.ENDING" beside `target`: hidden, and telling whose it is.
SystemPath NameBeside(const std::u16string& target, const std::string& tail) {
    return Utf8(FolderPart(target)) + "." + Utf8(FileNamePart(target)) + "." + tail;
}

std::optional<unsigned> ModeToKeep(const SystemPath& target) {
    // Another user's file, which only root may replace, gives way to one
    // made as any new file of root's.
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())
        return std::nullopt;
    return status.st_mode & 0777;
}

std::string ReasonOf(std::uint32_t error) { return std::strerror(static_cast<int>(error)); }

Created CreateNew(const SystemPath& path, std::optional<unsigned> mode) {
    // Created as any new file is, so the kernel applies the umask (or the
    // folder's default ACL): no reading of the umask, no race.
    Created created;
    created.file = UniqueSystemHandle(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!created.file) created.outcome = Result(-1);
    else if (mode) created.outcome = Result(fchmod(created.file.get(), static_cast<mode_t>(*mode)));
    return created;
}

Outcome WriteAll(const UniqueSystemHandle& file, std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t written = write(file.get(), bytes.data() + at, bytes.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return Result(-1);
        if (written == 0) return {Outcome::Failed, ENOSPC};
        at += static_cast<std::size_t>(written);
    }
    return {};
}

Outcome Flush(const UniqueSystemHandle& file) { return Result(fsync(file.get())); }

#ifdef __EMSCRIPTEN__
// The web page's in-memory file system has neither a rename that refuses to
// replace nor hard links. Nothing but the page's one command at a time ever
// touches it, so that nothing can come between the look and the rename.
Outcome RenameNoReplace(const SystemPath& from, const SystemPath& to) {
    struct stat status {};
    if (lstat(to.c_str(), &status) == 0) return {Outcome::Exists, EEXIST};
    if (errno != ENOENT) return Result(-1);
    return Result(rename(from.c_str(), to.c_str()));
}
#else
// Where the file system cannot rename without replacing (NFS, some FUSE
// ones), a hard link and an unlink do the same.
Outcome RenameNoReplace(const SystemPath& from, const SystemPath& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return Result(-1);
    if (link(from.c_str(), to.c_str()) != 0) return Result(-1);
    unlink(from.c_str());
    return {};
}
#endif

void Remove(const SystemPath& path) { unlink(path.c_str()); }
void RemoveFolder(const SystemPath& path) { rmdir(path.c_str()); }

Outcome MakeFolder(const SystemPath& path) { return Result(mkdir(path.c_str(), 0777)); }

void FlushFolder(const SystemPath& folder) {
    const UniqueSystemHandle opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened) fsync(opened.get());
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t set = Interrupts();
    sigprocmask(SIG_BLOCK, &set, &maskBeforeHeld);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &maskBeforeHeld, nullptr); }

SettleOnInterrupt::SettleOnInterrupt(Journal& journal) {
    const InterruptsHeld held;
    active = &journal;
    struct sigaction action {};
    action.sa_handler = SettleAndEnd;
    action.sa_mask = Interrupts();
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) sigaction(kInterrupts[i], &action, &handlersBefore[i]);
}

SettleOnInterrupt::~SettleOnInterrupt() {
    const InterruptsHeld held;
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) sigaction(kInterrupts[i], &handlersBefore[i], nullptr);
    active = nullptr;
}

}  // namespace detail

Target TargetAt(const std::u16string& path) {
    const std::string name = Utf8(path);
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0) return Target::Missing;
    const bool link = S_ISLNK(status.st_mode);
    // What the folder holds (the link itself, where it is one) is replaced
    // by a file of this user's: another user's is theirs to keep, though a
    // folder anyone may write to would let it go. Root may replace any
    // file, as it may remove any.
    const uid_t user = geteuid();
    const bool others = user != 0 && status.st_uid != user;
    // A link to nothing, or a loop, leads nowhere a write could reach.
    if (link && stat(name.c_str(), &status) != 0) return others ? Target::OthersFile : Target::File;
    if (S_ISDIR(status.st_mode)) return Target::Folder;
    if (S_ISFIFO(status.st_mode)) return Target::Fifo;
    if (S_ISSOCK(status.st_mode)) return Target::Socket;
    if (!S_ISREG(status.st_mode)) return Target::Device;
    // Whoever may not write to a file is meant to keep it, as rm asks before
    // it removes one; a link is replaced, and what it leads to is untouched.
    if (others) return Target::OthersFile;
    if (!link && faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) return Target::ReadOnly;
    return Target::File;
}

}  // namespace quenlow
