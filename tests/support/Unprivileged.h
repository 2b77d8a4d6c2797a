#pragma once

// Root may read and write every file, so a test of a refused access runs its
// check in a child process that has given up root for the user "nobody".
namespace quenlow::testing {

// Whether a child process can run without root's rights here: always for an
// unprivileged user, for root only where the user "nobody" exists. A test
// that needs it skips, saying so, when it cannot.
bool CanRunUnprivileged();

// For a forked child only: gives up root for the user "nobody" (its groups,
// group and user, in that order); an unprivileged process stays as it is.
// Returns whether the process now runs without root's rights.
bool BecomeUnprivileged();

}  // namespace quenlow::testing
