/*
 * Reports this process's CPU time and peak memory through getrusage.
 */
#include "cputime.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace ostrel {

double cpuTime()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // User time only; system time is not added.
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 0.000001;
}

double memoryUsage()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // With ru_maxrss in kilobytes, as on Linux, this yields the peak resident size in pages.
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(getpagesize());
}

} // namespace ostrel
