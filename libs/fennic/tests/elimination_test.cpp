// Resolution and bounded variable elimination of the simplifying layer,
// checked against brute force: the clause set left after eliminating v is
// equivalent to "exists v" of the original set.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "simp_solver.hpp"
#include "craig_test_util.hpp"

using namespace fennic;
using fennic_test::Cnf;

namespace {

// Builds a non-learnt B clause whose partial interpolant edge is 1, outside any solver; the caller
// frees it with Clause::destroy.
Clause* makeClause(std::initializer_list<Lit> lits) {
    std::vector<Lit> ls(lits);
    return Clause::create(ls.data(), static_cast<int>(ls.size()), false, SimpleAIGEdge(1), B_CLAUSE, 0);
}

// Copies into a std::vector so EXPECT_EQ can compare the literal order.
std::vector<Lit> litsOf(const vec<Lit>& v) { return std::vector<Lit>(v.begin(), v.end()); }

// Bit i of m is the value of problem variable i, and a literal is true when that bit matches its
// sign. For example, with m = 0b10 the clause {2, -1} holds because both of its literals are true.
bool evalCnf(const Cnf& f, unsigned m) {
    for (const auto& c : f) {
        bool sat = false;
        for (int l : c) sat |= (((m >> fennic_test::litVar(l)) & 1) != 0) == (l > 0);
        if (!sat) return false;
    }
    return true;
}

// The solver's current formula: live input clauses and level-0 units.
Cnf liveFormula(const SimpSolver& s) {
    // Clauses with a nonzero mark are skipped, and every trail literal is added as a unit, so the
    // result is the formula the solver still holds.
    Cnf f;
    for (const Clause* c : s.clauses) {
        if (c->mark() != 0) continue;
        std::vector<int> cl;
        for (int i = 0; i < c->size(); ++i) cl.push_back(sign((*c)[i]) ? -(var((*c)[i]) + 1) : var((*c)[i]) + 1);
        f.push_back(cl);
    }
    for (Lit l : s.trail) f.push_back({sign(l) ? -(var(l) + 1) : var(l) + 1});
    return f;
}

// Simplification is switched on before the variables are created. B clauses go in before A clauses
// because the solver refuses a B clause once an A clause has been added.
void load(SimpSolver& s, int nvars, const Cnf& b, const Cnf& a) {
    s.use_simplification = true;
    for (int v = 0; v < nvars; ++v) s.newVar();
    vec<Lit> ps;
    for (const Cnf* side : {&b, &a}) {
        for (const auto& c : *side) {
            ps.clear();
            for (int l : c) ps.push(mkLit(fennic_test::litVar(l), l < 0));
            s.addClause(ps, side == &a ? A_CLAUSE : B_CLAUSE, 0, false, false, SimpleAIGEdge(1));
        }
    }
}

} // namespace

// The literals of the shorter antecedent come first. From p = (v a b) and q = (not v, c) the
// resolvent is c, a, b. r and taut clash on a, so the output and the count-only overloads both
// report a tautology. Each of the five calls, from either overload, adds one to resolvent_checks.
TEST(Resolve, ShorterClauseLiteralsComeFirst) {
    SimpSolver s;
    for (int i = 0; i < 6; ++i) s.newVar();
    const Var v = 0;
    const Lit a = mkLit(1), b = mkLit(2), c = mkLit(3);
    Clause* p = makeClause({mkLit(v), a, b});
    Clause* q = makeClause({mkLit(v, true), c});
    Clause* r = makeClause({mkLit(v), a});
    Clause* t = makeClause({mkLit(v, true), b});
    Clause* taut = makeClause({mkLit(v, true), neg(a)});
    vec<Lit> out;
    EXPECT_TRUE(s.resolve(*p, *q, v, out));
    EXPECT_EQ((std::vector<Lit>{c, a, b}), litsOf(out));
    EXPECT_TRUE(s.resolve(*r, *t, v, out));
    EXPECT_EQ((std::vector<Lit>{b, a}), litsOf(out)) << "equal length: the first clause is the longer";
    EXPECT_FALSE(s.resolve(*r, *taut, v, out));
    EXPECT_FALSE(s.resolve(*r, *taut, v));
    EXPECT_TRUE(s.resolve(*p, *q, v));
    EXPECT_EQ(5, s.resolvent_checks);
    for (Clause* x : {p, q, r, t, taut}) Clause::destroy(x);
}

