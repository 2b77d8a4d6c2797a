/*
 * Tells whether root can be given up for "nobody", and gives it up.
 */
#include "tests/support/Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace quenlow::testing {

bool CanRunUnprivileged() { return geteuid() != 0 || getpwnam("nobody") != nullptr; }

bool BecomeUnprivileged() {
    if (geteuid() != 0) return true;
    const passwd* nobody = getpwnam("nobody");
    // setuid comes last, because setgroups and setgid need the root rights that it drops.
    return nobody != nullptr && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
           setuid(nobody->pw_uid) == 0 && geteuid() != 0;
}

}  // namespace quenlow::testing
