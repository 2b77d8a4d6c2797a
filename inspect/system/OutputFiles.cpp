#include "inspect/system/OutputFiles.h"

#include "inspect/system/EnumNames.h"
#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/Text.h"

namespace quenlow {

namespace {

constexpr EnumNames<Target, Target::Socket, const char*> kTargetWords{
    "nothing", "a file", "a read-only file", "another user's file", "a folder", "a device", "a named pipe (FIFO)",
    "a socket"};

}  // namespace

const char* WhatIs(Target target) { return kTargetWords[target]; }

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
    if (!replace) throw WriteError(ShownName(path) + " exists: add --force to replace it");
    return true;
}

}  // namespace detail
}  // namespace quenlow
