#include "process/children.hpp"

#include "base/assertion.hpp"
#include "process/errors.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The registries are read by signal handlers, so they are fixed arrays of
// lock-free atomics: no allocation, no lock, and a slot is either empty (0)
// or complete. The program runs one child at a time; the room is generous.
constexpr int kSlots = 16;
std::atomic<pid_t> child_groups[kSlots];
std::atomic<const char*> temporary_files[kSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free,
              "the signal handlers need lock-free registries");

template <class T>
void addToSlots(std::atomic<T>* slots, T value)
{
    for (int i = 0; i < kSlots; ++i) {
        T empty {};
        if (slots[i].compare_exchange_strong(empty, value)) return;
    }
    CORVEL_ASSERT_MSG(false, "too many children at once");
}

template <class T>
void removeFromSlots(std::atomic<T>* slots, T value)
{
    for (int i = 0; i < kSlots; ++i) {
        T expected = value;
        if (slots[i].compare_exchange_strong(expected, T {})) return;
    }
}

const int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void endBySignal(int signal)
{
    endChildren();
    // Ending by the same signal tells the parent what happened: the default
    // action, unblocked, takes over as soon as the signal is raised again.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

double wallSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

sigset_t childSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    sigaddset(&set, SIGUSR1);
    return set;
}

UserError cannotStart(const std::string& description, const std::string& program, int error)
{
    return UserError("Could not run " + description + " '" + program + "': " + std::strerror(error));
}

// 0 when the path names a file that exec can start, otherwise the errno
// value that exec would fail with.
int execError(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) return EACCES;
    return 0;
}

}  // namespace

void installTerminationHandlers()
{
    for (const int signal : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = endBySignal;
        // A second ending signal must not interrupt the first one's handler.
        action.sa_mask = childSignals();
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

void endChildren()
{
    for (auto& slot : child_groups) {
        const pid_t group = slot.load();
        if (group > 0) kill(-group, SIGKILL);
    }
    for (auto& slot : temporary_files) {
        const char* path = slot.load();
        if (path != nullptr) unlink(path);
    }
}

void registerChildGroup(pid_t group) { addToSlots(child_groups, group); }

void unregisterChildGroup(pid_t group) { removeFromSlots(child_groups, group); }

ChildSignalsBlocked::ChildSignalsBlocked()
{
    const sigset_t block = childSignals();
    sigprocmask(SIG_BLOCK, &block, &previous);
}

ChildSignalsBlocked::~ChildSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }

void ChildSignalsBlocked::restoreInChild() const
{
    for (const int signal : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) std::signal(signal, SIG_DFL);
    }
    std::signal(SIGUSR1, SIG_DFL);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

ChildExit runChild(const std::vector<std::string>& command, double wall_budget, const std::string& description,
                   ChildOutput output)
{
    CORVEL_ASSERT(!command.empty());
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe, which closes on a
    // successful one.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw cannotStart(description, command[0], errno);
    std::cout.flush();
    std::cerr.flush();
    pid_t child = -1;
    {
        const ChildSignalsBlocked blocked;
        child = fork();
        if (child == 0) {
            close(report[0]);
            setpgid(0, 0);
            blocked.restoreInChild();
            if (output == ChildOutput::ToStandardError) dup2(STDERR_FILENO, STDOUT_FILENO);
            execvp(argv[0], argv.data());
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (child > 0) {
            // Both sides set the group: whichever runs first, it exists
            // before the child can exec and before it is registered.
            setpgid(child, child);
            registerChildGroup(child);
        }
    }
    close(report[1]);
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        throw cannotStart(description, command[0], error);
    }
    int exec_error = 0;
    const bool exec_failed = read(report[0], &exec_error, sizeof exec_error) == sizeof exec_error;
    close(report[0]);

    // Waited for without being reaped (WNOWAIT): as long as the child is a
    // zombie its number cannot name another process group, so the group
    // can be killed and unregistered without a race.
    ChildExit result;
    const double deadline = wallSeconds() + wall_budget;
    siginfo_t info {};
    while (true) {
        info.si_pid = 0;
        const int flags = WEXITED | WNOWAIT | (wall_budget > 0 ? WNOHANG : 0);
        if (waitid(P_PID, static_cast<id_t>(child), &info, flags) != 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (info.si_pid == child) break;
        if (wallSeconds() >= deadline) {
            kill(-child, SIGKILL);
            result.timed_out = true;
        }
        usleep(10000);
    }
    {
        const ChildSignalsBlocked blocked;
        kill(-child, SIGKILL);
        unregisterChildGroup(child);
        waitpid(child, nullptr, 0);
    }
    if (exec_failed) throw cannotStart(description, command[0], exec_error);
    if (info.si_code == CLD_EXITED)
        result.status = info.si_status;
    else
        result.signal = info.si_status;
    return result;
}

void checkStartable(const std::string& program, const std::string& description)
{
    CORVEL_ASSERT(!program.empty());
    if (program.find('/') != std::string::npos) {
        if (const int error = execError(program)) throw cannotStart(description, program, error);
        return;
    }
    const char* path = std::getenv("PATH");
    // execvp's search path when PATH is unset; an empty entry is the
    // current directory.
    const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
    // As with execvp, a file found but not executable is reported as such
    // when no later directory has one that is.
    int error = ENOENT;
    for (std::size_t start = 0;;) {
        const std::size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const int found = execError((dir.empty() ? "." : dir) + "/" + program);
        if (found == 0) return;
        if (found == EACCES) error = EACCES;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    throw cannotStart(description, program, error);
}

TemporaryFile::TemporaryFile(std::string path) : name(std::move(path))
{
    addToSlots(temporary_files, name.c_str());
}

TemporaryFile::~TemporaryFile()
{
    // Removed before it is unregistered: a handler in between finds nothing.
    if (!kept) unlink(name.c_str());
    removeFromSlots(temporary_files, name.c_str());
}

void TemporaryFile::keep() { kept = true; }
