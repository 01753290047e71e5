#include "cnf_helpers.hpp"

#include <gtest/gtest.h>

using namespace satcore_test;
using satcore::IncrementalSolver;
using satcore::Value;

namespace {

// Eight pigeons' hole problem needs a few hundred thousand conflicts: far
// beyond any budget below, yet refuted in well under a second.
constexpr int holes = 8;

void loadHard(IncrementalSolver& solver)
{
    const Cnf cnf = pigeonhole(holes);
    load(solver, cnf, maxVar(cnf));
}

} // namespace

TEST(Limits, OffAfterConstruction)
{
    IncrementalSolver solver;
    EXPECT_FALSE(solver.cpuDeadlineEnabled());
    EXPECT_EQ(solver.cpuDeadline(), -1.0);
    EXPECT_GE(IncrementalSolver::cpuTime(), 0.0);
}

TEST(Limits, PassedDeadlineGivesUndefAndSwitchingOffSolvesFully)
{
    IncrementalSolver solver;
    loadHard(solver);
    solver.setCpuDeadline(IncrementalSolver::cpuTime() - 1.0);
    solver.setCpuDeadlineEnabled(true);
    EXPECT_EQ(solver.solve(), Value::Undef);
    EXPECT_TRUE(solver.okay()); // Undef proves nothing
    EXPECT_TRUE(solver.model().empty());
    EXPECT_EQ(solver.solve({satcore::mkLit(0)}), Value::Undef);

    solver.budgetOff();
    EXPECT_FALSE(solver.cpuDeadlineEnabled());
    EXPECT_EQ(solver.solve(), Value::False);
}

TEST(Limits, DeadlineStopsARunningSearch)
{
    // Nine holes take CaDiCaL seconds; a deadline a few hundredths of a
    // second ahead must end the search once it has passed.
    IncrementalSolver solver;
    const Cnf cnf = pigeonhole(9);
    load(solver, cnf, maxVar(cnf));
    const double deadline = IncrementalSolver::cpuTime() + 0.05;
    solver.setCpuDeadline(deadline);
    solver.setCpuDeadlineEnabled(true);
    EXPECT_EQ(solver.solve(), Value::Undef);
    EXPECT_GE(IncrementalSolver::cpuTime(), deadline);
}

TEST(Limits, DeadlineInTheFutureLetsEasyProblemsFinish)
{
    IncrementalSolver solver;
    const Cnf cnf = pigeonhole(4);
    load(solver, cnf, maxVar(cnf));
    solver.setCpuDeadline(IncrementalSolver::cpuTime() + 1000.0);
    solver.setCpuDeadlineEnabled(true);
    EXPECT_EQ(solver.solve(), Value::False);
}

TEST(Limits, ConflictBudgetGivesUndefOnEveryCallUntilSwitchedOff)
{
    IncrementalSolver solver;
    loadHard(solver);
    solver.setConflictBudget(100);
    EXPECT_EQ(solver.solve(), Value::Undef);
    EXPECT_EQ(solver.solve(), Value::Undef);
    EXPECT_TRUE(solver.okay());
    solver.setConflictBudget(-1);
    EXPECT_EQ(solver.solve(), Value::False);

    IncrementalSolver again;
    loadHard(again);
    again.setConflictBudget(0);
    EXPECT_EQ(again.solve(), Value::Undef);
    again.budgetOff();
    EXPECT_EQ(again.solve(), Value::False);
}
