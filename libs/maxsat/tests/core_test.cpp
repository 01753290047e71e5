// Arena, watch entries, heaps and the level-0 maintenance of the core.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support.hpp"
#include "velkor.hpp"

using namespace velkor_test;

namespace {

// The loop records each distinct capacity that setCapacity settles on as the minimum rises by one.
// The vector is therefore the allocator's first ten growth steps, and a fresh Core starts from the
// fixed capacity checked below.
TEST(Arena, GrowthSequenceAndInitialCapacity) {
  velkor::RegionAllocator arena;
  std::vector<uint32_t> seen;
  for (uint32_t min = 1; seen.size() < 10; ++min) {
    arena.setCapacity(min);
    if (seen.empty() || seen.back() != arena.r_capacity) seen.push_back(arena.r_capacity);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 4, 8, 14, 24, 40, 66, 108, 176, 288}));
  velkor::Control control(1);
  velkor::Core core(0, &control);
  EXPECT_EQ(core.m_ca.r_capacity, 1114192u);
}

TEST(ArenaDeathTest, WrappingSizeEndsTheRunWithStatusZeroAndAMessage) {
  // Setting r_size just below the 32-bit limit makes the next request wrap. The test expects the
  // process to print "out of memory" and end with exit code 0, rather than return.
  EXPECT_EXIT(
      {
        velkor::RegionAllocator arena;
        arena.alloc(16);
        arena.r_size = 0xfffffff0u;
        arena.alloc(100);
      },
      testing::ExitedWithCode(0), "out of memory");
}

// The sorter puts binary watchers first, then ternary, then long-clause watchers. The two binaries
// come out with second literals 3 then 7, even though 7 came first in the input.
TEST(Watches, SorterOrdersBinaryTernaryClause) {
  std::vector<velkor::Watcher> ws = {velkor::Watcher::clause(9, 40), velkor::Watcher::binary(7, false),
                                     velkor::Watcher::ternary(5, 6), velkor::Watcher::binary(3, true)};
  std::stable_sort(ws.begin(), ws.end(), velkor::WatchedSorter());
  EXPECT_TRUE(ws[0].isBinary());
  EXPECT_EQ(ws[0].getSecondLit(), 3u);
  EXPECT_EQ(ws[1].getSecondLit(), 7u);
  EXPECT_TRUE(ws[2].isTernary());
  EXPECT_TRUE(ws[3].isClause());
  EXPECT_EQ(ws[3].clauseRef(), 40u);
}

TEST(Watches, TernaryClausesGetThreeEntriesWhenAsked) {
  // Without the ternary option, a three-literal clause gets two watch entries. With it, each of
  // the three literals gets one entry. Either way the clause sits once in the database.
  for (bool ternary : {false, true}) {
    velkor::Velkor solver(1);
    solver.setTernary(ternary);
    solver.setMaxIndex(3);
    Clause c{lit(1), lit(2), lit(3)};
    solver.addClause(c, 1);
    velkor::Core& core = solver.core();
    size_t entries = 0;
    for (const auto& list : core.m_watches) entries += list.size();
    EXPECT_EQ(entries, ternary ? 3u : 2u);
    EXPECT_EQ(core.m_clauseDatabase.size(), 1u);
  }
}

TEST(Heap, MaxActivityFirstAndEqualKeysStay) {
  // Index 0 is unused because variables run from 1 to 4. Variables 2 and 4 tie at 5.0, and the
  // earlier-inserted 2 comes out first, then 4, then 3 at 3.0, then 1.
  std::vector<double> activity = {0, 1.0, 5.0, 3.0, 5.0};
  velkor::VarHeap<double> heap(&activity);
  heap.reset(4);
  for (uint32_t v = 1; v <= 4; ++v) heap.insert(v);
  std::vector<uint32_t> order;
  while (!heap.empty()) order.push_back(heap.removeMax());
  EXPECT_EQ(order.front(), 2u);
  EXPECT_EQ(order[1], 4u);
  EXPECT_EQ(order[2], 3u);
  EXPECT_EQ(order[3], 1u);
}

TEST(Core, LubySequence) {
  // The expected values start the Luby sequence at index 1, where each power of two ends a block
  // that repeats the whole prefix before it.
  const uint32_t expected[] = {1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8};
  for (uint32_t i = 1; i <= 15; ++i) EXPECT_EQ(velkor::Core::luby(i), expected[i - 1]);
}

