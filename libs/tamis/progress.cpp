// Progress timer: a stand-alone run can show a counter that a long phase
// advances. Every tick rewrites one line, so the handler formats by hand and
// writes with write(2), which is safe inside a signal handler.
#include "internal.hpp"

#include <csignal>
#include <sys/time.h>
#include <unistd.h>

namespace tamis {

static const char *progress_text;
static const volatile int *progress_counter;
static struct sigaction saved_alarm_action;
static struct itimerval saved_progress_timer;
static bool progress_installed;

static void progress_handler(int)
{
    char line[80];
    int n = 0;
    const char prefix[] = "c [tamis] ";
    for (const char *p = prefix; *p && n < 69; p++) line[n++] = *p;
    for (const char *p = progress_text; p && *p && n < 69; p++) line[n++] = *p;
    if (n < 69) line[n++] = ' ';
    char digits[12];
    int d = 0;
    long value = progress_counter ? *progress_counter : 0;
    const bool negative = value < 0;
    if (negative) value = -value;
    do {
        digits[d++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && d < 11);
    if (negative && n < 69) line[n++] = '-';
    while (d && n < 70) line[n++] = digits[--d];
    while (n < 70) line[n++] = ' ';
    line[n++] = '\r';
    ssize_t ignored = write(STDOUT_FILENO, line, n);
    (void)ignored;
    progress_pending = true;
}

// Shows "text counter" every 10 ms until clr_progress_handler.
void start_progress(const char *text, const volatile int *counter)
{
    if (progress_installed) return;
    progress_text = text;
    progress_counter = counter;
    fflush(stdout);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = progress_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &saved_alarm_action);
    struct itimerval tick;
    tick.it_interval.tv_sec = 0;
    tick.it_interval.tv_usec = 10000;
    tick.it_value = tick.it_interval;
    setitimer(ITIMER_REAL, &tick, &saved_progress_timer);
    progress_installed = true;
}

// Restores the handler and the timer that were in force, and erases the line.
void clr_progress_handler()
{
    if (!progress_installed) return;
    setitimer(ITIMER_REAL, &saved_progress_timer, nullptr);
    sigaction(SIGALRM, &saved_alarm_action, nullptr);
    progress_installed = false;
    progress_text = nullptr;
    progress_counter = nullptr;
    clear_progress_line();
    fflush(stdout);
}

}  // namespace tamis
