#include "process/time_limit.hpp"

#include "process/children.hpp"

#include <csignal>
#include <ctime>
#include <unistd.h>

namespace {
timer_t cpu_timer;
bool cpu_timer_armed = false;
}  // namespace

bool setCpuTimeout(SignalHandler handler, double seconds)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(SIGUSR1, &action, nullptr) != 0) return false;

    sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGUSR1;
    timer_t timer;
    // The timer lives until the process ends; nothing ever deletes it.
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) return false;

    itimerspec expiry {};
    expiry.it_value.tv_sec = static_cast<time_t>(seconds);
    expiry.it_value.tv_nsec =
        static_cast<long>((seconds - static_cast<double>(expiry.it_value.tv_sec)) * 1e9);
    if (timer_settime(timer, 0, &expiry, nullptr) != 0) return false;
    cpu_timer = timer;
    cpu_timer_armed = true;
    return true;
}

void timeoutHandler(int)
{
    endChildren();
    // The signal may interrupt anything, including a half-written stream
    // buffer or an allocation, so only async-signal-safe calls are used here:
    // write(2) straight to the descriptor and _exit(2), which runs no
    // destructors or atexit handlers that could touch the interrupted state.
    static const char message[] = "TIMEOUT! Aborting the solution process.\n";
    const char* rest = message;
    size_t left = sizeof message - 1;
    while (left > 0) {
        const ssize_t written = write(STDOUT_FILENO, rest, left);
        if (written <= 0) break;
        rest += written;
        left -= static_cast<size_t>(written);
    }
    _exit(99);
}

namespace {

double secondsOf(const itimerspec& left)
{
    const double seconds = static_cast<double>(left.it_value.tv_sec) + static_cast<double>(left.it_value.tv_nsec) * 1e-9;
    // An expired timer reads 0; the limit is then as good as reached.
    return seconds > 0 ? seconds : 1e-3;
}

}  // namespace

double cpuSecondsLeft()
{
    itimerspec left {};
    if (!cpu_timer_armed || timer_gettime(cpu_timer, &left) != 0) return 0;
    return secondsOf(left);
}

double disarmCpuTimeout()
{
    if (!cpu_timer_armed) return 0;
    // One call stops the timer and reads what was left, so it cannot expire
    // in between.
    const itimerspec stop {};
    itimerspec left {};
    if (timer_settime(cpu_timer, 0, &stop, &left) != 0) return cpuSecondsLeft();
    cpu_timer_armed = false;
    return secondsOf(left);
}
