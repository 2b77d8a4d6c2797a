#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// SameFile: what tells a target that is one of the inputs.
#include "inspect/system/FolderListing.h"
#include "inspect/system/Remedy.h"

// Files the workbench writes, the way careful editors write them: each to a
// temporary file beside its target, flushed to disk, then renamed into place
// without replacing anything unless asked, all of a set or none. A file that
// is replaced is first moved aside and removed only once the whole set is in
// place. A failure or an interrupt leaves the folders as they were.
namespace quenlow {

struct OutputFile {
    std::u16string path;
    std::span<const std::uint8_t> bytes;
};

// A write that failed, with the path and the system's reason, and for a file
// that exists the remedy of replacing it; nothing of the set it belonged to
// is left.
class WriteError : public ErrorWithRemedy {
public:
    using ErrorWithRemedy::ErrorWithRemedy;
};

// What is at a path a file is to be written to, as far as replacing it goes.
// A link counts as what it leads to, though a write replaces the link itself
// and never what it leads to.
enum class Target {
    Missing,   // nothing: the file is new
    File,      // a regular file, a link to one, or a link to nothing
    ReadOnly,  // a file kept from being replaced: on POSIX systems one this
               // user may not write to, on Windows one with the read-only
               // attribute
    OthersFile,  // on POSIX systems a file another user owns, kept from any
                 // user but root whatever the folder allows: replaced, it
                 // would become this user's file
    Folder,
    Device,    // on Windows also a device name (NUL, CON, COM1.txt) or a \\.\ path
    Fifo,      // on Windows a named pipe
    Socket,
};
Target TargetAt(const std::u16string& path);

// What `target` is, in words: "a device", "a named pipe (FIFO)".
const char* WhatIs(Target target);

// Why a write leaves what is at `path` as it is whatever it is told, e.g.
// "/dev/null is a device, not a file: name a file"; nothing when `target`
// is Missing or File.
std::optional<std::string> WhyNotReplaced(const std::u16string& path, Target target);

// Writes `files` all or nothing, with the attributes of a new file (on POSIX
// systems the umask's mode, or the mode of the user's own file it replaces).
// An existing file is replaced only when `replace` is set, what is not a file
// and a read-only file never; throws WriteError for a target it may not
// replace (before writing anything, or, for one made meanwhile, when its turn
// comes), and for any failure.
// With `folder`, the files' folder, it is made first when missing (its
// parent must be there), and removed again when the set fails or is
// interrupted; so are `subfolders`, folders inside it, each after the one
// that holds it.
void WriteAllOrNothing(const std::vector<OutputFile>& files, bool replace, const std::u16string& folder = {},
                       const std::vector<std::u16string>& subfolders = {});

// Why `output` is never written, or nothing: it is one of `inputs`, by its
// spelling or, through links and other spellings, as a file. No permission
// to replace lets a command write over what it reads.
std::optional<std::string> WhyInputKept(const std::u16string& output, const std::vector<std::u16string>& inputs);

// Throws WriteError, before anything is written, when one of `outputs` is
// one of `inputs`.
void RefuseInputsAsOutputs(const std::vector<std::u16string>& outputs, const std::vector<std::u16string>& inputs);

// Whether the file at `path` is a regular file that holds exactly `bytes`;
// false when it cannot be read.
bool FileHolds(const std::u16string& path, std::span<const std::uint8_t> bytes);

// Files of a set that were put in place but do not read back as written:
// they are left where they are for the user to check, and the rest of the
// set counts as written.
class UnconfirmedWrite : public WriteError {
public:
    explicit UnconfirmedWrite(std::vector<std::u16string> paths);
    const std::vector<std::u16string>& paths() const { return paths_; }

private:
    std::vector<std::u16string> paths_;
};

// How a command's set of files is written.
struct WriteRules {
    bool replace = false;                // an existing file may be replaced
    std::u16string folder = {};          // the files' folder, made when missing (see WriteAllOrNothing)
    std::vector<std::u16string> inputs = {};  // the files the command read: never written over
    std::vector<std::u16string> subfolders = {};  // folders inside `folder` the files go in, made as it is
};

// Writes `files` as WriteAllOrNothing does, after refusing the set when a
// file is one of the inputs, then reads each file back: what is on the disk
// is checked, not what was meant to be. Throws WriteError when nothing was
// written, UnconfirmedWrite when the set is in place but a file does not
// read back as written.
void WriteConfirmed(const std::vector<OutputFile>& files, const WriteRules& rules);

}  // namespace quenlow
