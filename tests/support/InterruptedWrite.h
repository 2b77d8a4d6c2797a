#pragma once

#include <cstddef>
#include <functional>

#include "inspect/system/OutputFilesSeams.h"

// An all-or-nothing write interrupted from outside, as from the terminal: a
// forked child runs it until it reaches one step, and is then sent SIGINT.
namespace quenlow::testing {

struct Interruption {
    bool stopped;  // the child reached the step before it ended
    int status;    // the child's status from waitpid
    bool ByInterrupt() const;  // the child ended by SIGINT, as a program without a handler does
};

// Runs `write` in a child process until the write reaches `step` for file
// `index`, then interrupts it and waits for its end. The child exits 0 when
// `write` returns and 3 when it throws, each a failure to reach the step.
Interruption InterruptAt(detail::WriteStep step, std::size_t index, const std::function<void()>& write);

}  // namespace quenlow::testing
