#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

// What the load needs of the operating system's file services. One side is
// built for Windows, the other for POSIX systems; paths are UTF-16 on both.
namespace quenlow {

struct LocalDateTime {
    int year;    // e.g. 1989
    int month;   // 1..12
    int day;     // 1..31
    int hour;    // 0..23
    int minute;  // 0..59
};

// The last-write time of the file at `path` in local time, links followed;
// none when the system cannot give that time as a local date (a year beyond
// its calendar). Throws kDateEncodeError when the path names no regular file
// or cannot be queried.
std::optional<LocalDateTime> LastWriteTime(const std::u16string& path);

// What other programs may do with a file while the program has it open for
// reading, on systems that lock files. Nobody is the window program's load
// as it has always been: its size query lets others read and write, its read
// shares with nobody. Readers is every other read, which takes the bytes and
// changes nothing: others may read, write, rename or delete the file
// meanwhile, so that an emulator or an indexer holding an image, even open
// for writing, does not fail it. What is read is what the file held at that
// moment, as on POSIX systems, whose reads lock nobody out: a program that
// writes the image meanwhile changes what a report shows, never the file.
enum class FileSharing { Nobody, Readers };

// The size in bytes of the file at `path`, from a handle opened for reading.
// Throws the size query's errors.
std::uint64_t FileSize(const std::u16string& path, FileSharing sharing = FileSharing::Nobody);

// Reads the head of the file at `path` into `into`, from its first byte.
// Returns how many bytes were read; a read that ends early is no error.
// Throws CannotOpenError when the open fails.
std::size_t ReadHead(const std::u16string& path, std::span<std::uint8_t> into,
                     FileSharing sharing = FileSharing::Nobody);

// Room for `count` values of a plain type, such as whole files read into it,
// never cleared. Where the system gives huge pages on request it asks for
// them for a room of more than a few pages: filling the room with a 512 KiB
// image then costs one page fault rather than 128, which cost more than
// comparing two images.
struct RoomFreer {
    bool huge = false;  // the room is aligned to a huge page
    void operator()(void* room) const noexcept;
};
template <class T>
using Room = std::unique_ptr<T[], RoomFreer>;
struct RoomBytes {
    void* bytes;
    RoomFreer freer;
};
RoomBytes AllocateRoom(std::size_t bytes);

template <class T>
Room<T> NewRoom(std::size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    const RoomBytes room = AllocateRoom(count * sizeof(T));
    return Room<T>(static_cast<T*>(room.bytes), room.freer);
}
using ReadRoom = Room<std::uint8_t>;

// What keeps the file at `path` from loading, as far as the system can say:
// the load's own error texts are the same for several of these. InUse is
// another program that holds the file and lets no reader in. Device, Pipe
// and Socket name things that are no file; LinkLoop, links that lead round
// to themselves; TooLong, a path (or a part of it) longer than the system
// takes.
enum class PathTrouble { None, Missing, Folder, Denied, InUse, Device, Pipe, Socket, LinkLoop, TooLong };
PathTrouble TroubleWith(const std::u16string& path);

// What every command says of a path that names nothing (PathTrouble::Missing).
inline constexpr char kNoSuchFile[] = "no such file or folder";

// Whether `path` names a regular file, links followed: not a folder, a pipe
// or a device, which a read would take without waiting and cut short.
bool IsRegularFile(const std::u16string& path);

// Whether `path` names something other than a regular file, a folder or
// nothing: a device, a pipe, a socket, or what the system cannot say, which a
// read would take without waiting and cut short. A link loop or a path too
// long is none of these: opening it fails and says why.
inline bool IsNoFile(const std::u16string& path) {
    if (IsRegularFile(path)) return false;
    switch (TroubleWith(path)) {
    case PathTrouble::None:
    case PathTrouble::Device:
    case PathTrouble::Pipe:
    case PathTrouble::Socket: return true;
    default: return false;
    }
}

// The process's current folder, without a final separator unless it is a root.
std::u16string CurrentFolder();

}  // namespace quenlow
