// The three optional limits of a solve: checked only with a flag, reported
// only through it, and never triggered by an "unlimited" node count.
#include <gtest/gtest.h>

#include <climits>

#include "craig_test_util.hpp"
#include "minisat_craig.hpp"

using namespace fennic_test;

namespace {

// A pair that takes the solver several restarts (some hundred conflicts).
Pair hardPair() {
    std::mt19937 rng(99);
    return randomPair(rng, 60, 60, 40, 330, 330, 3, 3, 0);
}

void load(fennic::MinisatCraig& craig, const Pair& p) {
    const int first = craig.newVar();
    for (int v = 1; v < p.nvars; ++v) craig.newVar();
    auto lits = [&](const Clause& c) {
        std::vector<fennic::Lit> ls;
        for (int l : c) ls.push_back(fennic::mkLit(first + litVar(l), l < 0));
        return ls;
    };
    for (const Clause& c : p.b) craig.addBClause(lits(c));
    for (const Clause& c : p.a) craig.addAClause(lits(c));
}

} // namespace

TEST(Limits, WithoutFlagNothingIsChecked) {
    fennic::MinisatCraig craig;
    load(craig, hardPair());
    // Zero limits would stop at once, but no flag means no limits.
    craig.solver->max_and_nodes_ = 0;
    craig.solver->timeout_seconds_ = 0;
    EXPECT_FALSE(craig.solve());
    EXPECT_GT(craig.solver->starts, 2u) << "the pair should need several restarts";
    EXPECT_TRUE(craig.solver->final_interpolant_.isValid());
}

TEST(Limits, ReachedLimitSetsTheFlag) {
    struct Case {
        const char* name;
        std::size_t nodes;
        double seconds;
    };
    const Case cases[] = {
        {"node limit 1", 1, 1000.0},
        {"time limit 0", SIZE_MAX, 0.0},
        {"negative time limit", SIZE_MAX, -1.0},
        // No case with a tiny positive limit: CPU time may advance only at
        // scheduler ticks, so a search shorter than a tick can finish before
        // any reading passes such a deadline.
    };
    const Pair p = hardPair();
    for (const Case& c : cases) {
        fennic::MinisatCraig craig;
        load(craig, p);
        bool flag = false;
        craig.solver->setLimits(&flag, c.nodes, c.seconds);
        EXPECT_FALSE(craig.solve()) << c.name;
        EXPECT_TRUE(flag) << c.name;
        EXPECT_FALSE(craig.solver->final_interpolant_.isValid()) << c.name << ": no interpolant";
        EXPECT_EQ(0, craig.solver->conflict.size()) << c.name;
    }
}

TEST(Limits, NodeLimitBelowTheInputInterpolantsStopsBeforeSearch) {
    fennic::MinisatCraig craig;
    const int x = craig.newVar(), y = craig.newVar(), z = craig.newVar();
    craig.addBClause({fennic::mkLit(x, true), fennic::mkLit(y, true)});
    craig.addBClause({fennic::mkLit(z, true)});
    craig.addAClause({fennic::mkLit(x), fennic::mkLit(y), fennic::mkLit(z)});
    ASSERT_GT(craig.solver->m_.num_ands_, 0);
    bool flag = false;
    craig.solver->setLimits(&flag, 0, 1000.0);
    EXPECT_FALSE(craig.solve());
    EXPECT_TRUE(flag);
    EXPECT_EQ(0u, craig.solver->starts);
}

TEST(Limits, UnlimitedNodesAndAmpleTimeAnswerNormally) {
    const Pair p = hardPair();
    fennic::MinisatCraig plain;
    load(plain, p);
    const bool expected = plain.solve();

    fennic::MinisatCraig craig;
    load(craig, p);
    bool flag = true;
    // The graph library hands over its node limit as an unsigned size.
    craig.solver->setLimits(&flag, SIZE_MAX, 1000.0);
    EXPECT_EQ(INT32_MAX, craig.solver->max_and_nodes_);
    EXPECT_EQ(expected, craig.solve());
    EXPECT_FALSE(flag) << "a solve that ends normally clears the flag";
    EXPECT_EQ(plain.solver->m_.nodes_, craig.solver->m_.nodes_);
    EXPECT_EQ(plain.solver->final_interpolant_, craig.solver->final_interpolant_);
}
