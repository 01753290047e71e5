// Preprocessing keeps satisfiability, and completed models satisfy the clauses
// the preprocessor received.
#include <gtest/gtest.h>

#include "support.hpp"
#include "velkor.hpp"

using namespace velkor_test;

namespace {

// Loads the formula, preprocesses (result 20 = refuted) and searches.
uint32_t preprocessAndSolve(velkor::Velkor& solver, const Formula& f, uint32_t vars) {
  // The variable range is set before any clause is added, and every literal in the formula uses a
  // variable from 1 to vars.
  solver.setMaxIndex(vars);
  for (Clause c : f) {
    // The second argument 1 adds a problem clause; the learnt-clause tests below pass 2 instead. A
    // rejected clause returns 20 at once, the same code cadical gives for an unsatisfiable
    // formula.
    if (!solver.addClause(c, 1)) return 20;
  }
  // A true result means preprocessing refuted the formula. A false result leaves the simplified
  // formula for the search.
  if (solver.preprocess(velkor::PREPROCESS)) return 20;
  return solver.solve();
}

// The uniform cases sit near the 3-SAT threshold (86/20 = 4.3, 170/40 = 4.25), so both answers
// turn up. There are 76 instances in all.
TEST(Preprocess, RandomFormulasKeepSatisfiabilityAndModels) {
  struct Case {
    uint32_t vars;
    uint32_t clauses;
    bool mixed;
    int count;
  };
  const Case cases[] = {{20, 86, false, 15}, {40, 170, false, 10}, {80, 340, false, 6},
                        {30, 80, true, 15},  {60, 120, true, 10}, {12, 20, true, 20}};
  std::mt19937 rng(17);
  // The counters are summed over all instances and checked at the end, so the test fails if
  // elimination or equivalence replacement never ran.
  int eliminated = 0, replaced = 0;
  for (const Case& c : cases) {
    for (int i = 0; i < c.count; ++i) {
      const Formula f = c.mixed ? randomMixedCnf(rng, c.vars, c.clauses) : randomCnf(rng, c.vars, c.clauses, 3);
      velkor::Velkor solver(1);
      // Solver output is captured and thrown away to keep the test log readable.
      testing::internal::CaptureStdout();
      const uint32_t result = preprocessAndSolve(solver, f, c.vars);
      testing::internal::GetCapturedStdout();
      // The result is cast to int to match cadical's exit code. A cadical failure returns -1,
      // which fails the assertion.
      ASSERT_EQ(static_cast<int>(result), cadical(f, c.vars)) << c.vars << " variables, instance " << i;
      if (result == 10) {
        // The model is checked against the original clauses, not the preprocessed ones, so
        // eliminated and replaced variables must have been given values again.
        EXPECT_TRUE(satisfiesAll(solver.model(), f)) << c.vars << " variables, instance " << i;
      }
      const velkor::Statistics& s = solver.core().m_stats;
      eliminated += s.m_varEliminations;
      replaced += s.m_binaryEquivalences + s.m_uplaEquivalences;
    }
  }
  EXPECT_GT(eliminated, 0);
  EXPECT_GT(replaced, 0);
}

// Each of the first three rows enables one technique alone; the last row enables all of them plus
// inprocessing.
TEST(Preprocess, TechniquesOneByOneAndInprocessing) {
  struct Switches {
    bool upla, elim, subsume, inprocess;
  };
  const Switches table[] = {{true, false, false, false}, {false, true, false, false}, {false, false, true, false},
                            {true, true, true, true}};
  std::mt19937 rng(23);
  for (const Switches& sw : table) {
    for (int i = 0; i < 12; ++i) {
      // The instance has 25 to 44 variables and twice as many clauses.
      const uint32_t vars = 25 + rng() % 20;
      const Formula f = randomMixedCnf(rng, vars, vars * 2);
      velkor::Velkor solver(1);
      solver.setUPLA(sw.upla);
      solver.setVarElimination(sw.elim);
      solver.setSubsumption(sw.subsume);
      solver.setInprocessing(sw.inprocess);
      testing::internal::CaptureStdout();
      const uint32_t result = preprocessAndSolve(solver, f, vars);
      testing::internal::GetCapturedStdout();
      ASSERT_EQ(static_cast<int>(result), cadical(f, vars));
      if (result == 10) {
        EXPECT_TRUE(satisfiesAll(solver.model(), f));
      }
    }
  }
}

TEST(Preprocess, IncrementalUseWithMaxSat) {
  std::mt19937 rng(29);
  for (int i = 0; i < 20; ++i) {
    // Ten variables keep bruteForceOptimum at 1024 assignments.
    const uint32_t vars = 10;
    const Formula hard = randomMixedCnf(rng, vars, 16);
    Formula soft;
    // Each soft clause is a single random clause of length 1 or 2.
    for (int k = 0; k < 6; ++k) soft.push_back(randomCnf(rng, vars, 1, 1 + rng() % 2)[0]);
    velkor::Velkor solver(1);
    solver.setMaxIndex(vars);
    solver.setPreprocessing(true);
    // Odd instances enable MaxSAT inprocessing, so ten instances run in each mode.
    solver.setMaxInprocessing(i % 2 == 1);
    bool ok = true;
    // addClause sits on the left of &&, so it runs for every hard clause even after one is
    // rejected.
    for (Clause c : hard) ok = solver.addClause(c, 1) && ok;
    for (Clause c : soft) solver.addSoftClause(c);
    uint32_t optimum = 0;
    testing::internal::CaptureStdout();
    // The optimum is compared with the brute-force count of violated soft clauses, so each soft
    // clause counts as one.
    const uint32_t result = solver.maxSolve(optimum, 1);
    testing::internal::GetCapturedStdout();
    const int expected = bruteForceOptimum(hard, soft, vars);
    // A result of -1 means the hard clauses alone are unsatisfiable, and then no optimum is
    // checked.
    if (expected < 0) {
      EXPECT_EQ(result, 20u);
      continue;
    }
    ASSERT_EQ(result, 10u);
    EXPECT_EQ(optimum, static_cast<uint32_t>(expected));
    // Only the hard clauses must hold; soft clauses may be violated.
    EXPECT_TRUE(satisfiesAll(solver.model(), hard));
  }
}

TEST(Preprocess, EliminationSavesTheSmallerSide) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(3);
  // With UPLA off and x2, x3 marked don't-touch, x1 is the only variable elimination can remove.
  solver.setUPLA(false);
  Clause c1{lit(1), lit(2)}, c2{lit(-1), lit(3)};
  solver.addClause(c1, 1);
  solver.addClause(c2, 1);
  solver.setDontTouch(2, true);
  solver.setDontTouch(3, true);
  EXPECT_FALSE(solver.preprocess(velkor::PREPROCESS));
  EXPECT_EQ(solver.preprocessor().p_elimStack, (std::vector<uint32_t>{lit(1), lit(2), 2, lit(-1), 1}));
  for (int a : {-2, 2}) {
    // Each round assumes x3 true and fixes x2 one way.
    ASSERT_EQ(solver.solve({lit(a), lit(3)}), 10u);
    // With x2 false, (x1 or x2) forces x1 true. With x2 true, the restored model sets x1 false,
    // and (-x1 or x3) still holds because x3 is true.
    EXPECT_EQ(solver.model()[1], a < 0 ? lit(1) : lit(-1));
  }
}

