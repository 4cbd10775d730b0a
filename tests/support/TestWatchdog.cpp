#include "support/TestWatchdog.h"

#include <atomic>
#include <chrono>
#include <csignal>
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

// This process's id for gdb's command line, written once before any crash can need it: the
// crash's path allocates nothing.
char processId[24];

// Set once the watchdog aborts the program itself, after printing the stacks.
std::atomic<bool> watchdogAborting {false};

// Attaches gdb to this process and prints the stack of every thread on stderr. Allocates
// nothing, so that a crash inside the allocator can still print; after a crash the C library's
// streams are left as they are (the crashing thread may hold one's lock).
void printStacks(bool flushStreams = true)
{
    const char *arguments[] = {"gdb", "-nx", "-batch", "-p", processId, "-ex", "set pagination off",
                               "-ex", "thread apply all bt", nullptr};
    // gdb is a child of this process, not its parent: where the kernel restricts tracing to
    // ancestors, the program has to let it in.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    if (flushStreams)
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
    watchdogAborting = true;
    std::abort();
}

// The sanitizers report a crash themselves, with their own handlers.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool crashStacksWanted = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool crashStacksWanted = false;
#else
constexpr bool crashStacksWanted = true;
#endif
#else
constexpr bool crashStacksWanted = true;
#endif

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char *crashSignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "a signal";
    }
}

void writeText(const char *text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

// A program that crashes prints the stacks of its threads, the crashing one at the signal's
// frame, before it ends with the signal as it would have: a crash seen once on a busy machine
// names where it happened. Only the first crashing thread prints; the others wait for the end.
void printStacksOnCrash(int signal)
{
    static std::atomic<bool> crashing {false};
    if (!watchdogAborting && !crashing.exchange(true)) {
        writeText("\ntest watchdog: the program crashed (");
        writeText(crashSignalName(signal));
        writeText("); the stacks of its threads follow\n");
        printStacks(false);
    } else if (!watchdogAborting) {
        pause();
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void printStacksOnEveryCrash()
{
    if (!crashStacksWanted)
        return;
    // A stack overflow leaves no stack for the handler: the main thread gets one aside.
    static char alternateStack[64 * 1024];
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = printStacksOnCrash;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : crashSignals)
        sigaction(signal, &action, nullptr);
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
    std::snprintf(processId, sizeof processId, "%d", int(getpid()));
    printStacksOnEveryCrash();
    std::thread(watch, seconds, describe).detach();
}

bool printsStacksOnCrash()
{
    return crashStacksWanted;
}

}
