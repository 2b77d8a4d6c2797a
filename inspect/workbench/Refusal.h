#pragma once

#include "inspect/system/Remedy.h"

// A job of the workbench that cannot be done to the bytes it was given: the
// reason in a sentence for the user, and what to do instead as a remedy
// each face words in its own terms.
namespace quenlow {

class Refusal : public ErrorWithRemedy {
public:
    using ErrorWithRemedy::ErrorWithRemedy;
};

}  // namespace quenlow
