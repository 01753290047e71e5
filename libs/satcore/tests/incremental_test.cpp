#include "cnf_helpers.hpp"

#include <gtest/gtest.h>

using namespace satcore_test;
using satcore::IncrementalSolver;
using satcore::mkLit;
using satcore::Value;

TEST(Literals, EncodingIsTwiceTheVariablePlusSign)
{
    EXPECT_EQ(mkLit(0), 0);
    EXPECT_EQ(mkLit(0, true), 1);
    EXPECT_EQ(mkLit(7, true), 15);
    EXPECT_EQ(satcore::litVar(15), 7);
    EXPECT_TRUE(satcore::litSign(15));
    EXPECT_EQ(satcore::litNeg(14), 15);
    IncrementalSolver solver;
    EXPECT_EQ(solver.newVar(), 0);
    EXPECT_EQ(solver.newVar(), 1);
    EXPECT_EQ(solver.nVars(), 2);
}

TEST(Incremental, EmptyProblemAndClauseFreeVariablesHaveModelValues)
{
    IncrementalSolver solver;
    EXPECT_EQ(solver.solve(), Value::True);
    EXPECT_TRUE(solver.model().empty());
    for (int v = 0; v < 5; ++v)
        solver.newVar();
    solver.addClause(mkLit(1), mkLit(3, true));
    ASSERT_EQ(solver.solve(), Value::True);
    ASSERT_EQ(solver.model().size(), 5u);
    for (int v = 0; v < 5; ++v)
        EXPECT_NE(solver.modelValue(v), Value::Undef);
    // Variables made after the last clause are known too.
    const int late = solver.newVar();
    EXPECT_EQ(solver.valueAtLevel0(mkLit(late)), Value::Undef);
    ASSERT_EQ(solver.solve({mkLit(late, true)}), Value::True);
    EXPECT_EQ(solver.modelValue(late), Value::False);
}

TEST(Incremental, AssumptionConflictsDoNotPoisonLaterSolves)
{
    IncrementalSolver solver;
    load(solver, {{mkLit(0, true), mkLit(1)}, {mkLit(1, true), mkLit(2)}}, 4);
    // Directly contradictory assumptions, and assumptions refuted by the clauses.
    EXPECT_EQ(solver.solve({mkLit(3), mkLit(3, true)}), Value::False);
    EXPECT_TRUE(solver.okay());
    EXPECT_EQ(solver.solve({mkLit(0), mkLit(2, true)}), Value::False);
    EXPECT_TRUE(solver.okay());
    ASSERT_EQ(solver.solve({mkLit(0)}), Value::True);
    EXPECT_EQ(solver.modelValue(1), Value::True);
    EXPECT_EQ(solver.modelValue(2), Value::True);
    EXPECT_EQ(solver.solve(), Value::True);
    // A clause added after the conflicts takes part in the next answers.
    solver.addClause(mkLit(2, true));
    EXPECT_EQ(solver.solve({mkLit(0)}), Value::False);
    ASSERT_EQ(solver.solve(), Value::True);
    EXPECT_EQ(solver.modelValue(0), Value::False);
    EXPECT_TRUE(solver.okay());
}

TEST(Incremental, TopLevelConflictIsRemembered)
{
    struct Case {
        const char* name;
        Cnf clauses;
    };
    const Case cases[] = {
        {"opposite units", {{mkLit(0)}, {mkLit(0, true)}}},
        {"empty clause", {{}}},
        {"unit propagated into conflict", {{mkLit(0, true), mkLit(1)}, {mkLit(0, true), mkLit(1, true)}, {mkLit(0)}}},
        {"clause false at the top level", {{mkLit(0)}, {mkLit(1)}, {mkLit(0, true), mkLit(1, true)}}},
    };
    for (const Case& c : cases) {
        IncrementalSolver solver;
        load(solver, {}, 3);
        bool lastResult = true;
        for (const Clause& clause : c.clauses)
            lastResult = solver.addClause(clause);
        EXPECT_FALSE(lastResult) << c.name;
        EXPECT_FALSE(solver.okay()) << c.name;
        EXPECT_FALSE(solver.addClause(mkLit(2))) << c.name;
        EXPECT_EQ(solver.solve(), Value::False) << c.name;
        EXPECT_EQ(solver.solve({mkLit(2)}), Value::False) << c.name;
    }
}

TEST(Incremental, UnsatisfiableClausesFoundBySolvingAreRemembered)
{
    // No clause is false at the top level, but together they are unsatisfiable.
    IncrementalSolver solver;
    load(solver, pigeonhole(3), maxVar(pigeonhole(3)));
    EXPECT_TRUE(solver.okay());
    // Even under assumptions, the refutation does not use them.
    EXPECT_EQ(solver.solve({mkLit(0)}), Value::False);
    EXPECT_EQ(solver.solve(), Value::False);
    EXPECT_FALSE(solver.okay());
    EXPECT_FALSE(solver.addClause(mkLit(1)));
}

