#include "inspect/system/OutputFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

using detail::Reached;

// Where each file of a set is, for undoing the set from the write's own code
// or from a signal handler, which may only read what is already here and
// make system calls.
struct Entry {
    std::string target, temporary, backup;
    std::optional<mode_t> mode;  // the replaced file's, kept; else the umask's
    bool hasTemporary = false;   // the new bytes are at `temporary`
    bool placed = false;         // the new bytes are at `target`
    bool hasBackup = false;      // the file `target` held is at `backup`
};

struct Journal {
    std::vector<Entry> entries;
    bool committed = false;  // the whole set is in place: the backups are to go
    std::string madeFolder;  // made for the set, to go unless it is in place
};

// The journal the interrupting signals undo, while a write runs.
std::atomic<Journal*> active = nullptr;
static_assert(std::atomic<Journal*>::is_always_lock_free, "read by a signal handler");

constexpr std::array<int, 4> kInterrupts{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t Interrupts() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts) sigaddset(&set, signal);
    return set;
}

// Holds the interrupting signals back for one step (a system call and the
// journal's note of it), so that the handler finds every step done or not
// begun. The program writes on its main thread, where the signals arrive.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t set = Interrupts();
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Renames without replacing: fails with EEXIST when `to` exists. Where the
// file system cannot rename so (NFS, some FUSE ones), a hard link and an
// unlink do the same.
int RenameNoReplace(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (link(from, to) != 0) return -1;
    unlink(from);
    return 0;
}

// Ends a set as its journal says: before the whole set is in place, puts the
// folders back as they were; after, removes the replaced files. Signal-safe.
void Settle(Journal& journal) {
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
        if (!journal.committed) {
            if (entry->placed) unlink(entry->target.c_str());
            if (entry->hasTemporary) unlink(entry->temporary.c_str());
            // Should another program have made the target meanwhile, the
            // replaced file stays at its backup name rather than overwrite it.
            if (entry->hasBackup) RenameNoReplace(entry->backup.c_str(), entry->target.c_str());
        } else if (entry->hasBackup) {
            unlink(entry->backup.c_str());
        }
        entry->placed = entry->hasTemporary = entry->hasBackup = false;
    }
    if (!journal.committed && !journal.madeFolder.empty()) rmdir(journal.madeFolder.c_str());
}

void UndoAndEnd(int signal) {
    if (Journal* journal = active.load()) Settle(*journal);
    ::signal(signal, SIG_DFL);
    raise(signal);  // delivered as the handler returns
}

// Settles `journal` on an interrupt, for the length of a write.
class UndoOnInterrupt {
public:
    explicit UndoOnInterrupt(Journal& journal) {
        const SignalsHeld held;
        active = &journal;
        struct sigaction action {};
        action.sa_handler = UndoAndEnd;
        action.sa_mask = Interrupts();
        for (std::size_t i = 0; i < kInterrupts.size(); ++i) sigaction(kInterrupts[i], &action, &previous_[i]);
    }
    ~UndoOnInterrupt() {
        const SignalsHeld held;
        for (std::size_t i = 0; i < kInterrupts.size(); ++i) sigaction(kInterrupts[i], &previous_[i], nullptr);
        active = nullptr;
    }
    UndoOnInterrupt(const UndoOnInterrupt&) = delete;
    UndoOnInterrupt& operator=(const UndoOnInterrupt&) = delete;

private:
    std::array<struct sigaction, kInterrupts.size()> previous_{};
};

class UniqueFd {
public:
    UniqueFd() = default;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) close(fd_);
    }
    void Own(int fd) { fd_ = fd; }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

[[noreturn]] void Fail(const std::string& path, const char* doing, int error) {
    throw WriteError("cannot " + std::string(doing) + " " + ShownName(path) + ": " + std::strerror(error));
}

// ".NAME.RANDOM.ENDING" beside `target`: hidden, and telling whose it is.
std::string NameBeside(const std::string& target, const char* ending) {
    const std::string random = detail::RandomNamePart();
    const std::u16string path = Utf16(target);
    return Utf8(FolderPart(path)) + "." + Utf8(FileNamePart(path)) + "." + random + "." + ending;
}

// Writes `bytes` to a new temporary file beside the target, flushed to disk.
void WriteTemporary(Entry& entry, std::span<const std::uint8_t> bytes, std::size_t index) {
    UniqueFd file;
    {
        const SignalsHeld held;
        for (int attempt = 1; file.get() < 0; ++attempt) {
            entry.temporary = NameBeside(entry.target, "new");
            // Created as any new file is, so the kernel applies the umask (or
            // the folder's default ACL): no reading of the umask, no race.
            const int fd = open(entry.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                file.Own(fd);
                entry.hasTemporary = true;
            } else if (errno != EEXIST || attempt == detail::kMostNameAttempts) {
                Fail(entry.target, "create a temporary file for", errno);
            }
        }
    }
    if (entry.mode && fchmod(file.get(), *entry.mode) != 0) Fail(entry.target, "write", errno);
    Reached(detail::WriteStep::Writing, index);
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t written = write(file.get(), bytes.data() + at, bytes.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) Fail(entry.target, "write", written < 0 ? errno : ENOSPC);
        at += static_cast<std::size_t>(written);
    }
    if (fsync(file.get()) != 0) Fail(entry.target, "flush", errno);
}

