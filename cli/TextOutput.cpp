#include "cli/TextOutput.h"

#include <system_error>

namespace quenlow {

std::string CannotWriteText(int error) {
    return "cannot write the output: " +
           (error != 0 ? std::generic_category().message(error) : std::string("the output failed"));
}

}  // namespace quenlow
