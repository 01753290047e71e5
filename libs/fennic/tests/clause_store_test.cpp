// Partition typing, partial interpolants of input clauses and level-0 units,
// the B-before-A order, and the front end's markers.
#include <gtest/gtest.h>

#include <climits>

#include "simp_solver.hpp"
#include "minisat_craig.hpp"

using namespace fennic;

namespace {

class Store : public ::testing::Test {
protected:
    // Adds a clause of (variable, negative) pairs.
    bool add(std::initializer_list<std::pair<Var, bool>> lits, ClauseType type) {
        vec<Lit> ps;
        for (const auto& l : lits) ps.push(mkLit(l.first, l.second));
        return s.addClause(ps, type, 0, false, false, SimpleAIGEdge(1));
    }
    void vars(int n) {
        for (int i = 0; i < n; ++i) s.newVar();
    }
    SimpSolver s;
};

} // namespace

TEST_F(Store, InputClauseInterpolantsFollowTypes) {
    vars(4);
    ASSERT_TRUE(add({{0, false}, {1, false}}, B_CLAUSE));
    EXPECT_EQ(SimpleAIGEdge(1), s.clauses.last()->getPartialInterpolant());
    EXPECT_EQ(B_LOCAL, s.var_types_[0]);

    // Variable 0, seen in B, turns global while this A clause is typed, so
    // the clause's interpolant is its input edge; variable 2 stays A-local.
    ASSERT_TRUE(add({{0, true}, {2, false}, {0, true}}, A_CLAUSE));
    EXPECT_EQ(GLOBAL, s.var_types_[0]);
    EXPECT_EQ(A_LOCAL, s.var_types_[2]);
    EXPECT_EQ(1, s.m_.num_inputs_);
    EXPECT_EQ(!s.global_vars_[0], s.clauses.last()->getPartialInterpolant());
    EXPECT_EQ(2, s.clauses.last()->size()) << "duplicate literal stored once";

    ASSERT_TRUE(add({{2, false}, {3, false}}, A_CLAUSE));
    EXPECT_EQ(SimpleAIGEdge(0), s.clauses.last()->getPartialInterpolant());
    EXPECT_EQ(1, s.m_.num_inputs_);
}

TEST_F(Store, TautologiesAndSatisfiedClausesAreNotStored) {
    vars(3);
    ASSERT_TRUE(add({{0, false}, {1, false}, {0, true}}, B_CLAUSE));
    EXPECT_EQ(0, s.nClauses());
    ASSERT_TRUE(add({{2, false}}, B_CLAUSE));
    ASSERT_TRUE(add({{2, false}, {1, true}}, B_CLAUSE));
    EXPECT_EQ(0, s.nClauses());
}

TEST_F(Store, LevelZeroLiteralsAreResolvedOutOfNewClauses) {
    vars(4);
    // B: unit (not 0) makes variable 0 false with unit interpolant TRUE.
    ASSERT_TRUE(add({{0, true}}, B_CLAUSE));
    EXPECT_EQ(l_False, s.value(0));
    EXPECT_EQ(nullptr, s.reason[0]);
    EXPECT_EQ(SimpleAIGEdge(1), s.getInterUnit(mkLit(0, true)));
    // A: (0 or 1) drops the false literal on the global variable 0: the
    // clause is stored as (1) ... a unit, whose interpolant is x0 AND TRUE.
    ASSERT_TRUE(add({{0, false}, {1, false}}, A_CLAUSE));
    EXPECT_EQ(l_True, s.value(1));
    EXPECT_EQ(s.global_vars_[0], s.getInterUnit(mkLit(1)));
    // A: (not 1 or 2 or 3): literal (not 1) is A-local and false, so the
    // unit interpolant of 1 is ORed in.
    ASSERT_TRUE(add({{1, true}, {2, false}, {3, false}}, A_CLAUSE));
    EXPECT_EQ(2, s.clauses.last()->size());
    EXPECT_EQ(s.global_vars_[0], s.clauses.last()->getPartialInterpolant());
}

