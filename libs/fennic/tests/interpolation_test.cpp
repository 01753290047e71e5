// Interpolants of random unsatisfiable pairs (A, B), checked by enumeration:
// A implies I, I AND B is unsatisfiable, and I mentions only shared
// variables. Satisfiable pairs must answer true with a model of A AND B.
#include <gtest/gtest.h>

#include <random>

#include "simp_solver.hpp"
#include "craig_test_util.hpp"
#include "minisat_craig.hpp"

using namespace fennic_test;

namespace {

// The answer each run gives, compared with the enumeration.
enum class Outcome { Sat, Unsat };

// Problem variable v is read at model slot v + offset. l_Undef satisfies no literal, so every
// variable a clause needs must be assigned.
bool satisfiesAll(const Cnf& f, const fennic::vec<fennic::lbool>& model, int offset) {
    for (const Clause& c : f) {
        bool sat = false;
        for (int l : c) {
            const fennic::lbool v = model[litVar(l) + offset];
            if ((l > 0 && v == fennic::l_True) || (l < 0 && v == fennic::l_False)) sat = true;
        }
        if (!sat) return false;
    }
    return true;
}

// Problem variable v becomes solver variable firstVar + v.
std::vector<fennic::Lit> toCraig(const Clause& c, int firstVar) {
    std::vector<fennic::Lit> lits;
    for (int l : c) lits.push_back(fennic::mkLit(firstVar + litVar(l), l < 0));
    return lits;
}

// Through the front end, as the graph library calls it.
Outcome runFrontEnd(const Pair& p, const std::string& what) {
    // The front end's variables must be consecutive, so that first + v addresses problem variable
    // v and doubles as the label offset of the interpolant. B clauses are added before A clauses
    // because B after A is refused.
    fennic::MinisatCraig craig;
    int first = -1;
    for (int v = 0; v < p.nvars; ++v) {
        const int sv = craig.newVar();
        if (v == 0) first = sv;
        EXPECT_EQ(first + v, sv);
    }
    for (const Clause& c : p.b) craig.addBClause(toCraig(c, first));
    for (const Clause& c : p.a) craig.addAClause(toCraig(c, first));
    if (craig.solve()) {
        EXPECT_TRUE(satisfiesAll(p.a, craig.solver->model, first)) << what;
        EXPECT_TRUE(satisfiesAll(p.b, craig.solver->model, first)) << what;
        return Outcome::Sat;
    }
    expectInterpolant(p, craig.solver->m_, craig.solver->final_interpolant_, first, what);
    return Outcome::Unsat;
}

// Straight into the solver without markers or assumptions, so that every
// refutation ends at decision level 0 (in clause addition or in the search).
Outcome runDirect(const Pair& p, const std::string& what, bool simplify) {
    // The simplify flag turns on elimination, asymmetric branching and the implied-clause check
    // together. With simplification, extendModel must run before the model is read, because
    // eliminated variables are not yet assigned.
    fennic::SimpSolver s;
    s.use_simplification = simplify;
    s.use_asymm = simplify;
    s.check_implied = simplify;
    for (int v = 0; v < p.nvars; ++v) s.newVar();
    fennic::vec<fennic::Lit> lits;
    auto add = [&](const Clause& c, fennic::ClauseType type) {
        lits.clear();
        for (int l : c) lits.push(fennic::mkLit(litVar(l), l < 0));
        s.addClause(lits, type, 0, false, false, fennic::SimpleAIGEdge(1));
    };
    for (const Clause& c : p.b) add(c, fennic::B_CLAUSE);
    for (const Clause& c : p.a) add(c, fennic::A_CLAUSE);
    fennic::vec<fennic::Lit> none;
    if (s.solve(none, simplify, false)) {
        if (simplify) s.extendModel();
        EXPECT_TRUE(satisfiesAll(p.a, s.model, 0)) << what;
        EXPECT_TRUE(satisfiesAll(p.b, s.model, 0)) << what;
        return Outcome::Sat;
    }
    // Without assumptions, an unsatisfiable answer must also leave the solver in the failed state.
    EXPECT_FALSE(s.ok) << what;
    expectInterpolant(p, s.m_, s.final_interpolant_, 0, what);
    return Outcome::Unsat;
}

// The check is made against run.pair, which includes the extra assumed unit, not against the
// original pair.
Outcome runGuarded(const Pair& original, const std::string& what, std::mt19937& rng) {
    GuardedRun run(original, rng);
    if (run.solve()) {
        EXPECT_TRUE(satisfiesAll(run.pair.a, run.solver.model, run.first)) << what;
        EXPECT_TRUE(satisfiesAll(run.pair.b, run.solver.model, run.first)) << what;
        return Outcome::Sat;
    }
    expectInterpolant(run.pair, run.solver.m_, run.solver.final_interpolant_, run.first, what);
    return Outcome::Unsat;
}

// One parameter set for randomPair, plus the number of rounds; the minimum width is always 2.
struct Mix {
    const char* name;
    int nA, nB, nS, clausesA, clausesB, maxWidth, unitPercent, rounds;
};

const Mix kMixes[] = {
    {"units", 3, 3, 2, 4, 4, 2, 40, 150},
    {"small", 4, 4, 3, 9, 9, 3, 10, 150},
    {"medium", 5, 4, 5, 18, 18, 3, 5, 150},
    {"wide", 4, 5, 5, 25, 25, 4, 3, 100},
};

} // namespace

// rng is reseeded for each mix, so every run draws the same pairs. The expected answer comes from
// checking whether the truth tables of A and B have any common model.
TEST(RandomPairs, FrontEndAndDirectAgreeWithEnumeration) {
    for (const Mix& mix : kMixes) {
        std::mt19937 rng(12345);
        int unsat = 0, sat = 0;
        for (int round = 0; round < mix.rounds; ++round) {
            const Pair p = randomPair(rng, mix.nA, mix.nB, mix.nS, mix.clausesA, mix.clausesB, 2, mix.maxWidth,
                                      mix.unitPercent);
            Tables t(p.nvars);
            const bool expectUnsat = Tables::isZero(Tables::andOf(t.cnf(p.a), t.cnf(p.b)));
            const std::string what = std::string(mix.name) + " round " + std::to_string(round);
            const Outcome viaFront = runFrontEnd(p, what + " (front end)");
            const Outcome direct = runDirect(p, what + " (direct)", false);
            const Outcome simplified = runDirect(p, what + " (simplified)", true);
            const Outcome expected = expectUnsat ? Outcome::Unsat : Outcome::Sat;
            EXPECT_EQ(expected, viaFront) << what;
            EXPECT_EQ(expected, direct) << what;
            EXPECT_EQ(expected, simplified) << what;
            // With the extra assumption the answer may turn unsatisfiable;
            // runGuarded checks it against its own extended pair.
            std::mt19937 pick(round);
            const Outcome guarded = runGuarded(p, what + " (guarded units)", pick);
            // The extra assumption can only remove models. A satisfiable pair may therefore turn
            // unsatisfiable, but an unsatisfiable pair must stay so.
            if (expectUnsat) {
                EXPECT_EQ(Outcome::Unsat, guarded) << what;
            }
            (expectUnsat ? unsat : sat)++;
        }
        // The mix must exercise both answers to mean anything.
        EXPECT_GT(unsat, mix.rounds / 10) << mix.name;
        // Each answer must occur in more than a tenth of the rounds, for example more than 15 of
        // 150.
        EXPECT_GT(sat, mix.rounds / 10) << mix.name;
    }
}
