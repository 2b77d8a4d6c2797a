#pragma once

#include <stdexcept>
#include <string>

// A job of the workbench that cannot be done to the bytes it was given: the
// reason, and what to do instead, in a sentence for the user.
namespace quenlow {

class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quenlow
