/*
 * Forks a child that runs the write with a hook installed. At the wanted step the hook sends one
 * byte through a pipe and sleeps, so the parent knows when to send SIGINT.
 */
#include "tests/support/InterruptedWrite.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quenlow::testing {
namespace {

// What the child's seam, a plain function, needs to know.
int readyEnd = -1;
detail::WriteStep stopStep;
std::size_t stopIndex = 0;

void StopAtStep(detail::WriteStep reached, std::size_t index) {
    if (reached != stopStep || index != stopIndex) return;
    const char byte = 1;
    if (write(readyEnd, &byte, 1) != 1) _exit(4);
    // pause returns after a handled signal, so the loop holds the child here until a signal ends
    // it.
    for (;;) pause();
}

}  // namespace

bool Interruption::ByInterrupt() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGINT; }

Interruption InterruptAt(detail::WriteStep step, std::size_t index, const std::function<void()>& write) {
    int ends[2];
    if (pipe(ends) != 0) return {false, -1};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        readyEnd = ends[1];
        stopStep = step;
        stopIndex = index;
        detail::SetWriteSeams({StopAtStep});
        try {
            write();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    // With the parent's own write end still open, read would block forever when the child exits
    // without sending its byte.
    close(ends[1]);
    char byte = 0;
    const bool stopped = child > 0 && read(ends[0], &byte, 1) == 1;
    close(ends[0]);
    int status = -1;
    // After a failed fork child is -1, and kill with -1 signals every process it may.
    if (child > 0) {
        kill(child, SIGINT);
        waitpid(child, &status, 0);
    }
    return {stopped, status};
}

}  // namespace quenlow::testing
