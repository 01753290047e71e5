/*
 * Checks that cpuTime counts user CPU time and not sleep, and that Timer restarts and never reads
 * negative; spin keeps the processor busy until the requested CPU time has passed.
 */
#include "cputime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Burns user CPU time until cpuTime() has advanced by at least `seconds`.
double spin(double seconds)
{
    const double start = ostrel::cpuTime();
    // volatile keeps the summing loop from being optimized away, so it really burns CPU.
    volatile double sink = 0;
    while (ostrel::cpuTime() - start < seconds)
        for (int i = 0; i < 10000; ++i)
            sink = sink + i;
    return sink;
}

} // namespace

TEST(CpuTime, CountsUserTimeNotSleep)
{
    const double before = ostrel::cpuTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Sleeping costs (almost) no user time.
    EXPECT_LT(ostrel::cpuTime() - before, 0.05);
    spin(0.02);
    EXPECT_GE(ostrel::cpuTime() - before, 0.02);
    EXPECT_GT(ostrel::memoryUsage(), 0.0);
}

TEST(CpuTime, TimerMeasuresFromTheLastStartAndNeverGoesNegative)
{
    ostrel::Timer timer;
    EXPECT_GE(timer.elapsed(), 0.0);
    EXPECT_LE(timer.startTime(), ostrel::Timer::now());
    spin(0.02);
    const double elapsed = timer.elapsed();
    EXPECT_GE(elapsed, 0.02);
    timer.start();
    // Restarting moves the start forward, so elapsed drops below the earlier reading.
    EXPECT_LT(timer.elapsed(), elapsed);
    EXPECT_GE(timer.elapsed(), 0.0);
}
