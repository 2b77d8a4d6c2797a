#include "inspect/system/ReadFailure.h"

#include "inspect/system/EnumNames.h"
#include "inspect/system/Text.h"

namespace quenlow {

std::string PlainCause(PathTrouble trouble) {
    static constexpr EnumNames<PathTrouble, PathTrouble::TooLong> kCauses{"",
                                                                         kNoSuchFile,
                                                                         "is a folder",
                                                                         "permission denied",
                                                                         "in use by another program",
                                                                         "is a device, not a file",
                                                                         "is a named pipe (FIFO), not a file",
                                                                         "is a socket, not a file",
                                                                         "its links lead round in a loop",
                                                                         "its path is longer than the system takes"};
    return std::string(kCauses[trouble]);
}

std::string ReadFailureText(const std::u16string& path, const InspectError& error) {
    const std::string cause = PlainCause(TroubleWith(path));
    const std::string reason = Utf8(WithFullStop(error.reason()));
    return cause.empty() ? reason : cause + ": " + reason;
}

}  // namespace quenlow
