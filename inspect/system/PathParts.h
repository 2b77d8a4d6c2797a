#pragma once

#include <string>
#include <string_view>

// The parts of a path, by the rules of the system the program is built for:
// on POSIX systems '/' alone ends a folder part; on Windows '\', '/' and the
// ':' of a drive do.
namespace quenlow {

// Whether `c` ends the folder part of a path.
bool IsFolderSeparator(char16_t c);

// What follows the last separator: "" when the path ends with one.
std::u16string FileNamePart(const std::u16string& path);

// Everything up to and with the last separator, as the load keeps it for the
// file dialog: "" for a bare name.
std::u16string FolderPart(const std::u16string& path);

// The folder that holds the file at `path`, as a path that opens it: "." for
// a bare name, a root as the root itself ("/", "C:\", "\\server\share\"),
// "C:" for a drive-relative "C:tos.img" (the current folder of drive C), any
// other folder without final separators.
std::u16string FolderOf(const std::u16string& path);

// The file-name part without its last extension. A name that starts with its
// only dot keeps it: the stem of ".tos" is ".tos".
std::u16string Stem(const std::u16string& path);

// Whether Windows takes the file name `name` (UTF-8) for a device, whatever
// the folder and the ending: CON, NUL.img, com1.bin, LPT9.rom, COM and a
// superscript digit. A rule of Windows, asked on every system of names that
// may reach Windows.
bool IsWindowsDeviceName(std::string_view name);

// `name` inside the folder `folder`: one separator between them unless the
// folder already ends with one, so that "C:" gives "C:name", and "" gives name.
// On Windows it is the folder's last separator, / or \, and \ where it has
// none: one path is written with one kind.
std::u16string PathInFolder(const std::u16string& folder, const std::u16string& name);

}  // namespace quenlow