// Moves the file at the target to a backup name beside it, where it stays
// until the whole set is in place.
void MoveAside(Entry& entry, std::size_t index) {
    {
        const SignalsHeld held;
        for (int attempt = 1; !entry.hasBackup; ++attempt) {
            entry.backup = NameBeside(entry.target, "old");
            if (RenameNoReplace(entry.target.c_str(), entry.backup.c_str()) == 0)
                entry.hasBackup = true;
            else if (errno == ENOENT)
                return;  // removed meanwhile: nothing to keep
            else if (errno != EEXIST || attempt == detail::kMostNameAttempts)
                Fail(entry.target, "replace", errno);
        }
    }
    // What was checked may have been swapped meanwhile for a FIFO, a device
    // or a folder, which the set would then delete: what was moved is
    // checked now that no one else can reach it by its name, and the failing
    // set puts it back.
    if (const auto why = WhyNotReplaced(Utf16(entry.target), TargetAt(Utf16(entry.backup)))) throw WriteError(*why);
    Reached(detail::WriteStep::MovedAside, index);
}

// Renames the temporary file to the target, which must not exist: without
// `replace` a file someone made after the check is theirs, and with it the
// replaced file is already aside. What is there is refused as what it is.
void Place(Entry& entry, bool replace) {
    const SignalsHeld held;
    if (RenameNoReplace(entry.temporary.c_str(), entry.target.c_str()) == 0) {
        entry.hasTemporary = false;
        entry.placed = true;
        return;
    }
    const int error = errno;
    if (error == EEXIST) detail::CheckTarget(Utf16(entry.target), replace);
    Fail(entry.target, "rename into", error);
}

// The renames reach the disk with their folders, each folder once.
void SyncFolders(const Journal& journal) {
    std::vector<std::string> folders;
    for (const auto& entry : journal.entries)
        if (const std::string folder = Utf8(FolderOf(Utf16(entry.target)));
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    for (const auto& path : folders) {
        const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) continue;
        fsync(folder);
        close(folder);
    }
}

// Makes `folder` unless it is one, noting it in the journal.
void MakeFolder(Journal& journal, const std::string& folder) {
    const SignalsHeld held;
    if (mkdir(folder.c_str(), 0777) == 0) {
        journal.madeFolder = folder;
        return;
    }
    const int error = errno;
    struct stat status {};
    if (error != EEXIST || stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        Fail(folder, "make the folder", error);
}

}  // namespace

void WriteAllOrNothing(const std::vector<OutputFile>& files, bool replace, const std::u16string& folder) {
    Journal journal;
    journal.entries.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        Entry& entry = journal.entries[i];
        entry.target = Utf8(files[i].path);
        struct stat status {};
        if (!detail::CheckTarget(files[i].path, replace) || lstat(entry.target.c_str(), &status) != 0) continue;
        // The user's own file keeps its access bits (not set-user-ID bits,
        // which new contents should not inherit); another user's file, which
        // only root may replace, gives way to one made as any new file of
        // root's.
        if (S_ISREG(status.st_mode) && status.st_uid == geteuid()) entry.mode = status.st_mode & 0777;
    }
    const UndoOnInterrupt undoOnInterrupt(journal);
    try {
        if (!folder.empty()) MakeFolder(journal, Utf8(folder));
        for (std::size_t i = 0; i < files.size(); ++i) WriteTemporary(journal.entries[i], files[i].bytes, i);
        Reached(detail::WriteStep::Written, 0);
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (replace) MoveAside(journal.entries[i], i);
            Place(journal.entries[i], replace);
            Reached(detail::WriteStep::Placed, i);
        }
        // The set is in place once it is on the disk: until the renames are
        // flushed (a slow disk's folder can take seconds), an interrupt
        // still puts everything back.
        Reached(detail::WriteStep::Flushing, 0);
        SyncFolders(journal);
        const SignalsHeld held;
        journal.committed = true;
    } catch (...) {
        const SignalsHeld held;
        Settle(journal);
        throw;
    }
    Reached(detail::WriteStep::Committed, 0);
    // Only the replaced files' removal is left, a moment's work: no flush
    // follows it, which would leave a window in which an interrupt ends the
    // program before it says what it wrote. A power cut before the system
    // writes the folders may leave a replaced file under its backup name,
    // as one during the write may leave a temporary file.
    const SignalsHeld held;
    Settle(journal);
}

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
