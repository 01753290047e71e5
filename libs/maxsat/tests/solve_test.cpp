// The SAT search against the cadical binary, with models checked clause by clause.
#include <gtest/gtest.h>

#include "support.hpp"
#include "velkor.hpp"

using namespace velkor_test;

namespace {

// Rejected clauses are ignored here. A clause that fails leaves the solver unsatisfiable for good,
// so solve still returns 20.
uint32_t solveFormula(velkor::Velkor& solver, const Formula& f, uint32_t vars) {
  solver.setMaxIndex(vars);
  for (Clause c : f) solver.addClause(c, 1);
  return solver.solve();
}

TEST(Solve, RandomFormulasAgreeWithCadical) {
  struct Case {
    uint32_t vars;
    double ratio;
    bool mixed;
    int count;
  };
  // Around the 3-SAT threshold both answers occur; the mixed formulas add
  // units, binary clauses, duplicates and tautologies.
  const Case cases[] = {{20, 4.3, false, 12}, {50, 4.26, false, 10}, {80, 4.26, false, 8}, {120, 4.26, false, 4},
                        {200, 4.26, false, 2}, {30, 3.0, true, 10},  {100, 2.2, true, 6}};
  // The fixed seed makes every instance the same on each run.
  std::mt19937 rng(7);
  int sat = 0, unsat = 0;
  for (const Case& c : cases) {
    for (int i = 0; i < c.count; ++i) {
      // The clause count is truncated, for example 4.26 * 50 = 213.
      const uint32_t m = static_cast<uint32_t>(c.ratio * c.vars);
      const Formula f = c.mixed ? randomMixedCnf(rng, c.vars, m) : randomCnf(rng, c.vars, m, 3);
      velkor::Velkor solver(1);
      const uint32_t result = solveFormula(solver, f, c.vars);
      ASSERT_EQ(static_cast<int>(result), cadical(f, c.vars)) << c.vars << " variables, instance " << i;
      if (result == 10) {
        ++sat;
        EXPECT_TRUE(satisfiesAll(solver.model(), f));
      } else {
        ++unsat;
      }
    }
  }
  // Both answers must occur more than five times, so the test exercises both outcomes.
  EXPECT_GT(sat, 5);
  EXPECT_GT(unsat, 5);
}

TEST(Solve, AssumptionsAgreeWithCadicalAndLeaveTheCoreUsable) {
  std::mt19937 rng(11);
  int failedUnderAssumptions = 0;
  for (int i = 0; i < 30; ++i) {
    const uint32_t vars = 40;
    const Formula f = randomCnf(rng, vars, 150, 3);
    velkor::Velkor solver(1);
    // The answer without assumptions is the reference for the plain solve after each round.
    const uint32_t plain = solveFormula(solver, f, vars);
    for (int round = 0; round < 4; ++round) {
      std::vector<uint32_t> assumptions;
      // Six literals encoded as 2*v plus a sign bit, with v in 1..40. They may repeat or
      // contradict each other, which gives an unsatisfiable call.
      for (int k = 0; k < 6; ++k) assumptions.push_back(2 * (1 + rng() % vars) + (rng() & 1u));
      const uint32_t result = solver.solve(assumptions);
      ASSERT_EQ(static_cast<int>(result), cadical(f, vars, assumptions));
      if (result == 10) {
        EXPECT_TRUE(satisfiesAll(solver.model(), f));
        // Each assumed variable must appear in the model as the assumed literal.
        for (uint32_t a : assumptions) EXPECT_EQ(solver.model()[a >> 1], a);
      } else if (plain == 10) {
        // Unsatisfiable only because of the assumptions.
        EXPECT_EQ(solver.lastResult(), 30u);
        ++failedUnderAssumptions;
      }
      // Assumptions must leave nothing behind: a plain solve gives the reference answer again.
      EXPECT_EQ(solver.solve(), plain);
    }
  }
  EXPECT_GT(failedUnderAssumptions, 0);
}

TEST(Solve, IncrementalClauseAdditionAgreesWithCadical) {
  std::mt19937 rng(3);
  for (int i = 0; i < 8; ++i) {
    const uint32_t vars = 60;
    const Formula all = randomCnf(rng, vars, 300, 3);
    velkor::Velkor solver(1);
    solver.setMaxIndex(vars);
    Formula prefix;
    // 300 clauses are added in ten blocks of 30, with a solve after each block.
    for (size_t start = 0; start < all.size(); start += 30) {
      for (size_t j = start; j < start + 30; ++j) {
        prefix.push_back(all[j]);
        // addClause takes a non-const reference and may rewrite it, so the copy protects the
        // stored formula.
        Clause copy = all[j];
        solver.addClause(copy, 1);
      }
      const uint32_t result = solver.solve();
      ASSERT_EQ(static_cast<int>(result), cadical(prefix, vars));
      if (result == 10) {
        EXPECT_TRUE(satisfiesAll(solver.model(), prefix));
      }
      // Adding more clauses cannot undo unsatisfiability, so the loop stops.
      if (result == 20) break;
    }
  }
}

TEST(Solve, ModelSurvivesUnsatisfiableCalls) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(3);
  Clause c1{lit(1), lit(2)}, c2{lit(-1), lit(3)};
  solver.addClause(c1, 1);
  solver.addClause(c2, 1);
  ASSERT_EQ(solver.solve(), 10u);
  const std::vector<uint32_t> model = solver.model();
  // Assuming -x2 forces x1 through (x1 or x2), and x1 forces x3 through (-x1 or x3), which
  // contradicts -x3.
  EXPECT_EQ(solver.solve({lit(-2), lit(-3)}), 20u);
  EXPECT_EQ(solver.model(), model);
  Clause c3{lit(-2)}, c4{lit(-3)};
  solver.addClause(c3, 1);
  solver.addClause(c4, 1);
  EXPECT_EQ(solver.solve(), 20u);
  EXPECT_EQ(solver.model(), model);
}

