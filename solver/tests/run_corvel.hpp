// Runs the built corvel binary as a child process and captures what it does.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number when killed
    std::string out;
    std::string err;
};

// Path of the program under test.
std::string corvelPath();

// Runs corvel with the arguments in the working directory dir (empty: keep the
// current one); standard input is /dev/null. A memory limit other than 0
// caps the child's address space, in megabytes.
RunResult runCorvel(const std::vector<std::string>& args, const std::string& dir = "",
                    unsigned long memory_limit_mb = 0);

class TempDir;

// Corvel started as runCorvel starts it, for tests that act while it runs.
class RunningCorvel {
public:
    RunningCorvel(const std::vector<std::string>& args, const std::string& dir = "",
                  unsigned long memory_limit_mb = 0);
    ~RunningCorvel();
    RunningCorvel(const RunningCorvel&) = delete;
    RunningCorvel& operator=(const RunningCorvel&) = delete;

    int pid() const { return child; }
    // What it has written to standard output so far.
    std::string outputSoFar() const;
    // Waits for the end and returns what it did.
    RunResult wait();

private:
    TempDir* capture;
    int child = -1;
    bool done = false;
};

// Whether a process is gone, waiting up to the given seconds for it to go
// (a zombie counts as gone: it runs no more).
bool processGone(int pid, double seconds);

// Sets an environment variable, which the runs started meanwhile inherit,
// while it lives; the previous value comes back when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name;
    bool was_set = false;
    std::string previous;
};

// Lines of a text, without their line breaks.
std::vector<std::string> splitLines(const std::string& text);

// Whether the text has the line, whole.
bool hasLine(const std::string& text, const std::string& line);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; }
    // Writes a file inside the directory and returns its full path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string dir;
};

std::string readFile(const std::string& path);

// The text as one gzip member.
std::string gzipped(const std::string& text);

// Directory of the shared DQBF test tools (dqbf-gen, dqbf-oracle,
// dqbf-certcheck), or empty when they are not installed.
std::string toolsDir();
// The shell command that starts the named tool of that directory with the
// build's Python interpreter (the tools are Python scripts).
std::string tool(const std::string& name);

// Directory of the shared competition formulas, or empty when it is missing.
std::string benchDir();

// How long in wall-clock time a run under a CPU-time limit of the given
// seconds may take before a test calls it hung: ten times the limit and a
// minute, since a loaded machine gives a run a fraction of a core. A guard
// against hangs, never a measure of speed.
std::chrono::seconds hangGuard(unsigned cpu_seconds);

// Runs a command through the shell; its exit status, or -1 when it did not exit.
int shell(const std::string& command);
