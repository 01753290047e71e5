// The overall time limit: CPU time of the whole process, user and system.
#pragma once

using SignalHandler = void (*)(int);

// Arms a one-shot POSIX timer on the process CPU-time clock that raises
// SIGUSR1 after the given seconds and installs the handler for it. Returns
// false when any step fails; the run then goes on without a limit.
bool setCpuTimeout(SignalHandler handler, double seconds);

// Prints "TIMEOUT! Aborting the solution process." on standard output and
// ends the process with exit status 99.
void timeoutHandler(int signal);

// While a child process group runs, the time-out handler kills it before it
// ends the process, so that no child outlives the time limit. 0 forgets it.
void killProcessGroupOnTimeout(int process_group);

// CPU seconds left until the time limit armed by setCpuTimeout, 0 when none is
// armed. A process that waits for a child uses no CPU time meanwhile, so it
// gives the child this much wall-clock time.
double cpuSecondsLeft();