TEST(Preprocess, EquivalentLiteralsAreReplacedAndRestored) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(4);
  // With elimination off, the equivalent variables are replaced and not eliminated.
  solver.setVarElimination(false);
  // x2 == -x1, x3 == x2; the ternary clause keeps them occurring.
  for (Clause c : Formula{{lit(1), lit(2)}, {lit(-1), lit(-2)}, {lit(-2), lit(3)}, {lit(2), lit(-3)},
                          {lit(1), lit(3), lit(4)}, {lit(-1), lit(-3), lit(-4)}})
    solver.addClause(c, 1);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(solver.preprocess(velkor::PREPROCESS));
  testing::internal::GetCapturedStdout();
  EXPECT_GT(solver.core().m_stats.m_binaryEquivalences, 0u);
  ASSERT_EQ(solver.solve(), 10u);
  const std::vector<uint32_t>& m = solver.model();
  // The low bit is the sign, so x2 takes the opposite value of x1.
  EXPECT_EQ(m[2] & 1u, (m[1] & 1u) ^ 1u);
  EXPECT_EQ(m[3] & 1u, m[2] & 1u);
}

// (x1 or x2) is learnt and implied by two problem clauses it subsumes; x1 and
// x2 are each forced false only through clauses over don't-touch variables.
Formula subsumedByLearnt() {
  // Resolving the first two clauses on x3 gives (x1 or x2). Clauses three to six cover every sign
  // combination of x4 and x6 under -x1, so x1 must be false; the last four do the same for x2. The
  // whole formula is therefore unsatisfiable.
  return {{lit(1), lit(2), lit(3)},  {lit(1), lit(2), lit(-3)},  {lit(-1), lit(4), lit(6)},
          {lit(-1), lit(4), lit(-6)}, {lit(-1), lit(-4), lit(6)}, {lit(-1), lit(-4), lit(-6)},
          {lit(-2), lit(5), lit(7)},  {lit(-2), lit(5), lit(-7)}, {lit(-2), lit(-5), lit(7)},
          {lit(-2), lit(-5), lit(-7)}};
}