// Trace: the unit -3 shrinks (x1 x2 x3) to the binary (x1 x2), which moves into the watch lists
// and leaves the clause database. The unit 4 satisfies (x1 x4 x5). The notice still reports 0
// deleted, and with x1 assumed false the model must set x2.
TEST(Core, SimplifyShrinksClausesAndReports) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(5);
  Clause c{lit(1), lit(2), lit(3)};
  Clause d{lit(1), lit(4), lit(5)};
  solver.addClause(c, 1);
  solver.addClause(d, 1);
  solver.addUnitClause(lit(-3));
  solver.addUnitClause(lit(4));
  testing::internal::CaptureStdout();
  solver.simplify();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "c simplify #1: 0 clauses deleted\n");
  velkor::Core& core = solver.core();
  // (x1 x2 x3) became the binary (x1 x2); (x1 x4 x5) was satisfied.
  EXPECT_TRUE(core.m_clauseDatabase.empty());
  bool found = false;
  for (const velkor::Watcher& w : core.m_watches[lit(1)]) found = found || (w.isBinary() && w.getSecondLit() == lit(2));
  EXPECT_TRUE(found);
  EXPECT_EQ(solver.clauses(), 1u);
  ASSERT_EQ(solver.solve({lit(-1)}), 10u);
  EXPECT_EQ(solver.model()[2], lit(2));
}

// Once setNoticeStream is called, the simplify notice goes only to the given stream and nothing
// reaches stdout.
TEST(Core, NoticesGoToTheStreamTheCallerNames) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(3);
  Clause c{lit(1), lit(2), lit(3)};
  solver.addClause(c, 1);
  std::ostringstream notices;
  solver.setNoticeStream(notices);
  testing::internal::CaptureStdout();
  solver.simplify();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(notices.str(), "c simplify #1: 0 clauses deleted\n");
}

TEST(Core, ReductionDeletesTheWorseHalfOfTheCandidates) {
  // Seven learnt clauses (LBD 3 or more) lose three: the highest LBDs, ties
  // broken towards the longer clause.  Clauses given with LBD 1 or 2 stay.
  velkor::Velkor solver(1);
  solver.setMaxIndex(20);
  // Each pair is {LBD, size}. Trace: the three dropped are LBD 6 (size 6), LBD 5 (size 5), and, of
  // the two LBD 4 clauses, the one of size 5. That leaves four learnt clauses next to the two kept
  // ones.
  const std::vector<std::pair<uint32_t, uint32_t>> learnt = {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {3, 4}, {4, 5}, {3, 5}};
  uint32_t v = 1;
  for (const auto& l : learnt) {
    Clause c;
    // Variables are taken in turn and wrap after 20, so no clause repeats a variable. Each literal
    // 2*(v % 20 + 1) is the positive literal of its variable.
    for (uint32_t i = 0; i < l.second; ++i) c.push_back(2 * (v++ % 20 + 1));
    solver.addClause(c, l.first);
  }
  Clause kept1{lit(1), lit(5), lit(9)}, kept2{lit(2), lit(6), lit(10)};
  solver.addClause(kept1, 1);
  solver.addClause(kept2, 2);
  testing::internal::CaptureStdout();
  solver.core().simplify(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "c simplify #1: 3 clauses deleted\n");
  std::vector<std::pair<uint32_t, uint32_t>> left;
  for (velkor::CRef ref : solver.core().m_clauseDatabase) {
    const velkor::Clause& c = solver.core().clause(ref);
    left.push_back({c.getLBD(), c.size()});
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 3}, {3, 3}, {3, 4}, {3, 5}, {4, 4}}));
}

TEST(Core, ReductionAndGarbageCollectionKeepAnswers) {
  // Over-constrained random formulas need many conflicts; with reduction
  // schedule 1 the limit is a third of the clauses, so answers and models must
  // survive reduction and the relocation of garbage collection.
  std::mt19937 rng(9);
  uint32_t simplifications = 0;
  for (int i = 0; i < 3; ++i) {
    const uint32_t vars = 90;
    const Formula f = randomCnf(rng, vars, 420, 3);
    velkor::Velkor solver(1);
    solver.setMaxIndex(vars);
    solver.setSimplifyStrategy(1);
    solver.setVerbosity(2);
    for (Clause c : f) solver.addClause(c, 1);
    testing::internal::CaptureStdout();
    const uint32_t result = solver.solve();
    testing::internal::GetCapturedStdout();
    // The answer must match the reference solver, and a model reported with 10 must satisfy every
    // clause.
    ASSERT_EQ(static_cast<int>(result), cadical(f, vars));
    if (result == 10) {
      EXPECT_TRUE(satisfiesAll(solver.model(), f));
    }
    simplifications += solver.simplifications();
  }
  // Over the three formulas, at least one simplification must have happened, or reduction was
  // never exercised.
  EXPECT_GT(simplifications, 0u);
}