TEST(Incremental, ValueAtLevel0FollowsUnitsAndTheirPropagation)
{
    // x0 or x1, x0 or not x1, not x0 or x2: x0 is a backbone literal; once
    // it is added as a unit, x2 is fixed by propagation alone.
    IncrementalSolver solver;
    load(solver, {{mkLit(0), mkLit(1)}, {mkLit(0), mkLit(1, true)}, {mkLit(0, true), mkLit(2)}}, 4);
    // Solving may learn x0 (and so x2) as units itself; x1 and x3 can
    // never be fixed.
    ASSERT_EQ(solver.solve(), Value::True);
    EXPECT_EQ(solver.valueAtLevel0(mkLit(1)), Value::Undef);
    EXPECT_EQ(solver.valueAtLevel0(mkLit(3)), Value::Undef);
    ASSERT_EQ(solver.solve({mkLit(0, true)}), Value::False);
    EXPECT_TRUE(solver.addClause(mkLit(0)));
    EXPECT_EQ(solver.valueAtLevel0(mkLit(0)), Value::True);
    EXPECT_EQ(solver.valueAtLevel0(mkLit(0, true)), Value::False);
    EXPECT_EQ(solver.valueAtLevel0(mkLit(2)), Value::True);
    EXPECT_EQ(solver.valueAtLevel0(mkLit(1)), Value::Undef);
    EXPECT_EQ(solver.valueAtLevel0(mkLit(3)), Value::Undef);

    // Before any solve: a chain of implications fixed by a later unit.
    IncrementalSolver fresh;
    load(fresh, {{mkLit(0, true), mkLit(1)}, {mkLit(1, true), mkLit(2, true)}}, 3);
    EXPECT_EQ(fresh.valueAtLevel0(mkLit(1)), Value::Undef);
    fresh.addClause(mkLit(0));
    EXPECT_EQ(fresh.valueAtLevel0(mkLit(1)), Value::True);
    EXPECT_EQ(fresh.valueAtLevel0(mkLit(2)), Value::False);

    // After a satisfiable solve that cannot have learned anything: a
    // new unit propagates through clauses added before and after the solve.
    IncrementalSolver later;
    load(later, {{mkLit(0, true), mkLit(1)}}, 4);
    ASSERT_EQ(later.solve(), Value::True);
    later.addClause(mkLit(1, true), mkLit(2));
    EXPECT_EQ(later.valueAtLevel0(mkLit(2)), Value::Undef);
    later.addClause(mkLit(0));
    EXPECT_EQ(later.valueAtLevel0(mkLit(1)), Value::True);
    EXPECT_EQ(later.valueAtLevel0(mkLit(2)), Value::True);
    EXPECT_EQ(later.valueAtLevel0(mkLit(3)), Value::Undef);
}

TEST(Incremental, PreferredValueDecidesFreeVariables)
{
    for (bool preferred : {true, false}) {
        IncrementalSolver solver;
        load(solver, {{mkLit(0), mkLit(1)}}, 6);
        for (int v = 2; v < 6; ++v)
            solver.setPreferredValue(v, preferred);
        ASSERT_EQ(solver.solve(), Value::True);
        for (int v = 2; v < 6; ++v)
            EXPECT_EQ(solver.modelValue(v), preferred ? Value::True : Value::False) << v;
        // The preference never overrides a clause.
        solver.addClause(mkLit(5, preferred));
        ASSERT_EQ(solver.solve(), Value::True);
        EXPECT_EQ(solver.modelValue(5), preferred ? Value::False : Value::True);
    }
}

TEST(Incremental, AndGateClausesFixTheOutputFromItsInputs)
{
    // out <-> -x AND y over all four input values, with complemented
    // operands as the graph encoders pass them.
    IncrementalSolver solver;
    const int out = solver.newVar(), x = solver.newVar(), y = solver.newVar();
    solver.addAnd(mkLit(out), mkLit(x, true), mkLit(y));
    for (int bits = 0; bits < 4; ++bits) {
        const bool vx = bits & 1, vy = bits & 2;
        const bool expected = !vx && vy;
        const std::vector<satcore::Lit> inputs = {mkLit(x, !vx), mkLit(y, !vy)};
        std::vector<satcore::Lit> with = inputs;
        with.push_back(mkLit(out, !expected));
        std::vector<satcore::Lit> against = inputs;
        against.push_back(mkLit(out, expected));
        EXPECT_EQ(solver.solve(with), Value::True) << bits;
        EXPECT_EQ(solver.solve(against), Value::False) << bits;
    }
}