TEST(Solve, LearntUnitsStayAcrossCalls) {
  // (x1 or x2) and (x1 or -x2) force x1; a later call keeps it in every model.
  velkor::Velkor solver(1);
  solver.setMaxIndex(4);
  // The four clauses cover every sign combination of x2 and x3 beside x1, so x1 is implied.
  Clause c1{lit(1), lit(2), lit(3)}, c2{lit(1), lit(-2), lit(3)}, c3{lit(1), lit(2), lit(-3)},
      c4{lit(1), lit(-2), lit(-3)};
  for (Clause* c : {&c1, &c2, &c3, &c4}) solver.addClause(*c, 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(solver.solve({lit(4)}), 10u);
    EXPECT_EQ(solver.model()[1], lit(1));
  }
}

TEST(Solve, ClauseAdditionNormalises) {
  velkor::Velkor solver(1);
  EXPECT_EQ(solver.solve({}), 10u);  // no variables: satisfiable at once
  // Literal 3 is -x1 and literal 4 is x2 under the 2*v + sign encoding.
  Clause c{3, 4};                     // (-x1 or x2) grows the solver to two variables
  EXPECT_TRUE(solver.addClause(c, 1));
  EXPECT_EQ(solver.variables(), 2u);

  velkor::Velkor s2(1);
  s2.setMaxIndex(3);
  Clause tautology{lit(1), lit(-1), lit(2)};
  EXPECT_TRUE(s2.addClause(tautology, 1));
  // addClause empties a tautology and still reports success.
  EXPECT_TRUE(tautology.empty());
  Clause dup{lit(2), lit(2), lit(3)};
  EXPECT_TRUE(s2.addClause(dup, 1));
  EXPECT_EQ(dup, (Clause{lit(2), lit(3)}));
  Clause again{lit(3), lit(2)};
  EXPECT_TRUE(s2.addClause(again, 1));
  // again equals dup once order is ignored, and the tautology was never stored, so exactly one
  // clause remains.
  EXPECT_EQ(s2.clauses(), 1u);

  Clause learned{lit(1), lit(3)};
  s2.addClause(learned, 2);
  // Watchers found under lit(1) come only from the learnt (x1 or x3); those under lit(2) come from
  // the problem clause.
  for (const velkor::Watcher& w : s2.core().m_watches[lit(1)]) EXPECT_TRUE(w.isLearnedBinary());
  for (const velkor::Watcher& w : s2.core().m_watches[lit(2)]) EXPECT_FALSE(w.isLearnedBinary());
}

