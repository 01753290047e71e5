/*
 * Arms a per-process CPU-time timer that raises SIGUSR1 and provides exit routines that print the
 * overall time and a verdict line. setTimeout installs the handler before it creates the timer, so
 * the signal is never raised without a handler. Each failing POSIX call prints a comment line and
 * returns, and the program then runs without a timeout.
 */
#include "exit_codes.hpp"

#include <cassert>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>

namespace qbf {

void setTimeout(double seconds)
{
    struct sigaction action {};
    action.sa_handler = timeoutHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(SIGUSR1, &action, nullptr) != 0) {
        std::cout << "c 'sigaction' failed -> running with non-functional internal timeout handling" << std::endl;
        return;
    }
    struct sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGUSR1;
    timer_t timer;
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) {
        std::cout << "c 'timer_create' failed -> running with non-functional internal timeout handling"
                  << std::endl;
        return;
    }
    struct itimerspec spec {};
    // Splits the seconds into whole seconds and nanoseconds. For example, 2.5 becomes 2 s and
    // 500000000 ns.
    const double whole = static_cast<double>(static_cast<long>(seconds));
    spec.it_value.tv_sec = static_cast<time_t>(whole);
    spec.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1000000000.0);
    if (timer_settime(timer, 0, &spec, nullptr) != 0)
        std::cout << "c 'timer_settime' failed -> running with non-functional internal timeout handling"
                  << std::endl;
}

// No stopwatch is reachable from a signal handler, so the reported time is -1.0.
void timeoutHandler(int) { exitTimeout(-1.0); }

void exitTimeout(double time)
{
    std::cout << "c overall time: " << time << '\n' << "c TIMEOUT" << std::endl;
    std::abort();
}

void exitError(double time)
{
    std::cout << "c overall time: " << time << '\n' << "c ERROR" << std::endl;
    std::exit(1);
}

void exitSatisfiable(double)
{
    assert(false);
    std::abort();
}

void exitUnsatisfiable(double)
{
    assert(false);
    std::abort();
}

} // namespace qbf