TEST(Preprocess, LearntSubsumerOfAProblemClauseIsPromoted) {
  for (bool eliminateFirst : {false, true}) {
    velkor::Velkor solver(1);
    solver.setMaxIndex(7);
    solver.setUPLA(false);
    for (Clause c : subsumedByLearnt()) solver.addClause(c, 1);
    Clause learnt{lit(1), lit(2)};
    // Passing 2 adds (x1 or x2) as a learnt clause.
    solver.addClause(learnt, 2);
    // With x4 to x7 marked don't-touch, the clauses that force x1 and x2 false cannot be
    // eliminated.
    for (uint32_t v = 4; v <= 7; ++v) solver.setDontTouch(v, true);
    testing::internal::CaptureStdout();
    if (!eliminateFirst) {
      // Subsumption alone removes the two problem clauses...
      solver.setVarElimination(false);
      EXPECT_FALSE(solver.preprocess(velkor::PREPROCESS));
      EXPECT_GT(solver.core().m_stats.m_subsumedClauses, 0u);
      // After subsumption, the binary (x1 or x2) in the watch list of lit(1) must no longer be
      // flagged as learnt, since it now stands in for the problem clauses it removed.
      for (const velkor::Watcher& w : solver.core().m_watches[lit(1)]) {
        if (w.isBinary() && w.getSecondLit() == lit(2)) {
          EXPECT_FALSE(w.isLearnedBinary());
        }
      }
      solver.setVarElimination(true);
    }
    // ...and elimination, which ignores learnt clauses, must still see (x1 or x2).
    const bool refuted = solver.preprocess(velkor::PREPROCESS);
    testing::internal::GetCapturedStdout();
    // The formula is unsatisfiable, so preprocessing must refute it or the search must return 20.
    // The || skips the search when preprocessing already refuted it.
    EXPECT_TRUE(refuted || solver.solve() == 20u) << (eliminateFirst ? "resolvent path" : "subsumption path");
  }
}

TEST(Preprocess, StoppingAtTheCpuLimitLeavesEveryClauseWatched) {
  std::mt19937 rng(31);
  for (int i = 0; i < 10; ++i) {
    const uint32_t vars = 40;
    const Formula f = randomCnf(rng, vars, 170, 3);
    velkor::Velkor solver(1);
    solver.setMaxIndex(vars);
    for (Clause c : f) solver.addClause(c, 1);
    // A start time far in the past: the limit is over after the first technique.
    solver.setCPULimit(1.0);
    solver.control().m_timerStarted = true;
    solver.control().m_startTime = -1e6;
    // Verbosity 2 would print the summary line if the preprocessing rounds ran to the end.
    solver.setVerbosity(2);
    testing::internal::CaptureStdout();
    const bool decided = solver.preprocess(velkor::PREPROCESS);
    const std::string out = testing::internal::GetCapturedStdout();
    solver.setVerbosity(0);
    if (!decided) {
      EXPECT_EQ(out.find("c After Preprocessing"), std::string::npos);  // the rounds were cut short
    }
    // The search that follows must reach a verdict for the cadical comparison to pass.
    solver.setCPULimit(0.0);
    const uint32_t result = decided ? 20u : solver.solve();
    ASSERT_EQ(static_cast<int>(result), cadical(f, vars));
    if (result == 10) {
      EXPECT_TRUE(satisfiesAll(solver.model(), f));
    }
    // Every listed clause has its two watch entries.
    velkor::Core& core = solver.core();
    // Only watchers for long clauses are counted. Each clause in the database needs exactly two,
    // so a clause dropped from watching mid-technique shows up here.
    size_t clauseEntries = 0;
    for (const auto& list : core.m_watches)
      for (const velkor::Watcher& w : list) clauseEntries += w.isClause() ? 1 : 0;
    EXPECT_EQ(clauseEntries, 2 * core.m_clauseDatabase.size());
  }
}

