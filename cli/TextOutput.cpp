/*
 * Words the error for output that cannot be written, and prints a last text whose flush must
 * succeed.
 */
#include "cli/TextOutput.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace quenlow {

OutputFailure::OutputFailure(int error)
    : std::runtime_error("cannot write the output: " +
                         (error != 0 ? std::generic_category().message(error) : std::string("the output failed"))) {}

void WriteLast(TextOutput& out, std::string_view text) {
    // Cleared so that an older error is not blamed.
    errno = 0;
    out << text;
    if (!out.Flush()) throw OutputFailure(errno);
}

}  // namespace quenlow
