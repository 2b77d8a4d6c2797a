#pragma once

#include <string>
#include <vector>

// PathInFolder: a listed name inside its folder.
#include "inspect/system/PathParts.h"

// What the console front end needs to find the images in a folder: one side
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

// Whether `path` names a folder, links followed.
bool IsFolder(const std::u16string& path);

// The entries of the folder at `path` except "." and "..", in no order.
// Throws InspectError (kFileAccessDenied, or "I/O error n") when the folder
// cannot be read.
std::vector<FolderEntry> ListFolder(const std::u16string& path);

}  // namespace quenlow
