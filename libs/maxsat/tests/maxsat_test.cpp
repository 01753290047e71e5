// MaxSAT searches against a brute-force optimum.
#include <gtest/gtest.h>

#include "support.hpp"
#include "velkor.hpp"

using namespace velkor_test;

namespace {

struct Instance {
  uint32_t vars;
  Formula hard;
  Formula soft;
};

// Between 3*vars and 5*vars - 1 hard ternary clauses, plus 2 to 11 soft clauses of one or two
// literals. For vars = 6 that is 18 to 29 hard clauses.
Instance randomInstance(std::mt19937& rng, uint32_t vars) {
  Instance inst{vars, randomCnf(rng, vars, vars * 3 + rng() % (2 * vars), 3), {}};
  const uint32_t softCount = 2 + rng() % 10;
  for (uint32_t i = 0; i < softCount; ++i) {
    Clause c = randomCnf(rng, vars, 1, 1 + rng() % 2)[0];
    inst.soft.push_back(c);
  }
  return inst;
}

// Counts the soft clauses the model fails to satisfy, which is the cost that maxSolve reports as
// optimum.
uint32_t violated(const std::vector<uint32_t>& model, const Formula& soft) {
  uint32_t count = 0;
  for (const Clause& c : soft) count += satisfies(model, c) ? 0 : 1;
  return count;
}

// Loads the instance and runs one search; checks the answer and the model.
void checkMode(const Instance& inst, uint32_t mode, const char* what) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(inst.vars);
  for (Clause c : inst.hard) solver.addClause(c, 1);
  for (Clause c : inst.soft) solver.addSoftClause(c);
  uint32_t optimum = 0;
  testing::internal::CaptureStdout();
  const uint32_t result = solver.maxSolve(optimum, mode);
  testing::internal::GetCapturedStdout();
  // A negative brute-force result means the hard clauses alone are unsatisfiable.
  const int expected = bruteForceOptimum(inst.hard, inst.soft, inst.vars);
  const uint32_t n = static_cast<uint32_t>(inst.soft.size());
  if (mode == 0 && (expected < 0 || static_cast<uint32_t>(expected) == n)) {
    // The upward search runs out of outputs when every soft clause must be
    // violated (optimum n) and has no result of its own for that case.
    EXPECT_EQ(result, 0u) << what;
    if (expected >= 0) {
      EXPECT_EQ(optimum, n) << what;
    }
    return;
  }
  if (expected < 0) {
    EXPECT_EQ(result, 20u) << what;
    return;
  }
  // Beyond the optimum value, the model must satisfy all hard clauses and fail exactly optimum
  // soft clauses.
  ASSERT_EQ(result, 10u) << what;
  EXPECT_EQ(optimum, static_cast<uint32_t>(expected)) << what;
  EXPECT_TRUE(satisfiesAll(solver.model(), inst.hard)) << what;
  EXPECT_EQ(violated(solver.model(), inst.soft), optimum) << what;
}

TEST(MaxSolve, OptimumEqualsBruteForceInEveryMode) {
  std::mt19937 rng(21);
  int unsatisfiable = 0;
  for (int i = 0; i < 40; ++i) {
    const Instance inst = randomInstance(rng, 6 + rng() % 7);
    unsatisfiable += bruteForceOptimum(inst.hard, inst.soft, inst.vars) < 0 ? 1 : 0;
    // Modes 1, 0 and 2 are the downward, upward and binary searches named in the labels.
    checkMode(inst, 1, "downward");
    checkMode(inst, 0, "upward");
    checkMode(inst, 2, "binary");
  }
  // At least one of the 40 instances must have unsatisfiable hard clauses, so the result-20 path
  // is covered.
  EXPECT_GT(unsatisfiable, 0);
}

TEST(MaxSolve, CycleRemovalShapeWithUnitSoftClauses) {
  // The program's use: pairs of sets, selectors a <-> AND(first set),
  // b <-> AND(second set), (a or b), one soft clause -u per candidate.
  std::mt19937 rng(8);
  for (int round = 0; round < 20; ++round) {
    // Literals are 2*v for x and 2*v + 1 for -x. Candidates are variables 1 to 7, and pair p uses
    // selectors 8 + 2p and 9 + 2p, all within u + 2*pairs.
    const uint32_t u = 8;  // candidates 1..7
    const uint32_t pairs = 1 + rng() % 4;
    Instance inst{u + 2 * pairs, {}, {}};
    for (uint32_t p = 0; p < pairs; ++p) {
      const uint32_t a = u + 2 * p, b = a + 1;
      inst.hard.push_back({2 * a, 2 * b});
      for (uint32_t sel : {a, b}) {
        Clause big;
        for (uint32_t v = 1; v < u; ++v) {
          // A candidate joins a set only when rng() % 3 is 0. If no candidate is picked, big is
          // just the unit (sel).
          if (rng() % 3 != 0) continue;
          // The binaries give sel -> v for each chosen v. The big clause below gives AND(chosen v)
          // -> sel.
          inst.hard.push_back({2 * v, 2 * sel + 1});
          big.push_back(2 * v + 1);
        }
        big.push_back(2 * sel);
        inst.hard.push_back(big);
      }
    }
    for (uint32_t v = 1; v < u; ++v) inst.soft.push_back({2 * v + 1});
    checkMode(inst, 1, "cycle removal");
  }
}