TEST(Core, SnapshotRestoresTheState) {
  std::mt19937 rng(2);
  const Formula f = randomCnf(rng, 60, 250, 3);
  velkor::Velkor solver(1);
  solver.setMaxIndex(60);
  for (Clause c : f) solver.addClause(c, 1);
  testing::internal::CaptureStdout();
  // saveStatus is taken before solving, so loadStatus must bring back the activities and database
  // size from before the search. A second solve must then give the same answer.
  solver.saveStatus();
  const std::vector<double> activity = solver.core().m_activity;
  const size_t clauses = solver.core().m_clauseDatabase.size();
  const uint32_t result = solver.solve();
  solver.loadStatus();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(solver.core().m_activity, activity);
  EXPECT_EQ(solver.core().m_clauseDatabase.size(), clauses);
  EXPECT_EQ(solver.solve(), result);
}

TEST(Core, ConfigurationTrialsAnswerLikeCadical) {
  std::mt19937 rng(12);
  for (int i = 0; i < 3; ++i) {
    const Formula f = randomCnf(rng, 120, 511, 3);
    velkor::Velkor solver(1);
    solver.setMaxIndex(120);
    for (Clause c : f) solver.addClause(c, 1);
    testing::internal::CaptureStdout();
    // solveSATzilla is checked against the reference solver in the same way as solve.
    const uint32_t result = solver.solveSATzilla();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(static_cast<int>(result), cadical(f, 120));
    if (result == 10) {
      EXPECT_TRUE(satisfiesAll(solver.model(), f));
    }
  }
  velkor::Velkor solver(1);
  solver.setMaxIndex(3);
  Clause c{lit(1), lit(2)};
  solver.addClause(c, 1);
  testing::internal::CaptureStdout();
  // On a tiny formula, getDataRegressionAnalysis must print the trial of configuration 9 among its
  // lines.
  solver.getDataRegressionAnalysis();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("c checking configuration 9..."), std::string::npos);
}

TEST(Core, DatabaseAccessAndClearVariables) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(2);
  Clause c{lit(1), lit(-2)};
  solver.addClause(c, 1);
  std::vector<std::vector<uint32_t>> out;
  solver.getClauseDatabase(out);
  EXPECT_EQ(out, (std::vector<std::vector<uint32_t>>{{5, 2}}));

  velkor::Velkor big(1);
  big.setMaxIndex(6);
  Clause keep{lit(1), lit(2), lit(3)}, drop{lit(1), lit(5), lit(6)}, bin{lit(2), lit(6)};
  big.addClause(keep, 1);
  big.addClause(drop, 1);
  big.addClause(bin, 1);
  big.addUnitClause(lit(5));
  // Clearing variables 4 to 6 drops every clause that mentions one of them, which leaves only (x1
  // x2 x3). The unit on x5 goes as well, so the solver reports 3 variables and 1 clause.
  big.clearVariables(4, 6);
  EXPECT_EQ(big.variables(), 3u);
  EXPECT_EQ(big.clauses(), 1u);
  EXPECT_TRUE(big.core().checkMaxIndex(3));
  EXPECT_EQ(big.solve({lit(-1), lit(-2)}), 10u);
  EXPECT_EQ(big.model()[3], lit(3));
}

TEST(Core, ResetEmptiesTheSolver) {
  velkor::Velkor solver(1);
  solver.setMaxIndex(2);
  solver.addUnitClause(lit(1));
  testing::internal::CaptureStdout();
  // The second, contradictory unit prints the empty-clause notice. reset then prints its own line
  // and leaves a solver with no variables that can be loaded again.
  solver.addUnitClause(lit(-1));
  solver.reset();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "empty clause \nreset\n");
  EXPECT_EQ(solver.variables(), 0u);
  solver.setMaxIndex(2);
  solver.addUnitClause(lit(-1));
  EXPECT_EQ(solver.solve(), 10u);
  EXPECT_EQ(solver.model()[1], lit(-1));
}

}  // namespace
