#include "cli/TextOutput.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "inspect/system/Text.h"

namespace quenlow {
namespace {

std::string ReasonOf(int error) {
    if (error == 0) return "the output failed";
    // A pipe whose reader has gone, as when `| head` has all it wants: the
    // system's own words ("Broken pipe") do not say who broke it.
    if (error == EPIPE) return "the reader of the output has gone (broken pipe)";
    return std::generic_category().message(error);
}

}  // namespace

bool FileOutput::Flush() {
    if (std::fflush(file_) != 0 || Failed()) {
        NoteFailure();
        return false;
    }
    return true;
}

void FileOutput::NoteFailure() {
    if (error_ == 0) {
        error_ = errno;
#ifdef _WIN32
        // The C library of Windows has no errno for a pipe whose reader is
        // gone and says "Invalid argument"; the system's own code tells. A
        // named pipe disconnected by its other end gives "not connected", as
        // Wine does for a Unix pipe whose reader has gone.
        if (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_PIPE_NOT_CONNECTED)
            error_ = EPIPE;
#endif
    }
    errno = error_;
}

OutputFailure::OutputFailure(int error)
    : std::runtime_error("cannot write the output: " + ReasonOf(error)), reason_(ReasonOf(error)) {}

void WriteLast(TextOutput& out, std::string_view text) {
    // Cleared so that an older error is not blamed.
    errno = 0;
    out << text;
    if (!out.Flush()) throw OutputFailure(errno);
}

std::string WrittenUnreported(const std::vector<std::u16string>& written, const OutputFailure& failure) {
    std::string text = "wrote ";
    for (std::size_t i = 0; i < written.size(); ++i)
        text += (i == 0 ? "" : i + 1 == written.size() ? " and " : ", ") + ShownName(written[i]);
    return text + ", but the report could not be printed: " + failure.reason();
}

}  // namespace quenlow
