#include "inspect/system/InspectError.h"

#include "inspect/system/Text.h"

namespace quenlow {

InspectError::InspectError(std::u16string text, std::u16string reason)
    : text_(std::move(text)), reason_(std::move(reason)), utf8_(Utf8(text_)) {}

InspectError IoError(long code) {
    return InspectError(u"I/O error " + Ascii(std::to_string(code)));
}

InspectError CannotOpenError(const std::u16string& path, const std::u16string& reason) {
    return InspectError(u"Cannot open file \"" + path + u"\". " + reason, reason);
}

}  // namespace quenlow