// Every case is loaded as B clauses with an empty A. added is the expected rise in nClauses after
// eliminateVar(0). 2 x 2 occurrences give 4 resolvents for 4 clauses, so elimination is allowed. 2
// x 3 gives 6 resolvents for 5 clauses, so it is refused and nothing is added. In the last case
// each resolvent holds both 2 and -2 and is dropped.
TEST(Eliminate, GrowthBound) {
    struct Case {
        const char* name;
        Cnf clauses;
        bool eliminated;
        int added;
    };
    // Variable 1 is eliminated or not; the others are distinct per clause.
    const Case cases[] = {
        {"2 x 2, all resolvents kept", {{1, 2}, {1, 3}, {-1, 4}, {-1, 5}}, true, 4},
        {"2 x 3, six resolvents for five clauses", {{1, 2}, {1, 3}, {-1, 4}, {-1, 5}, {-1, 6}}, false, 0},
        {"only positive", {{1, 2}, {1, 3}, {1, 4}}, true, 0},
        {"all resolvents tautologies", {{1, 2}, {1, 3}, {-1, -2, -3}, {-1, -2, -3, 4}}, true, 0},
    };
    for (const Case& c : cases) {
        SimpSolver s;
        load(s, 6, c.clauses, {});
        const int before = s.nClauses();
        ASSERT_TRUE(s.eliminateVar(0)) << c.name;
        EXPECT_EQ(c.eliminated, s.isEliminated(0)) << c.name;
        EXPECT_EQ(c.added, s.nClauses() - before) << c.name;
        if (c.eliminated) {
            // The elimination table keeps one entry for each removed clause, and the eliminated
            // variable is no longer a decision variable.
            EXPECT_EQ(static_cast<int>(c.clauses.size()), s.elimtable[0].eliminated.size()) << c.name;
            EXPECT_FALSE(s.decision_var[0]) << c.name;
        }
    }
}

// The pairs have 9 variables, so each round enumerates all 512 assignments. Rounds are skipped
// when loading already failed or when v is fixed at level 0. exists is the original set with v
// tried at both values.
TEST(Eliminate, MatchesExistentialQuantificationByBruteForce) {
    std::mt19937 rng(2024);
    int eliminatedSeen = 0;
    for (int round = 0; round < 300; ++round) {
        const fennic_test::Pair p = fennic_test::randomPair(rng, 3, 3, 3, 6, 6, 2, 3, 3);
        SimpSolver s;
        load(s, p.nvars, p.b, p.a);
        if (!s.ok) continue;
        Cnf all = p.a;
        all.insert(all.end(), p.b.begin(), p.b.end());
        const Var v = static_cast<Var>(rng() % p.nvars);
        if (s.value(v) != l_Undef) continue;
        const bool ok = s.eliminateVar(v);
        const Cnf live = liveFormula(s);
        const std::string what = "round " + std::to_string(round);
        for (unsigned m = 0; m < (1u << p.nvars); ++m) {
            const bool exists = evalCnf(all, m & ~(1u << v)) || evalCnf(all, m | (1u << v));
            // eliminateVar returning false claims unsatisfiability, so no assignment may satisfy
            // the original set.
            if (!ok) {
                ASSERT_FALSE(exists) << what << ": reported unsatisfiable";
                continue;
            }
            // A variable left in place leaves the set unchanged.
            const bool expected = s.isEliminated(v) ? exists : evalCnf(all, m);
            ASSERT_EQ(expected, evalCnf(live, m)) << what << " assignment " << m;
        }
        // An eliminated variable must be gone from every live clause. remember(v) must then bring
        // back a set equivalent to the original, not only to its projection.
        if (!ok || !s.isEliminated(v)) continue;
        ++eliminatedSeen;
        for (const auto& c : live)
            for (int l : c) ASSERT_NE(v, fennic_test::litVar(l)) << what;

        // Bringing v back restores a set equivalent to the original one.
        s.remember(v);
        EXPECT_FALSE(s.isEliminated(v));
        const Cnf restored = liveFormula(s);
        for (unsigned m = 0; m < (1u << p.nvars); ++m)
            ASSERT_EQ(evalCnf(all, m), evalCnf(restored, m)) << what << " after remember";
    }
    // At least 50 actual eliminations are required, so the equivalence checks are not vacuous.
    EXPECT_GT(eliminatedSeen, 50);
}