TEST_F(Store, ImpliedLevelZeroLiteralsGetUnitInterpolants) {
    vars(3);
    ASSERT_TRUE(add({{0, false}, {1, false}}, B_CLAUSE));
    ASSERT_TRUE(add({{1, true}, {2, false}}, A_CLAUSE)); // 1 global, 2 A-local
    ASSERT_TRUE(add({{2, true}}, A_CLAUSE));
    // 2 false -> (not 1) implied with ((not x1) OR FALSE); then 0 implied by
    // the B clause: TRUE AND (not x1).
    EXPECT_EQ(l_False, s.value(1));
    EXPECT_EQ(l_True, s.value(0));
    EXPECT_EQ(nullptr, s.reason[1]);
    EXPECT_EQ(nullptr, s.reason[0]);
    EXPECT_EQ(!s.global_vars_[1], s.getInterUnit(mkLit(1, true)));
    EXPECT_EQ(!s.global_vars_[1], s.getInterUnit(mkLit(0)));
}

TEST_F(Store, ConflictingUnitsLeaveTheInterpolant) {
    vars(2);
    ASSERT_TRUE(add({{0, true}, {1, false}}, B_CLAUSE));
    ASSERT_TRUE(add({{1, true}}, B_CLAUSE));
    // A unit x0 against B's (not x0): I = x0.
    EXPECT_FALSE(add({{0, false}}, A_CLAUSE));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.global_vars_[0], s.final_interpolant_);
    vec<Lit> none;
    EXPECT_FALSE(s.solve(none));
    EXPECT_EQ(s.global_vars_[0], s.final_interpolant_);
    EXPECT_FALSE(add({{1, false}}, A_CLAUSE)) << "no clause is taken once unsatisfiable";
}

TEST_F(Store, ConflictDuringUnitPropagationLeavesTheInterpolant) {
    vars(3);
    // B: (not 0 or 1), (not 0 or not 1); A: unit 0. Propagating 0 at level 0
    // ends in a conflict of two B clauses; the interpolant is x0.
    ASSERT_TRUE(add({{0, true}, {1, false}}, B_CLAUSE));
    ASSERT_TRUE(add({{0, true}, {1, true}}, B_CLAUSE));
    EXPECT_FALSE(add({{0, false}}, A_CLAUSE));
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.global_vars_[0], s.final_interpolant_);
}

TEST_F(Store, AssumptionUnitInterpolants) {
    vars(6);
    ASSERT_TRUE(add({{0, false}, {1, false}}, B_CLAUSE));
    ASSERT_TRUE(add({{1, false}, {2, false}}, A_CLAUSE));
    vec<Lit> assumps;
    assumps.push(mkLit(2, true)); // A-local
    assumps.push(mkLit(0, true)); // B-local
    assumps.push(mkLit(1, false)); // global
    s.setAssumptionInterpolants(assumps);
    EXPECT_EQ(SimpleAIGEdge(0), s.getInterUnit(mkLit(2, true)));
    EXPECT_EQ(SimpleAIGEdge(1), s.getInterUnit(mkLit(0, true)));
    EXPECT_EQ(SimpleAIGEdge(1), s.getInterUnit(mkLit(1, false)));
    EXPECT_FALSE(s.partial_inter_on_dl_0_[toInt(mkLit(2, false))].isValid()) << "new slots stay -1";
}

TEST_F(Store, AssumptionTrueAtLevelZeroKeepsItsDerivedInterpolant) {
    // Guarded B: (b or not g or y), (b or not g or not y); unguarded A unit g.
    // Assuming g (already true at level 0) must not replace its unit
    // interpolant x_g by TRUE: the refutation of B under g needs it.
    const Var a = s.newVar(), b = s.newVar(), g = s.newVar(), y = s.newVar();
    ASSERT_TRUE(add({{b, false}, {g, true}, {y, false}}, B_CLAUSE));
    ASSERT_TRUE(add({{b, false}, {g, true}, {y, true}}, B_CLAUSE));
    ASSERT_TRUE(add({{a, false}, {g, false}, {y, false}}, A_CLAUSE));
    ASSERT_TRUE(add({{g, false}}, A_CLAUSE));
    vec<Lit> assumps;
    assumps.push(mkLit(g));
    assumps.push(mkLit(a, true));
    assumps.push(mkLit(b, true));
    EXPECT_FALSE(s.solve(assumps));
    EXPECT_EQ(s.global_vars_[g], s.final_interpolant_);
}

