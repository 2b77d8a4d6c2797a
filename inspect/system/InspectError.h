#pragma once

#include <exception>
#include <string>

namespace quenlow {

// A failure of a load, carrying the text the user is shown. The text is kept
// as it stands, without the full stop that the error box adds. Its reason is
// the text without the path where the text names one, for a console line
// that names the path already.
class InspectError : public std::exception {
public:
    explicit InspectError(std::u16string text, std::u16string reason = {});

    const std::u16string& text() const noexcept { return text_; }
    const std::u16string& reason() const noexcept { return reason_.empty() ? text_ : reason_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string text_;
    std::u16string reason_;
    std::string utf8_;
};

// The texts of the load's failures.
inline constexpr char16_t kDateEncodeError[] = u"Invalid argument to date encode";
inline constexpr char16_t kFileNotFound[] = u"File not found";
inline constexpr char16_t kInvalidFilename[] = u"Invalid filename";
inline constexpr char16_t kTooManyOpenFiles[] = u"Too many open files";
inline constexpr char16_t kFileAccessDenied[] = u"File access denied";

// "I/O error n", for a system error the texts above do not name.
InspectError IoError(long code);

// The failure of the open that reads the file's head: the path and the
// system's own description of why.
InspectError CannotOpenError(const std::u16string& path, const std::u16string& reason);

}  // namespace quenlow
