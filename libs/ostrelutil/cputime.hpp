// Process resource readings. Time limits and time statistics throughout the
// libraries count user CPU seconds of the whole process, never wall-clock
// time, so that runs are comparable on a loaded machine.
#pragma once

namespace ostrel {

// User CPU time of the process in seconds (system time excluded).
double cpuTime();

// Peak resident set size of the process, in pages.
double memoryUsage();

// Stopwatch on cpuTime(); there is no stop or pause.
class Timer {
public:
    Timer() { start(); }

    void start() { _start = now(); }
    static double now() { return cpuTime(); }
    double startTime() const { return _start; }
    // Never negative.
    double elapsed() const
    {
        const double difference = now() - _start;
        return difference < 0 ? 0 : difference;
    }

private:
    double _start;
};

} // namespace ostrel