TEST(StoreDeathTest, OrderAndTypingAssertions) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A B clause after an A clause is refused before it can retype anything,
    // also on the simplifying layer's path.
    EXPECT_DEATH(
        {
            SimpSolver s;
            s.newVar();
            s.newVar();
            vec<Lit> ps;
            ps.push(mkLit(0));
            ps.push(mkLit(1));
            s.addClause(ps, A_CLAUSE, 0, false, false, SimpleAIGEdge(1));
            ps.clear();
            ps.push(mkLit(0, true));
            ps.push(mkLit(1));
            s.addClause(ps, B_CLAUSE, 0, false, false, SimpleAIGEdge(1));
        },
        "no_more_b_clauses_");
    EXPECT_DEATH(
        {
            MinisatCraig craig;
            const int v = craig.newVar();
            craig.addAClause({mkLit(v)});
            craig.addBClause({mkLit(v, true)});
        },
        "no_more_b_clauses_");
    EXPECT_DEATH(
        {
            SimpSolver s;
            s.newVar();
            vec<Lit> ps;
            ps.push(mkLit(0));
            s.addClause(ps, LEARNT_CLAUSE, 0, false, false, SimpleAIGEdge(1));
        },
        "take_inter");
}

TEST(FrontEnd, MarkersComeFirst) {
    MinisatCraig craig;
    EXPECT_EQ(2, craig.newVar());
    EXPECT_EQ(0, var(craig.a_marker_pos_));
    EXPECT_EQ(1, var(craig.b_marker_pos_));
    EXPECT_EQ(mkLit(0, true), craig.a_marker_neg_);
}

TEST(FrontEnd, EmptyAClauseMakesAUnsatisfiableAlone) {
    MinisatCraig craig;
    const int x = craig.newVar();
    craig.addBClause({mkLit(x)});
    craig.addAClause({});
    EXPECT_FALSE(craig.solve());
    EXPECT_EQ(l_True, craig.solver->value(var(craig.a_marker_pos_)));
    EXPECT_EQ(SimpleAIGEdge(0), craig.solver->final_interpolant_);
    EXPECT_EQ(1, craig.solver->conflict.size());
    EXPECT_TRUE(craig.solver->ok);
}

TEST(FrontEnd, ContradictoryUnitsAcrossSides) {
    MinisatCraig craig;
    const int x = craig.newVar();
    craig.addBClause({mkLit(x, true)});
    craig.addAClause({mkLit(x)});
    EXPECT_FALSE(craig.solve());
    EXPECT_EQ(craig.solver->global_vars_[x], craig.solver->final_interpolant_);
}

TEST(FrontEnd, DumpFormat) {
    MinisatCraig craig;
    const int x = craig.newVar(), y = craig.newVar();
    craig.startDump(987654);
    craig.addBClause({mkLit(x, true)});
    craig.addAClause({mkLit(x), mkLit(y, true)});
    craig.stopDump();
    std::ifstream in("interpolation_987654.cnf");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ("p cnf MAXINDEX CLAUSES\ncB\n-3 0\ncA\n3 -4 0\nc STATISTICS 4 2\n", text.str());
    std::remove("interpolation_987654.cnf");
}

TEST(Abstraction, ShiftsByUnsignedMaskOfTheVariable) {
    const Lit lits[] = {mkLit(31), mkLit(32, true), mkLit(63), lit_Undef};
    Clause* c = Clause::create(lits, 4, false, SimpleAIGEdge(0), A_CLAUSE, 0);
    // Variables 31 and 63 share bit 31, variable 32 sets bit 0, and the
    // placeholder literal (variable -1) lands on bit 31 without a negative
    // shift.
    EXPECT_EQ((1u << 31) | 1u, c->abstraction());
    Clause::destroy(c);
}

TEST(Limits, NodeLimitIsClampedToTheSolversRange) {
    EXPECT_EQ(INT32_MAX, Solver::clampNodeLimit(SIZE_MAX));
    EXPECT_EQ(INT32_MAX, Solver::clampNodeLimit(static_cast<std::size_t>(INT32_MAX) + 1));
    EXPECT_EQ(12345, Solver::clampNodeLimit(12345));
    EXPECT_EQ(0, Solver::clampNodeLimit(0));
}
