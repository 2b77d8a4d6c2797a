#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// PathInFolder: a listed name inside its folder.
#include "inspect/system/PathParts.h"

// What a walk over a folder needs to find the images in it: one side
// for Windows, one for POSIX systems, chosen at build time.
namespace quenlow {

enum class EntryKind {
    File,          // anything that is not a folder: a file, a device, a broken link
    Folder,        // a folder itself, not a link to one
    LinkToFolder,  // never followed, so that a link back up cannot loop
};

struct FolderEntry {
    std::u16string name;
    EntryKind kind;
};

#ifdef _WIN32
// The kind of an entry Windows lists, from its attributes and, for a reparse
// point, its tag: only symbolic links and mount points (junctions) are links;
// other reparse points, such as a cloud file placeholder, are what they hold.
EntryKind KindOfListed(unsigned long attributes, unsigned long reparseTag);
#endif

// What tells a file or folder from every other on the system, whichever path
// leads to it: its volume and its number on that volume.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t numberHigh = 0;  // the upper half of a 128-bit file number; 0 where numbers are 64 bits
    std::uint64_t number = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what `path` names, links followed; nothing when the path
// names nothing or the system will not say. Windows gives it for a folder as
// for a file, whatever its reparse tag, so that a walk can tell a folder it
// has been in already even where the file system does not mark the link.
std::optional<FileIdentity> IdentityOf(const std::u16string& path);

#ifdef _WIN32
// `given`, unless it is what a file system that keeps no file numbers gives
// for every file (0, or all ones): then nothing, so that the folders of such
// a volume do not all pass for one and the walk still enters each.
std::optional<FileIdentity> KnownIdentity(const FileIdentity& given);
#endif

// Whether the two paths name one file, through links or other spellings;
// false when either names nothing.
inline bool SameFile(const std::u16string& first, const std::u16string& second) {
    const std::optional<FileIdentity> identity = IdentityOf(first);
    return identity && identity == IdentityOf(second);
}

// Whether `path` names a folder, links followed.
bool IsFolder(const std::u16string& path);

// The entries of the folder at `path` except "." and "..", in no order.
// Throws InspectError (kFileAccessDenied, or "I/O error n") when the folder
// cannot be read.
std::vector<FolderEntry> ListFolder(const std::u16string& path);

}  // namespace quenlow
