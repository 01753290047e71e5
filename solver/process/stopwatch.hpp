// Wall-clock stopwatch for the phase times shown to the user.
#pragma once

#include <iosfwd>

class Stopwatch {
public:
    Stopwatch() { reset(); }

    void reset();
    // Starting a running stopwatch keeps the start of its current stretch.
    void start();
    void stop();
    // Includes the current stretch while running, without stopping.
    double read() const;

    // Seconds since the epoch, with microsecond resolution.
    static double now();

private:
    double total;
    double start_time;
    bool running;
};

std::ostream& operator<<(std::ostream& out, const Stopwatch& watch);
