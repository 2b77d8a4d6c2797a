#include "inspect/system/FolderImages.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "inspect/system/FolderListing.h"
#include "inspect/system/PathParts.h"

namespace quenlow {
namespace {

constexpr std::array<std::u16string_view, 3> kRomEndings{u".img", u".rom", u".bin"};
constexpr std::array<std::u16string_view, 5> kArchiveEndings{u".zip", u".7z", u".gz", u".tgz", u".tar"};

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Case aside first, as file managers list names; the exact characters
// settle names that differ in case only.
void SortByName(std::vector<FolderEntry>& entries) {
    std::ranges::sort(entries, [](const FolderEntry& a, const FolderEntry& b) {
        const auto folded = [](const std::u16string& name) {
            std::u16string lower = name;
            std::ranges::transform(lower, lower.begin(), LowerAscii);
            return lower;
        };
        return std::pair(folded(a.name), a.name) < std::pair(folded(b.name), b.name);
    });
}

// One walk over a folder and, when recursive, the folders below it.
struct Walk {
    bool recursive;
    bool (*wanted)(const std::u16string& name);
    const std::function<void(const std::u16string&, const InspectError&)>& unreadable;
    std::vector<std::u16string> files;
    // Every folder entered so far: a link that the file system does not
    // mark as one (Wine shows a Unix link to a folder as the folder itself),
    // or a folder mounted inside itself, leads back to one of them, and the
    // walk does not enter it again.
    std::set<FileIdentity> entered;

    void Collect(const std::u16string& folder);
};

void Walk::Collect(const std::u16string& folder) {
    // A folder whose identity the system will not give is walked all the
    // same; a loop made only of such folders ends where the path grows too
    // long, and that folder is told as unreadable.
    if (const std::optional<FileIdentity> identity = IdentityOf(folder); identity && !entered.insert(*identity).second)
        return;
    std::vector<FolderEntry> entries;
    try {
        entries = ListFolder(folder);
    } catch (const InspectError& error) {
        unreadable(folder, error);
        return;
    }
    SortByName(entries);
    for (const auto& entry : entries) {
        const std::u16string path = PathInFolder(folder, entry.name);
        if (entry.kind == EntryKind::Folder && recursive) Collect(path);
        if (entry.kind == EntryKind::File && wanted(entry.name)) files.push_back(path);
    }
}

}  // namespace

template <std::size_t N>
bool EndsInOneOf(const std::u16string& name, const std::array<std::u16string_view, N>& endings) {
    return std::ranges::any_of(endings, [&](std::u16string_view ending) {
        return name.size() > ending.size() &&
               std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                          [](char16_t a, char16_t b) { return a == LowerAscii(b); });
    });
}

bool IsRomName(const std::u16string& name) { return EndsInOneOf(name, kRomEndings); }

bool IsImageName(const std::u16string& name) { return IsRomName(name) || EndsInOneOf(name, kArchiveEndings); }

std::vector<std::u16string> ImagesInFolder(
    const std::u16string& folder, bool recursive,
    const std::function<void(const std::u16string&, const InspectError&)>& unreadable) {
    Walk walk{recursive, IsImageName, unreadable, {}, {}};
    walk.Collect(folder);
    return std::move(walk.files);
}

std::vector<std::u16string> FilesInFolder(
    const std::u16string& folder, bool recursive,
    const std::function<void(const std::u16string&, const InspectError&)>& unreadable) {
    Walk walk{recursive, [](const std::u16string&) { return true; }, unreadable, {}, {}};
    walk.Collect(folder);
    return std::move(walk.files);
}

bool IsPattern(const std::u16string& path) {
    return FileNamePart(path).find_first_of(u"*?") != std::u16string::npos;
}

bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    // The classic two-pointer match: a * remembers where to try again.
    std::size_t n = 0, p = 0, starAt = std::u16string_view::npos, retry = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            retry = n;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            n = ++retry;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

std::vector<std::u16string> FilesMatching(const std::u16string& pattern) {
    const std::u16string folder = FolderPart(pattern), namePattern = FileNamePart(pattern);
    std::vector<FolderEntry> entries = ListFolder(FolderOf(pattern));
    SortByName(entries);
    std::vector<std::u16string> files;
    for (const auto& entry : entries)
        if (entry.kind == EntryKind::File && MatchesPattern(entry.name, namePattern))
            files.push_back(folder + entry.name);
    return files;
}

}  // namespace quenlow