TEST(MaxSolve, SmallExampleAndNoSoftClauses) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(3);
  Clause h1{lit(1), lit(2)}, h2{lit(2), lit(3)};
  solver.addClause(h1, 1);
  solver.addClause(h2, 1);
  // x2 alone satisfies both hard clauses and violates only -x2, so the optimum is 1 with x1 and x3
  // false.
  for (int v = 1; v <= 3; ++v) {
    Clause s{lit(-v)};
    solver.addSoftClause(s);
    // addSoftClause appends a trigger literal to the caller's clause, so the unit becomes two
    // literals.
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], lit(-v));  // (-x, t) sorted: the trigger lies above x
  }
  uint32_t optimum = 0;
  ASSERT_EQ(solver.maxSolve(optimum, 1), 10u);
  EXPECT_EQ(optimum, 1u);
  EXPECT_EQ(solver.model()[1], lit(-1));
  EXPECT_EQ(solver.model()[2], lit(2));
  EXPECT_EQ(solver.model()[3], lit(-3));

  // With no soft clauses, maxSolve reports 10 and leaves optimum at the caller's value.
  velkor::Velkor plain(1);
  plain.setMaxIndex(2);
  Clause c{lit(1), lit(2)};
  plain.addClause(c, 1);
  optimum = 77;
  EXPECT_EQ(plain.maxSolve(optimum, 1), 10u);
  EXPECT_EQ(optimum, 77u);
}

TEST(MaxSolve, FirstModelSatisfyingEverySoftClauseEndsAtOnce) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(2);
  solver.setVerbosity(1);
  // The hard unit x1 already satisfies the soft clause, so the first model costs 0. At verbosity 1
  // a single "o 0" line is printed and the search stops.
  Clause h{lit(1)}, s{lit(1), lit(2)};
  solver.addClause(h, 1);
  solver.addSoftClause(s);
  uint32_t optimum = 9;
  testing::internal::CaptureStdout();
  EXPECT_EQ(solver.maxSolve(optimum, 1), 10u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "o 0\n");
  EXPECT_EQ(optimum, 0u);
  EXPECT_EQ(solver.model()[1], lit(1));
}

TEST(MaxSolve, UnsatisfiableHardClauses) {
  // Found by the first search: result 20 and optimum n.
  velkor::Velkor solver(1);
  solver.setMaxIndex(3);
  // The four binaries over x1 and x2 rule out every assignment, so both soft clauses count as
  // violated.
  for (Clause c : Formula{{lit(1), lit(2)}, {lit(1), lit(-2)}, {lit(-1), lit(2)}, {lit(-1), lit(-2)}})
    solver.addClause(c, 1);
  Clause s1{lit(3)}, s2{lit(-3)};
  solver.addSoftClause(s1);
  solver.addSoftClause(s2);
  uint32_t optimum = 0;
  EXPECT_EQ(solver.maxSolve(optimum, 1), 20u);
  EXPECT_EQ(optimum, 2u);

  // Already known when the clauses were added: 20 at once, optimum untouched.
  velkor::Velkor known(1);
  known.setMaxIndex(1);
  known.addUnitClause(lit(1));
  testing::internal::CaptureStdout();
  known.addUnitClause(lit(-1));
  testing::internal::GetCapturedStdout();
  Clause s{lit(1)};
  known.addSoftClause(s);
  optimum = 5;
  EXPECT_EQ(known.maxSolve(optimum, 1), 20u);
  EXPECT_EQ(optimum, 5u);
}

TEST(MaxSolve, ModeThreeIsRefused) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(1);
  Clause s{lit(1)};
  solver.addSoftClause(s);
  const uint32_t before = solver.variables();
  uint32_t optimum = 0;
  testing::internal::CaptureStdout();
  // Mode 3 only prints a notice and returns 0, creating no variables.
  EXPECT_EQ(solver.maxSolve(optimum, 3), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "mode 3 currently not supported\n");
  EXPECT_EQ(solver.variables(), before);
}

