#include "inspect/system/PathParts.h"

#include <algorithm>
#include <array>

namespace quenlow {
namespace {

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';

bool IsSlash(char16_t c) { return c == u'\\' || c == u'/'; }

// How much of a folder part (never empty) is its root, whose separators
// stay: a share's "\\server\share\", a drive's "C:\", the drive-relative
// "C:", the current drive's "\".
std::size_t RootLength(const std::u16string& folder) {
    if (folder.size() >= 2 && IsSlash(folder[0]) && IsSlash(folder[1])) {
        // The server's name, then the share's, each with the slash after it.
        std::size_t end = 2;
        for (int part = 0; part < 2; ++part) {
            end = folder.find_first_of(u"\\/", end);
            if (end == std::u16string::npos) return folder.size();
            ++end;
        }
        return end;
    }
    if (folder.size() >= 2 && folder[1] == u':') return folder.size() >= 3 && IsSlash(folder[2]) ? 3 : 2;
    return IsSlash(folder[0]) ? 1 : 0;
}
#else
constexpr char16_t kSeparator = u'/';

bool IsSlash(char16_t c) { return c == u'/'; }

std::size_t RootLength(const std::u16string& folder) { return folder[0] == u'/' ? 1 : 0; }
#endif

std::size_t FolderPartLength(const std::u16string& path) {
    const auto separator = std::find_if(path.rbegin(), path.rend(), IsFolderSeparator);
    return static_cast<std::size_t>(path.rend() - separator);
}

}  // namespace

bool IsFolderSeparator(char16_t c) {
#ifdef _WIN32
    if (c == u':') return true;
#endif
    return IsSlash(c);
}

std::u16string FileNamePart(const std::u16string& path) { return path.substr(FolderPartLength(path)); }

std::u16string FolderPart(const std::u16string& path) { return path.substr(0, FolderPartLength(path)); }

std::u16string FolderOf(const std::u16string& path) {
    std::u16string folder = FolderPart(path);
    if (folder.empty()) return u".";
    // Past the root, a final separator only ends the folder's name; a root
    // without its own ("C:" for "C:\") would be another folder.
    const std::size_t root = RootLength(folder);
    while (folder.size() > root && IsSlash(folder.back())) folder.pop_back();
    return folder;
}

std::u16string Stem(const std::u16string& path) {
    const std::u16string name = FileNamePart(path);
    const auto dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsWindowsDeviceName(std::string_view name) {
    // The name up to its first dot, without the spaces Windows drops.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::ranges::transform(stem, stem.begin(), [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    constexpr std::array<std::string_view, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
    if (std::ranges::find(kDevices, stem) != kDevices.end()) return true;
    if (!stem.starts_with("COM") && !stem.starts_with("LPT")) return false;
    // A digit (Windows' own list names 0 too), or a superscript one, two or three.
    const std::string_view number = std::string_view(stem).substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::u16string PathInFolder(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty() || IsFolderSeparator(folder.back())) return folder + name;
    // The separator the user typed, where the folder has one: a path is
    // printed as they write theirs ("../roms/tos.img", never "../roms\tos.img").
    const auto typed = std::find_if(folder.rbegin(), folder.rend(), IsSlash);
    return folder + (typed != folder.rend() ? *typed : kSeparator) + name;
}

}  // namespace quenlow
