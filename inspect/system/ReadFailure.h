#pragma once

#include <string>

#include "inspect/system/FileServices.h"
#include "inspect/system/InspectError.h"

namespace quenlow {

// Why a file or a folder did not load, in words a console user knows, or ""
// when nothing plain can be said: the load's own texts are those of the
// window program, which give one text for several causes ("Invalid argument
// to date encode." for a missing file as for a device).
std::string PlainCause(PathTrouble trouble);

// What every command says of a file at `path` whose read failed with
// `error`, after the path: the plain cause first where the system tells one,
// then the read's reason, as a sentence ("in use by another program: Sharing
// violation.").
std::string ReadFailureText(const std::u16string& path, const InspectError& error);

}  // namespace quenlow
