/*
 * Returns the process's user CPU time in seconds, with the microsecond field added as a fraction.
 */
#include "cpu_time.h"

#include <sys/resource.h>

namespace fennic {

double cpuTime() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 0.000001;
}

} // namespace fennic