TEST(Preprocess, ClausesOverReplacedOrUnusedVariablesAfterPreprocessing) {
  // x2 is replaced by -x1 and x5 occurs nowhere; later clauses over them must
  // act on the representative and on a variable that comes back.
  velkor::Velkor solver(1);
  solver.setMaxIndex(5);
  solver.setVarElimination(false);
  for (Clause c : Formula{{lit(1), lit(2)}, {lit(-1), lit(-2)}, {lit(1), lit(3), lit(4)}, {lit(-1), lit(-3), lit(-4)}})
    solver.addClause(c, 1);
  // With x1 marked don't-touch, x1 stays the representative and x2 is the variable that gets
  // replaced.
  solver.setDontTouch(1, true);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(solver.preprocess(velkor::PREPROCESS));
  testing::internal::GetCapturedStdout();
  // x2 is deleted because it was replaced, and x5 because no clause mentions it.
  ASSERT_TRUE(solver.isDeleted(2));
  ASSERT_TRUE(solver.isDeleted(5));
  Clause c1{lit(2)};  // x2, that is -x1
  EXPECT_TRUE(solver.addClause(c1, 1));
  Clause c2{lit(5), lit(-1)};
  EXPECT_TRUE(solver.addClause(c2, 1));
  // The unit x2 acts as -x1 on the representative, so x1 must come out false and x2 true.
  ASSERT_EQ(solver.solve(), 10u);
  EXPECT_EQ(solver.model()[1], lit(-1));
  EXPECT_EQ(solver.model()[2], lit(2));
  const Formula all{{lit(1), lit(2)}, {lit(-1), lit(-2)}, {lit(1), lit(3), lit(4)}, {lit(-1), lit(-3), lit(-4)},
                    {lit(2)}, {lit(5), lit(-1)}};
  EXPECT_TRUE(satisfiesAll(solver.model(), all));
  // x5 can still be false because -x1 already satisfies (x5 or -x1).
  EXPECT_EQ(solver.solve({lit(-5)}), 10u);
}

TEST(Preprocess, EmptyClauseFlagShortCuts) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(1);
  solver.addUnitClause(lit(1));
  testing::internal::CaptureStdout();
  // The second unit contradicts the first. The captured text shows the message is printed once,
  // and preprocess then returns true at once.
  solver.addUnitClause(lit(-1));
  EXPECT_TRUE(solver.preprocess(velkor::PREPROCESS));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "empty clause \n");
}

TEST(Preprocess, SignaturesUseEveryLiteralBit) {
  // Literals far above 64 fold onto the 64 signature bits without a negative
  // or oversized shift.
  EXPECT_EQ(velkor::literalBit(2), uint64_t{1} << 2);
  // Literal 69 maps to bit 5, the same bit as literal 5, so bits repeat every 64 literals.
  EXPECT_EQ(velkor::literalBit(64 + 5), uint64_t{1} << 5);
  EXPECT_EQ(velkor::literalBit(0xffffffffu), uint64_t{1} << 63);
  velkor::Velkor solver(1);
  solver.setMaxIndex(300);
  // bigger holds every literal of big plus x7, so big subsumes it.
  Clause big{lit(200), lit(250), lit(299)}, bigger{lit(200), lit(250), lit(299), lit(7)};
  solver.addClause(big, 1);
  solver.addClause(bigger, 1);
  solver.setUPLA(false);
  solver.setVarElimination(false);
  for (uint32_t v : {7u, 200u, 250u, 299u}) solver.setDontTouch(v, true);
  testing::internal::CaptureStdout();
  solver.preprocess(velkor::PREPROCESS);
  testing::internal::GetCapturedStdout();
  // Subsumption removes bigger and leaves only big. The folded signatures of high literals must
  // not hide that the literals of big are a subset of bigger.
  EXPECT_EQ(solver.core().m_clauseDatabase.size(), 1u);
}

}  // namespace
