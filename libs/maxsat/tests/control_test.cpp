/*
 * Checks three things about Control: how unit clauses pass between cores, that the CPU timer is
 * started only once, and that a thread count of zero is refused.
 */
#include <gtest/gtest.h>

#include "control.hpp"

namespace {

TEST(Control, UnitExchangeSeesOnlyTheLastSliceOfOtherCores) {
  const uint32_t stack[] = {0, 10, 11, 12, 13, 14};
  velkor::Control one(1);
  one.exportUnitClauses(stack, 1, 4, 0);
  EXPECT_EQ(one.importUnitClauses(0)[0], 0u);

  velkor::Control two(2);
  two.exportUnitClauses(stack, 1, 4, 0);
  const uint32_t* imported = two.importUnitClauses(1);
  EXPECT_EQ(std::vector<uint32_t>(imported, imported + 4), (std::vector<uint32_t>{10, 11, 12, 0}));
  // Each export covers the stack positions from its first index up to but not including its
  // second. This export covers positions 3 and 4, so core 1 now reads only 12 and 13, ending with
  // a 0. Core 0 never sees its own units.
  two.exportUnitClauses(stack, 3, 5, 0);
  imported = two.importUnitClauses(1);
  EXPECT_EQ(std::vector<uint32_t>(imported, imported + 3), (std::vector<uint32_t>{12, 13, 0}));
  EXPECT_EQ(two.importUnitClauses(0)[0], 0u);
}

TEST(Control, TimerIsTakenOnce) {
  velkor::Control control(1);
  control.startTimer(5.0);
  control.startTimer(7.0);
  EXPECT_EQ(control.m_startTime, 5.0);
  velkor::Control maxsat(1);
  maxsat.m_maxSolving = true;
  maxsat.startTimer(3.0);
  EXPECT_FALSE(maxsat.m_timerStarted);
  EXPECT_FALSE(control.cpuLimitReached());  // no limit set
}

TEST(ControlDeathTest, ZeroThreadsIsRefused) {
  EXPECT_DEATH(velkor::Control control(0), "m_threads != 0");
}

}  // namespace