TEST(MaxSolve, SecondCallMergesOnlyTheNewSoftClauses) {
  // Soft clauses added after a search join the existing network once, and the
  // second search answers for all soft clauses together, in every mode.
  std::mt19937 rng(4);
  int withCost = 0;
  for (int round = 0; round < 30; ++round) {
    const uint32_t vars = 8;
    const Formula hard = randomCnf(rng, vars, 14, 3);
    if (bruteForceOptimum(hard, {}, vars) < 0) continue;
    // round % 3 and (round / 3) % 3 run through all nine pairs of first and second mode every nine
    // rounds.
    const uint32_t firstMode = static_cast<uint32_t>(round % 3);
    const uint32_t secondMode = static_cast<uint32_t>((round / 3) % 3);
    velkor::Velkor solver(1);
    solver.setMaxIndex(vars);
    for (Clause c : hard) solver.addClause(c, 1);
    Formula soft;
    for (int k = 0; k < 4; ++k) soft.push_back(randomCnf(rng, vars, 1, 1 + rng() % 2)[0]);
    for (Clause c : soft) solver.addSoftClause(c);
    uint32_t optimum = 0;
    const int first = bruteForceOptimum(hard, soft, vars);
    const uint32_t r1 = solver.maxSolve(optimum, firstMode);
    if (firstMode == 0 && static_cast<uint32_t>(first) == soft.size()) continue;  // runs out, see above
    ASSERT_EQ(r1, 10u);
    EXPECT_EQ(static_cast<int>(optimum), first);
    withCost += first > 0 ? 1 : 0;
    for (int k = 0; k < 4; ++k) {
      Clause c = randomCnf(rng, vars, 1, 1 + rng() % 2)[0];
      soft.push_back(c);
      solver.addSoftClause(c);
    }
    const int second = bruteForceOptimum(hard, soft, vars);
    const uint32_t r2 = solver.maxSolve(optimum, secondMode);
    if (secondMode == 0 && static_cast<uint32_t>(second) == soft.size()) continue;
    ASSERT_EQ(r2, 10u) << "modes " << firstMode << ", " << secondMode;
    EXPECT_EQ(static_cast<int>(optimum), second) << "modes " << firstMode << ", " << secondMode;
    EXPECT_EQ(violated(solver.model(), soft), optimum);
    EXPECT_TRUE(satisfiesAll(solver.model(), hard));
    // After the second search, the old and new soft clauses sit in one trigger part holding all
    // eight of them.
    ASSERT_EQ(solver.currentTriggerParts().size(), 1u);
    EXPECT_EQ(solver.currentTriggerParts().front().t_softclauses.size(), soft.size());
  }
  // More than three rounds must have a positive first optimum, so the network is really exercised.
  EXPECT_GT(withCost, 3);
}

TEST(MaxSolve, PartialSearchOverSplitSorters) {
  std::mt19937 rng(33);
  for (uint32_t mode = 0; mode < 2; ++mode) {
    for (int i = 0; i < 12; ++i) {
      const uint32_t vars = 10;
      Instance inst{vars, randomCnf(rng, vars, 18, 3), {}};
      for (int k = 0; k < 9; ++k) inst.soft.push_back(randomCnf(rng, vars, 1, 1 + rng() % 2)[0]);
      const int expected = bruteForceOptimum(inst.hard, inst.soft, vars);
      velkor::Velkor solver(1);
      solver.setMaxIndex(vars);
      for (Clause c : inst.hard) solver.addClause(c, 1);
      for (Clause c : inst.soft) solver.addSoftClause(c);
      // With width 3 against nine soft clauses, per the test's name, the search runs over split
      // sorters. Both modes must still reach the brute-force optimum.
      solver.setSplittedWidth(3);
      uint32_t optimum = 0;
      testing::internal::CaptureStdout();
      const uint32_t result = solver.maxSolvePartial(optimum, mode);
      testing::internal::GetCapturedStdout();
      if (expected < 0) {
        EXPECT_EQ(result, 20u);
        continue;
      }
      ASSERT_EQ(result, 10u) << "mode " << mode << " instance " << i;
      EXPECT_EQ(optimum, static_cast<uint32_t>(expected)) << "mode " << mode << " instance " << i;
      EXPECT_TRUE(satisfiesAll(solver.model(), inst.hard));
      EXPECT_EQ(violated(solver.model(), inst.soft), optimum);
    }
  }
}