// freezeVar keeps variable 0 through the simplifying solve. extendModel has to fill in the
// eliminated variables before the model is read back as the bit mask m and checked against every
// original clause.
TEST(Eliminate, FrozenVariablesStayAndModelsExtend) {
    std::mt19937 rng(5);
    int checked = 0;
    for (int round = 0; round < 100; ++round) {
        const fennic_test::Pair p = fennic_test::randomPair(rng, 4, 4, 3, 8, 8, 2, 3, 0);
        SimpSolver s;
        load(s, p.nvars, p.b, p.a);
        const Var frozenVar = 0;
        s.freezeVar(frozenVar);
        vec<Lit> none;
        const bool sat = s.solve(none, true, false);
        EXPECT_FALSE(s.isEliminated(frozenVar));
        if (!sat) continue;
        s.extendModel();
        s.verifyModel();
        unsigned m = 0;
        for (int v = 0; v < p.nvars; ++v) {
            ASSERT_NE(l_Undef, s.model[v]);
            if (s.model[v] == l_True) m |= 1u << v;
        }
        Cnf all = p.a;
        all.insert(all.end(), p.b.begin(), p.b.end());
        EXPECT_TRUE(evalCnf(all, m)) << "round " << round;
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The subsumption queue is emptied and bwdsub_trail_pos is moved to the trail end, so backward
// subsumption has nothing pending. The final solve runs without simplification. A false return
// from eliminateVar stops the loop, because the solver is then unsatisfiable.
TEST(Eliminate, ResolventsCarryValidPartialInterpolants) {
    // Variables are eliminated one by one in random order before the search
    // (subsumption has nothing queued, so it cannot settle the pair first);
    // the interpolant then rests on the resolvents' partial interpolants.
    std::mt19937 rng(31337);
    int eliminations = 0, unsat = 0;
    for (int round = 0; round < 300; ++round) {
        const fennic_test::Pair p = fennic_test::randomPair(rng, 4, 4, 3, 10, 10, 2, 3, 0);
        SimpSolver s;
        load(s, p.nvars, p.b, p.a);
        s.subsumption_queue.clear();
        s.bwdsub_trail_pos = s.trail.size();
        std::vector<Var> order(p.nvars);
        for (int v = 0; v < p.nvars; ++v) order[v] = v;
        std::shuffle(order.begin(), order.end(), rng);
        for (Var v : order) {
            if (!s.ok || s.value(v) != l_Undef) continue;
            if (!s.eliminateVar(v)) break;
            eliminations += s.isEliminated(v);
        }
        vec<Lit> none;
        if (s.ok && s.solve(none, false, false)) continue;
        ++unsat;
        fennic_test::expectInterpolant(p, s.m_, s.final_interpolant_, 0, "round " + std::to_string(round));
    }
    EXPECT_GT(unsat, 25);
    // On average more than two eliminations per refutation are required, so resolvent interpolants
    // really feed the checked results.
    EXPECT_GT(eliminations, 2 * unsat);
}

// In DIMACS terms, literal 1 is variable 0, 2 is variable 1 and 3 is variable 2. clauses[0] is (x0
// or x1), and x1 occurs positively in both B clauses.
TEST(Strengthen, BinaryClauseBecomesALevelZeroUnit) {
    SimpSolver s;
    load(s, 3, {{1, 2}, {3, 2}}, {{3, -1}});
    // Variable 0 (literal 1) is global, 1 B-local, 2 global.
    Clause& c = *s.clauses[0];
    ASSERT_EQ(2, c.size());
    ASSERT_EQ(2, s.occ_counts[toInt(mkLit(1))]);
    const SimpleAIGEdge other = s.global_vars_[2];
    // Strengthening removes x1, which leaves the unit x0. That unit is assigned at level 0 and the
    // clause itself is marked removed.
    ASSERT_TRUE(s.strengthenClause(c, mkLit(1), other));
    EXPECT_EQ(1u, c.mark()) << "the shortened clause is removed";
    EXPECT_EQ(1, c.size());
    EXPECT_EQ(l_True, s.value(0));
    EXPECT_EQ(0, s.level[0]);
    // Pivot 1 is B-local: AND of the other antecedent's interpolant and TRUE.
    EXPECT_EQ(other, s.getInterUnit(mkLit(0)));
    // The literal's count drops once, not twice.
    EXPECT_EQ(1, s.occ_counts[toInt(mkLit(1))]);
    // x0 occurred only in the removed clause, so its count is zero.
    EXPECT_EQ(0, s.occ_counts[toInt(mkLit(0))]);
}
