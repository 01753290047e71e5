// The overall time limit: CPU time of the whole process, user and system.
#pragma once

using SignalHandler = void (*)(int);

// Arms a one-shot POSIX timer on the process CPU-time clock that raises
// SIGUSR1 after the given seconds and installs the handler for it. Returns
// false when any step fails; the run then goes on without a limit.
bool setCpuTimeout(SignalHandler handler, double seconds);

// Ends the running children (see children.hpp), prints "TIMEOUT! Aborting
// the solution process." on standard output and ends the process with exit
// status 99.
void timeoutHandler(int signal);

// CPU seconds left until the time limit armed by setCpuTimeout, 0 when none is
// armed. A process that waits for a child uses no CPU time meanwhile, so it
// gives the child this much wall-clock time.
double cpuSecondsLeft();

// Disarms the timer of setCpuTimeout and returns the CPU seconds it had left,
// as cpuSecondsLeft reads them (0 when none was armed). Work that may no
// longer end the process with the time limit, such as ABC after the verdict,
// waits that long for its child instead.
double disarmCpuTimeout();
