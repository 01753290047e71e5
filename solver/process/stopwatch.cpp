/*
 * Sums wall-clock seconds over the stretches between start and stop, reading gettimeofday; read
 * adds the open stretch without closing it.
 */
#include "process/stopwatch.hpp"

#include <ostream>
#include <sys/time.h>

void Stopwatch::reset()
{
    total = 0.0;
    start_time = 0.0;
    running = false;
}

void Stopwatch::start()
{
    if (running) return;
    running = true;
    start_time = now();
}

void Stopwatch::stop()
{
    if (!running) return;
    running = false;
    total += now() - start_time;
}

double Stopwatch::read() const
{
    return running ? total + (now() - start_time) : total;
}

double Stopwatch::now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    // For example, 3 s and 250000 µs give 3.25 s.
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

std::ostream& operator<<(std::ostream& out, const Stopwatch& watch)
{
    return out << watch.read();
}
