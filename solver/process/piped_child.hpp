// A helper program the solver talks to through pipes.
//
// The program is started from an argument vector (the first word is searched
// in PATH), never through a shell, in a process group of its own that is
// registered with the program's children (children.hpp), so the time limit
// and the ending signals kill it. Its standard input and output are pipes to this process;
// its standard error is inherited, so nothing it writes there can block it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class PipedChild {
public:
    explicit PipedChild(const std::vector<std::string>& argv);
    // Kills the group and reaps the child if it is still running.
    ~PipedChild();
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    // 0 once the program runs, else the errno of the failed start.
    int startError() const { return start_error; }

    // Writes all of input and then closes the pipe, so that a child that
    // reads to the end of its input gets there; reads standard output until
    // the child closes it, and waits for the child's exit; wait_status is
    // then as from waitpid. With a budget above 0 seconds of wall-clock
    // time, returns false when the budget ends first.
    bool communicate(const std::string& input, std::string& output, int& wait_status, double wall_budget);

private:
    void reap(int& wait_status, bool& done, double deadline);

    pid_t pid = -1;
    int to_child = -1;
    int from_child = -1;
    int start_error = 0;
};