TEST(MaxSolve, SoftClauseContextsInIncrementalMode) {
  // Level 1 adds soft clauses for a sub-problem; after the pop the level-0
  // problem is solved on its own again.
  velkor::Velkor solver(1);
  solver.setIncrementalMode(1);
  solver.setMaxIndex(4);
  Clause h{lit(1), lit(2), lit(3)};
  solver.addClause(h, 1);
  Clause s1{lit(-1)}, s2{lit(-2)};
  solver.addSoftClause(s1);
  solver.addSoftClause(s2);
  testing::internal::CaptureStdout();
  uint32_t optimum = 0;
  ASSERT_EQ(solver.maxSolve(optimum, 1), 10u);
  EXPECT_EQ(optimum, 0u);
  EXPECT_EQ(solver.model()[3], lit(3));
  // Everything of the encoding is gone again: the next search starts afresh.
  EXPECT_TRUE(solver.softClauses().empty());
  EXPECT_EQ(solver.variables(), 4u);
  // The hard clause (x1 x2 x3) forces one of these three soft units to be violated, hence optimum
  // 1.
  Clause s3{lit(-3)}, s4{lit(-1)}, s5{lit(-2)};
  solver.addSoftClause(s3);
  solver.addSoftClause(s4);
  solver.addSoftClause(s5);
  ASSERT_EQ(solver.maxSolve(optimum, 1), 10u);
  EXPECT_EQ(optimum, 1u);
  solver.softclause_push();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("softclause_push"), std::string::npos);
  EXPECT_EQ(optimum, 1u);
}

TEST(MaxSolve, IncrementalSearchesOnOneFacade) {
  // Each search withdraws its soft clauses and encoding; the hard clauses
  // grow from round to round until they are unsatisfiable.
  std::mt19937 rng(41);
  for (int i = 0; i < 15; ++i) {
    // Each round adds 8 hard clauses and 5 fresh soft clauses. Earlier soft clauses are withdrawn,
    // so the expected optimum uses only this round's ones. Rounds alternate modes 1 and 2.
    const uint32_t vars = 8;
    velkor::Velkor solver(1);
    solver.setIncrementalMode(1);
    solver.setMaxIndex(vars);
    Formula hard;
    testing::internal::CaptureStdout();
    for (int round = 0; round < 4; ++round) {
      for (Clause c : randomCnf(rng, vars, 8, 3)) {
        hard.push_back(c);
        solver.addClause(c, 1);
      }
      Formula soft;
      for (int k = 0; k < 5; ++k) soft.push_back(randomCnf(rng, vars, 1, 1 + rng() % 2)[0]);
      for (Clause c : soft) solver.addSoftClause(c);
      uint32_t optimum = 0;
      const uint32_t result = solver.maxSolve(optimum, 1 + round % 2);
      const int expected = bruteForceOptimum(hard, soft, vars);
      if (expected < 0) {
        EXPECT_EQ(result, 20u);
        break;
      }
      ASSERT_EQ(result, 10u);
      EXPECT_EQ(optimum, static_cast<uint32_t>(expected));
      EXPECT_TRUE(satisfiesAll(solver.model(), hard));
      EXPECT_EQ(violated(solver.model(), soft), optimum);
      // After every search the variable count is back to the 8 problem variables.
      EXPECT_EQ(solver.variables(), vars);
    }
    testing::internal::GetCapturedStdout();
  }
}

TEST(MaxSolve, ContextLevelsPushPopAndReuse) {
  velkor::Velkor solver(1);
  solver.setIncrementalMode(1);
  solver.setMaxIndex(4);
  Clause h{lit(1), lit(2), lit(3), lit(4)};
  solver.addClause(h, 1);
  testing::internal::CaptureStdout();
  solver.softclause_push();
  Clause s1{lit(-1)}, s2{lit(-2)}, s3{lit(-3)}, s4{lit(-4)};
  solver.addSoftClause(s1);
  solver.addSoftClause(s2);
  solver.softclause_push();
  solver.addSoftClause(s3);
  // The trigger of the level-2 soft clause is kept so the test can check later that the pop fixed
  // it true.
  const uint32_t trigger = solver.softClauses().back().s_triggerlit;
  // The popped level was never solved: its triggers are fixed true and no
  // network is touched.
  solver.softclause_pop();
  solver.softclause_push();  // reuses the entries of level 2
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "softclause_push 4\nsoftclause_push 7\nsoftclause_pop\nsoftclause_push 9\n");
  // Level 2 is gone, so only the two level-1 soft clauses remain. No trigger part exists because
  // nothing was solved.
  EXPECT_EQ(solver.softClauses().size(), 2u);
  EXPECT_TRUE(solver.currentTriggerParts().empty());
  solver.trivialAssignment();
  EXPECT_EQ(solver.model()[trigger >> 1], trigger);
  solver.addSoftClause(s4);
  // The reused level takes the new soft clause in addition to the two from level 1.
  EXPECT_EQ(solver.softClauses().size(), 3u);
}

TEST(MaxSolve, PopWithoutLevelEndsTheProcess) {
  // Popping with no level pushed ends the process with exit code 0 instead of returning.
  EXPECT_EXIT(
      {
        velkor::Velkor solver(1);
        solver.softclause_pop();
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
