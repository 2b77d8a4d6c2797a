#include "inspect/system/OutputFiles.h"

#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/Text.h"

namespace quenlow {

const char* WhatIs(Target target) {
    switch (target) {
    case Target::Missing: return "nothing";
    case Target::File: return "a file";
    case Target::ReadOnly: return "a read-only file";
    case Target::OthersFile: return "another user's file";
    case Target::Folder: return "a folder";
    case Target::Device: return "a device";
    case Target::Fifo: return "a named pipe (FIFO)";
    case Target::Socket: return "a socket";
    }
    return "nothing";
}

std::optional<std::string> WhyNotReplaced(const std::u16string& path, Target target) {
    if (target == Target::Missing || target == Target::File) return std::nullopt;
    if (target == Target::ReadOnly) return ShownName(path) + " is read-only: make it writable or name another file";
    if (target == Target::OthersFile) return ShownName(path) + " belongs to another user: name another file";
    return ShownName(path) + " is " + WhatIs(target) + ", not a file: name a file";
}

namespace detail {

bool CheckTarget(const std::u16string& path, bool replace) {
    const Target target = TargetAt(path);
    if (target == Target::Missing) return false;
    if (const auto why = WhyNotReplaced(path, target)) throw WriteError(*why);
    if (!replace) throw WriteError(ShownName(path) + " exists", {RemedyKind::Replace});
    return true;
}

}  // namespace detail
}  // namespace quenlow
