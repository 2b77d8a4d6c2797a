#include "inspect/system/ReadFailure.h"

#include "inspect/system/Text.h"

namespace quenlow {

std::string PlainCause(PathTrouble trouble) {
    switch (trouble) {
    case PathTrouble::Missing: return kNoSuchFile;
    case PathTrouble::Folder: return "is a folder";
    case PathTrouble::Denied: return "permission denied";
    case PathTrouble::InUse: return "in use by another program";
    case PathTrouble::Device: return "is a device, not a file";
    case PathTrouble::Pipe: return "is a named pipe (FIFO), not a file";
    case PathTrouble::Socket: return "is a socket, not a file";
    case PathTrouble::LinkLoop: return "its links lead round in a loop";
    case PathTrouble::TooLong: return "its path is longer than the system takes";
    case PathTrouble::None: break;
    }
    return {};
}

std::string ReadFailureText(const std::u16string& path, const InspectError& error) {
    const std::string cause = PlainCause(TroubleWith(path));
    const std::string reason = Utf8(WithFullStop(error.reason()));
    return cause.empty() ? reason : cause + ": " + reason;
}

}  // namespace quenlow
