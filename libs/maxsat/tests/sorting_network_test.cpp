// Sorting networks: for every input assignment of small widths the outputs
// come out sorted, false before true, with exactly as many true outputs as
// true inputs (plus the constant-true padding of the odd-even network).
#include <gtest/gtest.h>

#include "support.hpp"
#include "velkor.hpp"

using namespace velkor_test;
using Trigger = velkor::Velkor::Trigger;

namespace {

// A facade with the input variables 1..n and, through a MaxSAT call without
// soft clauses, its constant-true padding variable.
void prepare(velkor::Velkor& solver, uint32_t n) {
  solver.setMaxIndex(n);
  uint32_t optimum = 0;
  ASSERT_EQ(solver.maxSolve(optimum, 1), 10u);
  ASSERT_NE(solver.triggerVariable(), 0u);
}

Trigger inputs(uint32_t first, uint32_t n) {
  Trigger part;
  for (uint32_t v = first; v < first + n; ++v) part.t_triggers.push_back(v);
  return part;
}

// Fixes the inputs 1..n to every assignment in turn and checks the outputs.
void checkSorted(velkor::Velkor& solver, uint32_t n, const std::vector<uint32_t>& out, uint32_t padding) {
  for (uint32_t bits = 0; bits < (1u << n); ++bits) {
    std::vector<uint32_t> assumptions;
    uint32_t ones = padding;
    for (uint32_t v = 1; v <= n; ++v) {
      const bool value = (bits >> (v - 1)) & 1u;
      ones += value ? 1 : 0;
      assumptions.push_back(value ? 2 * v : 2 * v + 1);
    }
    ASSERT_EQ(solver.solve(assumptions), 10u);
    const std::vector<uint32_t>& model = solver.model();
    const uint32_t size = static_cast<uint32_t>(out.size());
    for (uint32_t k = 0; k < size; ++k) {
      const bool expected = k >= size - ones;
      ASSERT_EQ(model[out[k]], 2 * out[k] + (expected ? 0 : 1))
          << "width " << n << " inputs " << bits << " output " << k;
    }
  }
}

TEST(SortingNetwork, BitonicSortsEveryAssignment) {
  for (uint32_t n = 1; n <= 9; ++n) {
    velkor::Velkor solver(1);
    prepare(solver, n);
    Trigger part = inputs(1, n);
    solver.createMaximizer(part);
    const std::vector<uint32_t> out = solver.currentTriggerParts().front().t_triggers;
    ASSERT_EQ(out.size(), n);
    checkSorted(solver, n, out, 0);
    for (uint32_t v : out) EXPECT_TRUE(solver.isDontTouch(v));
  }
}

TEST(SortingNetwork, OddEvenSortsEveryAssignmentWithPadding) {
  for (uint32_t n = 1; n <= 9; ++n) {
    velkor::Velkor solver(1);
    prepare(solver, n);
    solver.setNetworktype(1);
    Trigger part = inputs(1, n);
    solver.createMaximizer(part);
    const std::vector<uint32_t> out = solver.currentTriggerParts().front().t_triggers;
    const uint32_t padded = velkor::Velkor::nextPowerOfTwo(n);
    ASSERT_EQ(out.size(), padded);
    checkSorted(solver, n, out, padded - n);
    // The padding meets only skipped comparators and ends up on top.
    for (uint32_t k = n; k < padded; ++k) EXPECT_EQ(out[k], solver.triggerVariable());
    if (padded > n) {
      EXPECT_GT(solver.skippedComparators(), 0u);
    }
  }
}

TEST(SortingNetwork, MergedNetworksSortEveryAssignment) {
  const std::pair<uint32_t, uint32_t> widths[] = {{1, 1}, {2, 3}, {3, 3}, {4, 2}, {3, 5}};
  for (uint32_t type = 0; type < 2; ++type) {
    for (const auto& w : widths) {
      const uint32_t n = w.first + w.second;
      velkor::Velkor solver(1);
      prepare(solver, n);
      solver.setNetworktype(type);
      Trigger a = inputs(1, w.first);
      Trigger b = inputs(1 + w.first, w.second);
      solver.createMaximizer(a);
      Trigger builtA = solver.currentTriggerParts().front();
      solver.createMaximizer(b);
      Trigger builtB = solver.currentTriggerParts().front();
      solver.mergePartTrigger(builtA, builtB);
      const std::vector<uint32_t> out = builtB.t_triggers;
      uint32_t padding = static_cast<uint32_t>(out.size()) - n;
      checkSorted(solver, n, out, padding);
    }
  }
}

TEST(SortingNetwork, ComparatorCountsAndShapes) {
  struct Case {
    uint32_t n;
    uint32_t comparators;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 3}}) {
    velkor::Velkor solver(1);
    solver.setMaxIndex(c.n);
    Trigger part = inputs(1, c.n);
    const uint32_t before = solver.clauses();
    solver.createMaximizer(part);
    EXPECT_EQ(solver.comparators(), c.comparators);
    EXPECT_EQ(solver.variables(), c.n + 2 * c.comparators);
    EXPECT_EQ(solver.clauses() - before, 6 * c.comparators);
  }
  velkor::Velkor solver(1);
  solver.setMaxIndex(2);
  Trigger part = inputs(1, 2);
  solver.createMaximizer(part);
  // Ascending: the AND output (second fresh variable) first, the OR output last.
  EXPECT_EQ(solver.currentTriggerParts().front().t_triggers, (std::vector<uint32_t>{4, 3}));
}

TEST(SortingNetwork, SkippedConstantComparators) {
  velkor::Velkor solver(1);
  prepare(solver, 4);
  solver.setSkipConstantComparators(true);
  solver.addUnitClause(lit(2));
  solver.addUnitClause(lit(-3));
  Trigger part = inputs(1, 4);
  solver.createMaximizer(part);
  EXPECT_GT(solver.skippedComparators(), 0u);
  const std::vector<uint32_t> out = solver.currentTriggerParts().front().t_triggers;
  // x2 is true and x3 false: one more true output than x1 and x4 give.
  for (uint32_t bits = 0; bits < 4; ++bits) {
    const bool x1 = bits & 1u, x4 = bits & 2u;
    ASSERT_EQ(solver.solve({x1 ? lit(1) : lit(-1), x4 ? lit(4) : lit(-4)}), 10u);
    const uint32_t ones = 1 + (x1 ? 1 : 0) + (x4 ? 1 : 0);
    for (uint32_t k = 0; k < 4; ++k) {
      const bool value = solver.model()[out[k]] == 2 * out[k];
      EXPECT_EQ(value, k >= 4 - ones);
    }
  }
}

TEST(SortingNetwork, PowerOfTwoHelpers) {
  const uint32_t below[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {9, 8}, {16, 8}};
  for (const auto& c : below) EXPECT_EQ(velkor::Velkor::greatestPowerOfTwoBelow(c[0]), c[1]);
  const uint32_t next[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}};
  for (const auto& c : next) EXPECT_EQ(velkor::Velkor::nextPowerOfTwo(c[0]), c[1]);
}

}  // namespace
