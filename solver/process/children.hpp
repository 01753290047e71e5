// Child processes of the program, and the signals that end it.
//
// Every child runs in a process group of its own, and the group is registered
// here while it runs. When the program is ended by SIGTERM, SIGINT or SIGHUP
// (as `timeout` and benchmark harnesses end it) or reaches its CPU-time limit,
// the registered groups are killed first, so that no child outlives the run.
// Temporary files that children work on are registered the same way and
// removed on those ends.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

// Installs the handlers for SIGTERM, SIGINT and SIGHUP: each kills the
// registered groups, removes the registered files and ends the process by the
// same signal. A signal that was ignored when the program started (nohup)
// stays ignored.
void installTerminationHandlers();

// Kills every registered group with SIGKILL and removes the registered
// files. Async-signal-safe: the signal handlers call it.
void endChildren();

// Registration of a running child's process group. The calls are safe against
// the handlers; a caller that forks blocks the ending signals from the fork
// until the child is registered (ChildSignalsBlocked), so no child escapes.
void registerChildGroup(pid_t group);
void unregisterChildGroup(pid_t group);

// Blocks SIGTERM, SIGINT, SIGHUP and the time limit's SIGUSR1 while it lives;
// a signal that arrives meanwhile is handled when it goes.
class ChildSignalsBlocked {
public:
    ChildSignalsBlocked();
    ~ChildSignalsBlocked();
    ChildSignalsBlocked(const ChildSignalsBlocked&) = delete;
    ChildSignalsBlocked& operator=(const ChildSignalsBlocked&) = delete;

    // For a forked child before exec: default handlers and the mask the
    // program had, so that the command starts as from a shell.
    void restoreInChild() const;

private:
    sigset_t previous;
};

// How a child ended.
struct ChildExit {
    int status = -1;        // its exit status, or -1 when a signal ended it
    int signal = 0;         // the signal that ended it, or 0
    bool timed_out = false; // killed at the end of the wall-clock budget
};

// Where a child's standard output goes: the program's own, or the program's
// standard error, for a child whose words must not mix with the verdict.
enum class ChildOutput { Inherited, ToStandardError };

// Runs a command given as an argument vector (the first word is searched in
// PATH), without a shell, in a process group of its own, with the program's
// standard input and error and the standard output that `output` says, and
// waits for it. With a budget above 0 seconds of wall time, a child still
// running at its end is killed. When the command exits, what it left running
// in its group is killed too. A command that cannot be started is a UserError
// that names it by `description`.
ChildExit runChild(const std::vector<std::string>& command, double wall_budget, const std::string& description,
                   ChildOutput output = ChildOutput::Inherited);

// Throws the UserError that runChild would throw for a command with this
// first word when the word names no file that can be started: with a '/' the
// word is the file's path, otherwise the file is searched in PATH, as execvp
// does. For refusing a command before the work that precedes its run.
void checkStartable(const std::string& program, const std::string& description);

// A file that exists only while a child works on it: removed when the object
// goes unless kept, and by endChildren when the program is ended meanwhile.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return name; }
    // The file has been moved to its final place: nothing is to be removed.
    void keep();

private:
    std::string name;
    bool kept = false;
};