TEST(Solve, AllFalseClauseMakesTheSolverUnsatisfiableForGood) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(2);
  EXPECT_TRUE(solver.addUnitClause(lit(1)));
  EXPECT_TRUE(solver.addUnitClause(lit(2)));
  testing::internal::CaptureStdout();
  Clause c{lit(-1), lit(-2)};
  // Both literals are already false, so the clause is rejected. Every later clause is rejected
  // too, yet the message appears only once.
  EXPECT_FALSE(solver.addClause(c, 1));
  Clause d{lit(-1)};
  EXPECT_FALSE(solver.addClause(d, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "empty clause \n");
  EXPECT_EQ(solver.solve(), 20u);
  EXPECT_EQ(solver.solve({lit(1)}), 20u);
}

TEST(Solve, DeduceAssumptions) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(4);
  Clause c1{lit(-1), lit(2)}, c2{lit(-2), lit(3)};
  solver.addClause(c1, 1);
  solver.addClause(c2, 1);
  solver.addUnitClause(lit(-4));
  // Propagation alone carries x1 to x2 and then to x3, and fills the model with those values.
  ASSERT_TRUE(solver.deduceAssumptions({lit(1)}));
  EXPECT_EQ(solver.model()[2], lit(2));
  EXPECT_EQ(solver.model()[3], lit(3));
  EXPECT_EQ(solver.model()[4], lit(-4));
  // Assuming x4 contradicts the unit -x4.
  EXPECT_FALSE(solver.deduceAssumptions({lit(4)}));
  ASSERT_TRUE(solver.deduceAssumptions());
  // Without assumptions, x1 has no value (0), while the unit -x4 still shows.
  EXPECT_EQ(solver.model()[1], 0u);
  EXPECT_EQ(solver.model()[4], lit(-4));
}

TEST(Solve, SearchSettingsKeepAnswersRight) {
  // Every restart strategy, polarity strategy, ternary watching and reduction
  // schedule must give the same answers.
  std::mt19937 rng(5);
  for (int config = 0; config < 8; ++config) {
    for (int i = 0; i < 4; ++i) {
      const uint32_t vars = 70;
      const Formula f = randomCnf(rng, vars, 298, 3);
      velkor::Velkor solver(1);
      solver.setMaxIndex(vars);
      // Bit 0 of config picks the restart strategy and the Luby shift, bit 1 ternary watching, bit
      // 2 the simplify strategy, and config % 4 the decision strategy.
      solver.setRestartStrategy(config & 1);
      solver.setTernary((config & 2) != 0);
      solver.setSimplifyStrategy((config & 4) ? 1 : 0);
      solver.setDecisionStrategy(static_cast<uint32_t>(config % 4), 0);
      solver.setLubyShift(config % 2 ? 3 : 8);
      testing::internal::CaptureStdout();
      for (Clause c : f) solver.addClause(c, 1);
      const uint32_t result = solver.solve();
      testing::internal::GetCapturedStdout();
      ASSERT_EQ(static_cast<int>(result), cadical(f, vars)) << "config " << config;
      if (result == 10) {
        EXPECT_TRUE(satisfiesAll(solver.model(), f));
      }
    }
  }
}

TEST(Solve, VariableGroupsAreDecidedInOrder) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(6);
  // x4 to x6 go into group 1, after group 0.
  for (uint32_t v = 4; v <= 6; ++v) solver.setVarGroup(v, 1);
  Clause c{lit(1), lit(4)};
  solver.addClause(c, 1);
  ASSERT_EQ(solver.solve(), 10u);
  // Group 0 is decided first, negative phase first, so x4 must carry the clause.
  EXPECT_EQ(solver.model()[1], lit(-1));
  EXPECT_EQ(solver.model()[4], lit(4));
  solver.setDecisionStrategyForVariable(3, 1);
  ASSERT_EQ(solver.solve(), 10u);
  EXPECT_EQ(solver.model()[1], lit(1));
}

TEST(Solve, CpuLimitEndsTheSearchWithoutVerdict) {
  std::mt19937 rng(1);
  // 1704 / 400 = 4.26, the same hard ratio used above.
  const Formula f = randomCnf(rng, 400, 1704, 3);
  velkor::Velkor solver(1);
  solver.setMaxIndex(400);
  for (Clause c : f) solver.addClause(c, 1);
  solver.setCPULimit(1e-9);
  testing::internal::CaptureStdout();
  const uint32_t result = solver.solve();
  testing::internal::GetCapturedStdout();
  // Hard enough to need more than 512 conflicts, after which the limit is seen.
  EXPECT_EQ(result, 0u);
  // The search returns to decision level 0 after stopping, so the solver can be used again.
  EXPECT_EQ(solver.core().m_decisionLevel, 0u);
}

}  // namespace
