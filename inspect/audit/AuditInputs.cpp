#include "inspect/audit/AuditInputs.h"

#include <map>

#include "inspect/system/FolderImages.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"

namespace quenlow {

AuditInputs AuditInputsOf(const std::vector<std::u16string>& paths, bool recursive) {
    AuditInputs found;
    std::map<std::u16string, std::size_t> groups;
    const auto add = [&](const std::u16string& path) {
        const auto [group, added] = groups.emplace(FolderOf(path), groups.size());
        found.inputs.push_back({path, group->second});
    };
    for (const auto& path : paths) {
        if (!IsFolder(path)) {
            add(path);
            continue;
        }
        bool allRead = true;
        const auto files = FilesInFolder(path, recursive, [&](const std::u16string& folder, const InspectError& error) {
            allRead = false;
            found.unreadable.emplace_back(folder, "cannot read the folder: " + Utf8(WithFullStop(error.text())));
        });
        if (files.empty() && allRead) found.empty.push_back(path);
        for (const auto& file : files) add(file);
    }
    return found;
}

std::vector<std::u16string> FilesRead(const std::vector<AuditInput>& inputs, const std::vector<AuditDat>& dats) {
    std::vector<std::u16string> paths;
    for (const auto& input : inputs) paths.push_back(input.path);
    for (const auto& dat : dats) paths.push_back(dat.path);
    return paths;
}

}  // namespace quenlow
