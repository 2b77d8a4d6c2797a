#pragma once

#include <functional>
#include <string>
#include <vector>

#include "inspect/system/InspectError.h"

// The ROM images a folder holds, and the wildcards that the shells of Windows
// leave to a program: how the report, the audit and the collection's DAT
// find the files they are given by a folder's or a pattern's name.
namespace quenlow {

// Whether a file's name marks a ROM image: it ends in .img, .rom or .bin, in
// any case.
bool IsRomName(const std::u16string& name);

// Whether a file's name marks a ROM image or an archive that may hold some:
// it ends in .img, .rom, .bin, .zip, .7z, .gz, .tgz or .tar, in any case.
bool IsImageName(const std::u16string& name);

// The ROM images in `folder`, in the order of their names; with `recursive`
// also those in the folders below, each folder's images at its name's place.
// Links to folders are never followed, and no folder is entered twice,
// whichever path leads to it again. A folder that cannot be read is given
// to `unreadable` with its error, and passed over.
std::vector<std::u16string> ImagesInFolder(
    const std::u16string& folder, bool recursive,
    const std::function<void(const std::u16string& folder, const InspectError& error)>& unreadable);

// Every file in `folder`, whatever its name, in the same order and way.
std::vector<std::u16string> FilesInFolder(
    const std::u16string& folder, bool recursive,
    const std::function<void(const std::u16string& folder, const InspectError& error)>& unreadable);

// Whether the last part of `path` holds the wildcards * or ?, which the
// shells of Windows leave to the program to expand.
bool IsPattern(const std::u16string& path);

// Whether `name` matches `pattern`: * stands for any run of characters, ?
// for any one, letters match in either case.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);

// The files in the folder of `pattern` whose names match its last part, in
// the order of a folder's images. Throws InspectError when the folder cannot
// be read.
std::vector<std::u16string> FilesMatching(const std::u16string& pattern);

}  // namespace quenlow
