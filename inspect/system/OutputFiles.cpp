#include "inspect/system/OutputFiles.h"

#include <algorithm>
#include <utility>

#include "inspect/system/EnumNames.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/InspectError.h"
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

std::optional<std::string> WhyInputKept(const std::u16string& output, const std::vector<std::u16string>& inputs) {
    for (const auto& input : inputs)
        if (output == input || SameFile(output, input))
            return ShownName(output) + " is one of the inputs: an input is never written over";
    return std::nullopt;
}

void RefuseInputsAsOutputs(const std::vector<std::u16string>& outputs, const std::vector<std::u16string>& inputs) {
    for (const auto& output : outputs)
        if (const auto why = WhyInputKept(output, inputs)) throw WriteError(*why, {RemedyKind::ChooseAnotherName});
}

bool FileHolds(const std::u16string& path, std::span<const std::uint8_t> bytes) {
    if (!IsRegularFile(path)) return false;
    // One byte more than is meant tells a longer file.
    std::vector<std::uint8_t> read(bytes.size() + 1);
    try {
        return ReadHead(path, read, FileSharing::Readers) == bytes.size() &&
               std::equal(bytes.begin(), bytes.end(), read.begin());
    } catch (const InspectError&) {
        return false;
    }
}

namespace {

std::string UnconfirmedText(const std::vector<std::u16string>& paths) {
    std::string text;
    for (const auto& path : paths) text += (text.empty() ? "" : ", ") + ShownName(path);
    return text + (paths.size() == 1 ? " does" : " do") + " not read back as written: check the disk";
}

}  // namespace

UnconfirmedWrite::UnconfirmedWrite(std::vector<std::u16string> paths)
    : WriteError(UnconfirmedText(paths)), paths_(std::move(paths)) {}

void WriteConfirmed(const std::vector<OutputFile>& files, const WriteRules& rules) {
    std::vector<std::u16string> paths;
    for (const auto& file : files) paths.push_back(file.path);
    RefuseInputsAsOutputs(paths, rules.inputs);
    WriteAllOrNothing(files, rules.replace, rules.folder, rules.subfolders);
    std::vector<std::u16string> unconfirmed;
    for (const auto& file : files)
        if (!FileHolds(file.path, file.bytes)) unconfirmed.push_back(file.path);
    if (!unconfirmed.empty()) throw UnconfirmedWrite(std::move(unconfirmed));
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
