#include "support/TestWatchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long gdb may take to attach, print and detach before the program is ended without it.
constexpr int gdbLimitMs = 60000;

// Attaches gdb to this process and prints the stack of every thread on stderr.
void printStacks()
{
    const std::string pid = std::to_string(getpid());
    const char *arguments[] = {"gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "set pagination off",
                               "-ex", "thread apply all bt", nullptr};
    // gdb is a child of this process, not its parent: where the kernel restricts tracing to
    // ancestors, the program has to let it in.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::fflush(nullptr);
    const pid_t gdb = fork();
    if (gdb == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(arguments[0], const_cast<char **>(arguments));
        _exit(127);
    }
    if (gdb < 0) {
        std::perror("test watchdog: no gdb started");
        return;
    }
    for (int waitedMs = 0; waitedMs < gdbLimitMs; waitedMs += 100) {
        int status = 0;
        const pid_t ended = waitpid(gdb, &status, WNOHANG);
        if (ended == gdb) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                std::fprintf(stderr, "test watchdog: gdb is not installed (scripts/setup.sh installs it): no stacks\n");
            return;
        }
        if (ended < 0)
            return;
        usleep(100 * 1000);
    }
    std::fprintf(stderr, "test watchdog: gdb did not finish within %d s\n", gdbLimitMs / 1000);
    kill(gdb, SIGKILL);
    waitpid(gdb, nullptr, 0);
}

std::string doing(TestWatchdog::Describe describe)
{
    return describe ? ", in " + describe() : std::string();
}

void watch(double seconds, TestWatchdog::Describe describe)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::fprintf(stderr, "\ntest watchdog: the program ran past its deadline of %g s%s; "
                         "the stacks of its threads follow, then it aborts\n",
                 seconds, doing(describe).c_str());
    printStacks();
    std::fprintf(stderr, "test watchdog: aborting after %g s%s\n", seconds, doing(describe).c_str());
    std::fflush(nullptr);
    std::abort();
}

}

namespace TestWatchdog {

void startFromEnvironment(Describe describe)
{
    const char *text = std::getenv(deadlineVariable);
    if (!text || !*text)
        return;
    char *end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end || !(seconds > 0)) {
        std::fprintf(stderr, "test watchdog: %s=%s is not a number of seconds: no watchdog\n", deadlineVariable, text);
        return;
    }
    std::thread(watch, seconds, describe).detach();
}

}
