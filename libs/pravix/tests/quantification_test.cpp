// Quantification beyond cofactors, checked against truth tables computed in
// the test: deep quantification, the BDD bridge, hybrid quantification through
// each of its paths (BDD attempt, scheduled deep steps, interpolation), the
// hybrid variants, quantification by substitution with interpolants and
// don't-care minimisation. A million-level chain checks that the walks are
// iterative.
#include "deep_chain.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>

using pravix::Edge;
using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Node;
using tt::Table;

namespace {

Table exists(Table t, const std::vector<unsigned>& vs) {
    for (unsigned v : vs)
        t = t.cofactor(v, false) | t.cofactor(v, true);
    return t;
}

Table forall(Table t, const std::vector<unsigned>& vs) {
    for (unsigned v : vs)
        t = t.cofactor(v, false) & t.cofactor(v, true);
    return t;
}

// The truth table of a BDD of the graph's BDD manager over n variables.
Table bddTable(bdd::Manager& dd, bdd::Bdd f, unsigned n) {
    Table t(n);
    std::vector<bool> a(n);
    for (std::size_t x = 0; x < t.bits(); ++x) {
        for (unsigned i = 0; i < n; ++i)
            a[i] = ((x >> i) & 1u) != 0;
        t.set(x, dd.eval(f, a));
    }
    return t;
}

class Quantification : public ::testing::Test {
protected:
    // Deep quantification requires automatic FRAIGing off, as the solver runs it.
    void SetUp() override { m.toggleAutomaticFRAIGing(false); }
    void TearDown() override {
        vars.clear();
        m.checkIntegrity();
    }
    void makeVars(unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            vars.push_back(m.addVariable(""));
    }
    unsigned n() const { return static_cast<unsigned>(vars.size()); }
    tt::Function fn(unsigned steps) { return tt::randomFunction(rng, vars, steps); }
    Table table(const EdgeRef& e) { return tt::evaluate(e, n()); }
    Table table(const InternalEdgeRef& e) { return tt::evaluate(e, n()); }
    EdgeRef handle(const InternalEdgeRef& e) { return EdgeRef(m.extRefTable(), e); }
    std::vector<unsigned> randomSubset(unsigned maxSize) {
        std::set<unsigned> s;
        const unsigned size = 1 + static_cast<unsigned>(rng() % maxSize);
        while (s.size() < size)
            s.insert(static_cast<unsigned>(rng() % n()));
        return {s.begin(), s.end()};
    }
    std::vector<EdgeRef> handles(const std::vector<unsigned>& vs) {
        std::vector<EdgeRef> h;
        for (unsigned v : vs)
            h.push_back(vars[v]);
        return h;
    }

    Manager m;
    std::vector<EdgeRef> vars;
    std::mt19937 rng{7};
};

// ---- Deep quantification ----------------------------------------------------

TEST_F(Quantification, DeepQuantificationMatchesTruthTables) {
    makeVars(12);
    for (unsigned size : {4u, 8u, 12u}) {
        // Functions over the first `size` variables.
        const std::vector<EdgeRef> some(vars.begin(), vars.begin() + size);
        for (int round = 0; round < 12; ++round) {
            const tt::Function f = tt::randomFunction(rng, some, 8 + 4 * size);
            for (unsigned x = 0; x < size; ++x) {
                const EdgeRef e = m.quantifyDeep(f.edge, static_cast<int>(x), true);
                const EdgeRef a = m.quantifyDeep(f.edge, static_cast<int>(x), false);
                ASSERT_TRUE(tt::evaluate(e, size) == exists(f.table, {x}));
                ASSERT_TRUE(tt::evaluate(a, size) == forall(f.table, {x}));
            }
        }
    }
}

TEST_F(Quantification, DeepQuantificationEdgeCases) {
    makeVars(3);
    const EdgeRef& x = vars[0];
    const EdgeRef& y = vars[1];
    EXPECT_TRUE(m.quantifyDeep(m.constantTrue(), 0, true).isOne());
    EXPECT_TRUE(m.quantifyDeep(m.constantFalse(), 0, false).isZero());
    EXPECT_TRUE(m.quantifyDeep(x, 0, true).isOne());
    EXPECT_TRUE(m.quantifyDeep(!x, 0, true).isOne());
    EXPECT_TRUE(m.quantifyDeep(x, 0, false).isZero());
    // A variable outside the cone leaves the function itself.
    const EdgeRef g = y & vars[2];
    EXPECT_TRUE(m.quantifyDeep(g, 0, true) == g);
    // Only one side depends: the other is kept as it is.
    EXPECT_TRUE(m.quantifyDeep(x & g, 0, true) == g);
    EXPECT_TRUE(m.quantifyDeep(x & g, 0, false).isZero());
}

TEST_F(Quantification, RemainingNodesEstimate) {
    makeVars(4);
    const EdgeRef f = vars[0] & vars[1];
    Node* root = f.getInternal().node();
    const std::vector<long int> e =
        m.estimateRemainingNodesAfterQuantification(root, {m.variableNode(0), m.variableNode(3)});
    ASSERT_EQ(e.size(), 2u);
    // x AND y: the true cofactor keeps the root and y, plus the joining OR.
    EXPECT_EQ(e[0], 3);
    // Outside the cone: the cone's size, variables included.
    EXPECT_EQ(e[1], 3);
    // Pinned results on a fixed graph: the variables are estimated in
    // batches, so the list is repeated well past one batch, in another
    // order, and every entry must still get its variable's estimate.
    vars.clear();
    makeVars(6);
    {
        const EdgeRef& a = vars[0];
        const EdgeRef& b = vars[1];
        const EdgeRef& c = vars[2];
        const EdgeRef& d = vars[3];
        const EdgeRef& x = vars[4];
        const EdgeRef g = ((a & b) | ((!c) & (d | a))) & !(x & (b | !d));
        const std::vector<long int> pinned{15, 15, 14, 16, 13, 12};
        std::vector<Node*> vs;
        std::vector<long int> want;
        for (int k = 0; k < 150; ++k) {
            const unsigned v = static_cast<unsigned>((k * 5) % 6);
            vs.push_back(vars[v].getInternal().node());
            want.push_back(pinned[v]);
        }
        EXPECT_EQ(m.estimateRemainingNodesAfterQuantification(g.getInternal().node(), vs), want);
    }
    vars.clear();
    makeVars(10);
    for (int round = 0; round < 5; ++round) {
        const tt::Function g = fn(40);
        if (g.edge.isConstant() || g.edge.isVariable())
            continue;
        std::vector<Node*> vs;
        for (unsigned i = 0; i < n(); ++i)
            vs.push_back(m.variableNode(i));
        for (long int v : m.estimateRemainingNodesAfterQuantification(g.edge.getInternal().node(), vs))
            EXPECT_GE(v, 0);
    }
}


// ---- BDD bridge -------------------------------------------------------------

TEST_F(Quantification, BddRoundTripPreservesFunctions) {
    makeVars(12);
    m.initBDDManager();
    ASSERT_NE(m._bddManager, nullptr);
    bdd::Manager& dd = *m._bddManager;
    for (int round = 0; round < 20; ++round) {
        const tt::Function f = fn(50);
        if (f.edge.isConstant() || f.edge.isVariable())
            continue;
        const bdd::Bdd b = m.buildBDDfromAIG(f.edge.getInternal().node());
        ASSERT_FALSE(b.isNull());
        const bdd::Bdd e = f.edge.isInverted() ? !b : b;
        EXPECT_TRUE(bddTable(dd, e, n()) == f.table);
        EXPECT_TRUE(table(m.createAIG(e)) == f.table);
        const bdd::Bdd l = m.buildBDDfromAIGlimited(f.edge.getInternal().node(), 1e9);
        EXPECT_EQ(l, b);
        dd.deref(l);
        dd.deref(b);
    }
    // Every build released what it held.
    EXPECT_EQ(dd.nodeCount(), dd.numVars() + 1);
}

TEST_F(Quantification, BddBridgeShapesAndEstimates) {
    makeVars(3);
    m.initBDDManager();
    bdd::Manager& dd = *m._bddManager;
    const bdd::Bdd x = dd.ithVar(0), y = dd.ithVar(1), z = dd.ithVar(2);
    const bdd::Bdd xy = dd.bddAnd(x, y);
    dd.ref(xy);
    const bdd::Bdd ite = dd.bddIte(x, y, z);
    dd.ref(ite);
    EXPECT_EQ(pravix::estimateAIGSize(&dd, bdd::Manager::one()), 0u);
    EXPECT_EQ(pravix::estimateAIGSize(&dd, !x), 1u);
    EXPECT_EQ(pravix::estimateAIGSize(&dd, xy), 3u);
    EXPECT_EQ(pravix::estimateAIGSize(&dd, ite), 6u);

    const std::uint64_t before = m.nodeCount();
    EXPECT_TRUE(m.createAIG(bdd::Manager::one()).word() == 1u);
    EXPECT_TRUE(m.createAIG(bdd::Manager::zero()).word() == 0u);
    EXPECT_TRUE(m.createAIG(!y) == !vars[1].getInternal());
    EXPECT_EQ(m.nodeCount(), before);
    {
        const InternalEdgeRef r = m.createAIG(ite);
        EXPECT_EQ(m.nodeCount(), before + 3);
        EXPECT_TRUE(table(r) == ((Table::var(3, 0) & Table::var(3, 1)) | (~Table::var(3, 0) & Table::var(3, 2))));
    }
    // A constant node: constant zero with one reference, no time counted.
    const bdd::Bdd zero = m.buildBDDfromAIG(nullptr);
    EXPECT_EQ(zero, bdd::Manager::zero());
    dd.deref(zero);
    dd.deref(xy);
    dd.deref(ite);
}

TEST_F(Quantification, BddManagerKeptWhileABddIsHeld) {
    makeVars(6);
    m.initBDDManager();
    bdd::Manager* first = m._bddManager.get();
    m.initBDDManager();
    EXPECT_EQ(m._bddManager.get(), first);
    const tt::Function f = fn(30);
    ASSERT_FALSE(f.edge.isConstant() || f.edge.isVariable());
    bdd::Bdd held = m.buildBDDfromAIG(f.edge.getInternal().node());
    held = f.edge.isInverted() ? !held : held;
    // Another BDD user sets the manager up while the BDD is held: it must
    // neither vanish nor change its meaning.
    m.initBDDManager();
    EXPECT_EQ(m._bddManager.get(), first);
    makeVars(2);
    EdgeRef g = fn(40).edge;
    m.bddQuantifyInplace(g, {vars[0], vars[7]}, true, true, false, -1.0, nullptr);
    EXPECT_EQ(m._bddManager.get(), first);
    EXPECT_TRUE(bddTable(*first, held, 6) == tt::evaluate(f.edge, 6));
    first->deref(held);
}

TEST_F(Quantification, ComputeBddInACallersManager) {
    makeVars(5);
    const tt::Function f = fn(25);
    bdd::Manager dd(5);
    std::map<int, bdd::Bdd> varBdds;
    for (int i = 0; i < 5; ++i)
        varBdds[i] = dd.ithVar(static_cast<unsigned>(i));
    const std::vector<bdd::Bdd> r = m.computeBDD({f.edge, f.edge, m.constantTrue(), !vars[2]}, &dd, varBdds);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_TRUE(bddTable(dd, r[0], 5) == f.table);
    EXPECT_EQ(r[0], r[1]);
    EXPECT_EQ(r[2], bdd::Manager::one());
    EXPECT_EQ(r[3], !dd.ithVar(2));
    for (const bdd::Bdd& b : r)
        dd.deref(b);
    EXPECT_EQ(dd.nodeCount(), dd.numVars() + 1);
}

TEST_F(Quantification, LimitedBuildGivesUpAndCleansUp) {
    makeVars(10);
    m.initBDDManager();
    bdd::Manager& dd = *m._bddManager;
    tt::Function f = fn(60);
    while (f.edge.isConstant() || f.edge.isVariable() || f.edge.nodeCount() < 20)
        f = fn(60);
    // (live nodes - variables) > factor * conjunctions fails at the first
    // conjunction with a tiny factor.
    EXPECT_TRUE(m.buildBDDfromAIGlimited(f.edge.getInternal().node(), 0.0).isNull());
    EXPECT_EQ(dd.nodeCount(), dd.numVars() + 1);
    // The traversal marks and stacks are free again.
    const bdd::Bdd b = m.buildBDDfromAIG(f.edge.getInternal().node());
    ASSERT_FALSE(b.isNull());
    dd.deref(b);
}

// ---- Hybrid quantification -----------------------------------------------------

struct HybridPath {
    const char* name;
    int bddAllowed;
    double interpolationFactor;
    bool interpolation;
    bool scheduling;
};

const HybridPath hybridPaths[] = {
    {"bdd", 1, 1.5, true, true},
    {"deep-scheduled", 0, 1.5, false, true},
    {"deep-in-order", 0, 1.5, false, false},
    {"interpolation", 0, 0.0, true, true},
};

TEST_F(Quantification, HybridQuantificationMatchesTruthTablesOnEveryPath) {
    makeVars(12);
    Manager::BddQuantifyState& st = Manager::bddQuantifyState();
    for (const HybridPath& p : hybridPaths) {
        SCOPED_TRACE(p.name);
        m.settings().quantify_use_interpolation = p.interpolation;
        m.settings().quantify_use_scheduling = p.scheduling;
        for (int round = 0; round < 8; ++round) {
            const tt::Function f = fn(60);
            const std::vector<unsigned> vs = randomSubset(round % 2 == 0 ? 3 : 11);
            for (bool existential : {true, false}) {
                st.bddAllowed = p.bddAllowed;
                st.interpolationFactor = p.interpolationFactor;
                EdgeRef r = f.edge;
                m.bddQuantifyInplace(r, handles(vs), existential, true, round % 3 == 0, -1.0, nullptr);
                ASSERT_TRUE(table(r) == (existential ? exists(f.table, vs) : forall(f.table, vs)));
                for (unsigned v : vs)
                    EXPECT_FALSE(!r.isConstant() && r.getInternal().node()->varInSupport(static_cast<int>(v)));
            }
            st.bddAllowed = p.bddAllowed;
            st.interpolationFactor = p.interpolationFactor;
            bool timedOut = true;
            const EdgeRef c = m.bddQuantify(f.edge, handles(vs), true, true, 100.0, &timedOut);
            EXPECT_FALSE(timedOut);
            ASSERT_TRUE(table(c) == exists(f.table, vs));
        }
    }
    m.settings().quantify_use_interpolation = true;
    m.settings().quantify_use_scheduling = true;
}

TEST_F(Quantification, HybridQuantificationEdgeCases) {
    makeVars(4);
    Manager::BddQuantifyState& st = Manager::bddQuantifyState();
    for (int allowed : {0, 1}) {
        st.bddAllowed = allowed;
        EdgeRef r = vars[1];
        m.bddQuantifyInplace(r, {vars[1]}, true, true, false, -1.0, nullptr);
        EXPECT_TRUE(r.isOne());
        r = !vars[1];
        m.bddQuantifyInplace(r, {vars[1], vars[1]}, false, true, false, -1.0, nullptr);
        EXPECT_TRUE(r.isZero());
        r = m.constantTrue();
        m.bddQuantifyInplace(r, {vars[0]}, true, true, true, -1.0, nullptr);
        EXPECT_TRUE(r.isOne());
        // Variables outside the support change nothing.
        const EdgeRef g = vars[2] & vars[3];
        r = g;
        m.bddQuantifyInplace(r, {vars[0], vars[1]}, true, true, true, -1.0, nullptr);
        EXPECT_TRUE(r == g);
    }
    EXPECT_NE(m._bddManager, nullptr);
    // A BDD quantification leaves a small result allowed for the next call.
    st.bddAllowed = 1;
    EdgeRef r = (vars[0] & vars[1]) | (vars[2] ^ vars[3]);
    m.bddQuantifyInplace(r, {vars[0], vars[2]}, true, true, false, -1.0, nullptr);
    EXPECT_TRUE(r.isOne());
}

// When the BDD attempt is stopped by a limit the graph steps take over. The
// size limit counts every live node of the BDD manager, so a large BDD held
// by someone else stops the build at its first conjunction.
TEST_F(Quantification, StoppedBddAttemptFallsBackToGraphSteps) {
    makeVars(12);
    m.initBDDManager();
    bdd::Manager& dd = *m._bddManager;
    // Random cubes over BDD variables the graph does not use, each held.
    std::vector<bdd::Bdd> junk;
    std::mt19937 r2(3);
    while (dd.nodeCount() < 5000) {
        bdd::Bdd cube = bdd::Manager::one();
        for (unsigned v = 20; v < 44; ++v) {
            const bdd::Bdd lit = (r2() & 1) ? dd.ithVar(v) : !dd.ithVar(v);
            const bdd::Bdd c = dd.bddAnd(cube, lit);
            dd.ref(c);
            if (cube != bdd::Manager::one())
                dd.deref(cube);
            cube = c;
        }
        junk.push_back(cube);
    }
    const std::vector<bool> none(44, false);
    const bool junkValue = dd.eval(junk[0], none);
    Manager::BddQuantifyState& st = Manager::bddQuantifyState();
    for (int round = 0; round < 6; ++round) {
        tt::Function f = fn(60);
        while (f.edge.isConstant() || f.edge.nodeCount() < 20)
            f = fn(60);
        const std::vector<unsigned> vs = randomSubset(4);
        st.bddAllowed = 1;
        ASSERT_TRUE(m.buildBDDfromAIGlimited(f.edge.getInternal().node(), 200.0).isNull());
        EdgeRef q = f.edge;
        m.bddQuantifyInplace(q, handles(vs), round % 2 == 0, true, false, -1.0, nullptr);
        ASSERT_TRUE(table(q) == (round % 2 == 0 ? exists(f.table, vs) : forall(f.table, vs)));
    }
    EXPECT_EQ(dd.eval(junk[0], none), junkValue);
    for (const bdd::Bdd& b : junk)
        dd.deref(b);
}

TEST_F(Quantification, HybridQuantificationHonoursItsTimeout) {
    makeVars(12);
    Manager::BddQuantifyState& st = Manager::bddQuantifyState();
    std::vector<unsigned> all;
    for (unsigned i = 0; i < n(); ++i)
        all.push_back(i);
    for (int round = 0; round < 4; ++round) {
        const tt::Function f = fn(80);
        st.bddAllowed = 0;
        bool timedOut = false;
        EdgeRef r = f.edge;
        // A deadline already passed: the call stops before its first step and
        // says so; what it returns lies between f and the full quantification.
        m.bddQuantifyInplace(r, handles(all), true, true, false, 0.0, &timedOut);
        const Table t = table(r);
        EXPECT_TRUE((f.table & ~t).isZero());
        EXPECT_TRUE((t & ~exists(f.table, all)).isZero());
        if (!f.edge.isConstant() && !f.edge.isVariable()) {
            EXPECT_TRUE(timedOut);
        }
    }
}

TEST_F(Quantification, HybridVariantsMatchTruthTables) {
    makeVars(10);
    Manager::HybridVariantState& st = Manager::hybridQuantifyState();
    for (int round = 0; round < 6; ++round) {
        const tt::Function f1 = fn(40), f2 = fn(40);
        const std::vector<unsigned> v1 = randomSubset(3), v2 = randomSubset(3);
        for (int allowed : {1, 0}) {
            st.bddAllowed = allowed;
            Manager::HybridQuantifyResult base{f1.edge, bdd::Bdd()};
            m.hybridQuantify(base, handles(v1), true, false);
            const Table t1 = exists(f1.table, v1);
            ASSERT_TRUE(table(base.aig) == t1);
            EdgeRef g = f2.edge;
            m.hybridQuantify(base, g, handles(v2), round % 2 == 0, true);
            const Table t2 = round % 2 == 0 ? exists(t1 & f2.table, v2) : forall(t1 & f2.table, v2);
            ASSERT_TRUE(table(base.aig) == t2);
            // A kept BDD part denotes the same function.
            if (!base.bdd.isNull()) {
                EXPECT_TRUE(bddTable(*m._bddManager, base.bdd, n()) == t2);
                m._bddManager->deref(base.bdd);
            }
        }
        Manager::hybridQuantify2BddAllowed() = round % 2;
        ::testing::internal::CaptureStdout();
        const EdgeRef h = m.hybridQuantify2(f1.edge, handles(v1));
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(table(h) == exists(f1.table, v1));
    }
}

// A BDD part kept by one call and a call that eliminates nothing: the BDD
// part must not go on denoting the function without the new conjunct.
TEST_F(Quantification, HybridBddPartFollowsTheGraphPart) {
    makeVars(6);
    Manager::HybridVariantState& st = Manager::hybridQuantifyState();
    for (int round = 0; round < 6; ++round) {
        const tt::Function f = fn(20), g = fn(20);
        st.bddAllowed = 1;
        Manager::HybridQuantifyResult base{f.edge.cofactor(vars[5]), bdd::Bdd()};
        m.hybridQuantify(base, {vars[0]}, true, false);
        EdgeRef h = g.edge;
        // Variable 5 does not occur: nothing is eliminated.
        h = h.cofactor(vars[5]);
        const Table t = exists(f.table, {0}).cofactor(5, true) & g.table.cofactor(5, true);
        m.hybridQuantify(base, h, {vars[5]}, true, false);
        ASSERT_TRUE(table(base.aig) == t);
        if (!base.bdd.isNull()) {
            EXPECT_TRUE(bddTable(*m._bddManager, base.bdd, n()) == t);
            m._bddManager->deref(base.bdd);
        }
    }
}

TEST_F(Quantification, VariableProbes) {
    makeVars(4);
    const EdgeRef f = (vars[0] & vars[1]) | (vars[2] & vars[3]);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(m.selectBestVariableToQuantify({}, f), -1);
    EXPECT_TRUE(m.computeVariableOrdering({}, f).empty());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("selectBestVariableToQuantify"), std::string::npos);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(m.selectBestVariableToQuantify({2}, f), 2);
    EXPECT_EQ(m.computeVariableOrdering({3}, f), std::vector<int>{3});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Quantifying x0 leaves x1 OR (x2 AND x3), one node fewer than the others.
    ::testing::internal::CaptureStdout();
    const std::vector<int> order = m.computeVariableOrdering({0, 1, 2, 3}, f);
    const int best = m.selectBestVariableToQuantify({0, 1, 2, 3}, f);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(best, 0);
    EXPECT_EQ(m.quantifyDeep(f, order[0], true).nodeCount(), m.quantifyDeep(f, best, true).nodeCount());
}

// ---- Interpolation --------------------------------------------------------------

TEST_F(Quantification, SubstitutionByInterpolantEqualsExistentialQuantification) {
    makeVars(12);
    for (int round = 0; round < 25; ++round) {
        const tt::Function f = fn(50);
        const unsigned x = static_cast<unsigned>(rng() % n());
        for (bool limited : {false, true}) {
            bool failed = true;
            // An "unlimited" node limit must reach the solver as a large
            // limit, not wrap around to a tiny one.
            const auto fg = m.quantifierEliminationBySubstitution(f.edge.getInternal(), vars[x].getInternal(),
                                                                  SIZE_MAX, 100.0, limited ? &failed : nullptr);
            if (limited) {
                ASSERT_FALSE(failed);
            }
            EXPECT_TRUE(fg.first == f.edge.getInternal());
            const Table g = table(fg.second);
            EXPECT_FALSE(g.dependsOn(x));
            ASSERT_TRUE(f.table.compose({x}, {g}) == exists(f.table, {x}));
        }
    }
}

TEST_F(Quantification, SubstitutionEdgeCases) {
    makeVars(3);
    const InternalEdgeRef x = vars[0].getInternal(), y = vars[1].getInternal(), z = vars[2].getInternal();
    bool failed = true;
    auto sub = [&](const InternalEdgeRef& f) { return m.quantifierEliminationBySubstitution(f, x, 100, 5.0, &failed).second; };
    EXPECT_TRUE(sub(!InternalEdgeRef()).word() == 1u);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(sub(x & y).word() == 1u);
    EXPECT_TRUE(sub(!((!x) & (!y))).word() == 1u);
    EXPECT_TRUE(sub((!x) & y).word() == 0u);
    // (x AND a) OR (NOT x AND b): f[x := g] is a OR b.
    const InternalEdgeRef mux = !((!(x & y)) & (!((!x) & z)));
    const Table g = table(sub(mux));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(g.dependsOn(0));
    EXPECT_TRUE(table(mux).compose({0}, {g}) == (Table::var(3, 1) | Table::var(3, 2)));
}

TEST_F(Quantification, InterpolationStopsAtItsLimits) {
    makeVars(12);
    int stopped = 0;
    for (int round = 0; round < 10; ++round) {
        tt::Function f = fn(80);
        const unsigned x = static_cast<unsigned>(rng() % n());
        bool failed = false;
        // A time limit of 0 with a flag: the solver stops at its first
        // restart unless it has finished before.
        const auto fg =
            m.quantifierEliminationBySubstitution(f.edge.getInternal(), vars[x].getInternal(), 0, 0.0, &failed);
        if (failed) {
            ++stopped;
            EXPECT_TRUE(fg.second.word() == 0u);
        } else {
            EXPECT_TRUE(f.table.compose({x}, {table(fg.second)}) == exists(f.table, {x}));
        }
    }
    EXPECT_GT(stopped, 0);
}

TEST_F(Quantification, CollectMultiAndInputs) {
    makeVars(3);
    const InternalEdgeRef a = vars[0].getInternal(), b = vars[1].getInternal(), c = vars[2].getInternal();
    std::vector<Edge> inputs;
    {
        const InternalEdgeRef f = a & (b & c);
        m.collectMultiAndInputs(f.node(), inputs);
        EXPECT_EQ(inputs.size(), 3u);
    }
    {
        const InternalEdgeRef inner = b & c;
        const InternalEdgeRef f = a & inner;
        m.collectMultiAndInputs(f.node(), inputs);
        EXPECT_EQ(inputs.size(), 2u);
    }
    {
        const InternalEdgeRef f = a & !(b & c);
        m.collectMultiAndInputs(f.node(), inputs);
        EXPECT_EQ(inputs.size(), 2u);
    }
}

TEST_F(Quantification, CollectXorInputs) {
    makeVars(3);
    const InternalEdgeRef a = vars[0].getInternal(), b = vars[1].getInternal(), c = vars[2].getInternal();
    std::vector<Edge> inputs;
    const InternalEdgeRef x = (!(a & b)) & (!((!a) & (!b)));
    ASSERT_FALSE(x.isConstant());
    EXPECT_TRUE(m.collectXORInputs(x.node(), inputs));
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(table(x) == (Table::var(3, 0) ^ Table::var(3, 1)));
    // The inputs of one of the two inner ANDs: a and b, or their complements.
    EXPECT_TRUE((table(InternalEdgeRef(inputs[0])) ^ table(InternalEdgeRef(inputs[1]))) == table(x));
    const InternalEdgeRef y = (!(a & b)) & (!((!a) & c));
    EXPECT_FALSE(m.collectXORInputs(y.node(), inputs));
    EXPECT_TRUE(inputs.empty());
}

TEST_F(Quantification, DontCareMinimisationAgreesOnTheCareSet) {
    makeVars(10);
    for (int round = 0; round < 25; ++round) {
        const tt::Function f = fn(50), c = fn(30);
        for (bool limited : {false, true}) {
            bool failed = true;
            const InternalEdgeRef g = m.dcmin(f.edge.getInternal(), c.edge.getInternal(), SIZE_MAX, 100.0,
                                              limited ? &failed : nullptr);
            if (limited) {
                ASSERT_FALSE(failed);
            }
            const Table t = table(g);
            ASSERT_TRUE(((t ^ f.table) & c.table).isZero());
        }
    }
    const InternalEdgeRef x = vars[0].getInternal(), y = vars[1].getInternal();
    const InternalEdgeRef f = x & y;
    EXPECT_TRUE(m.dcmin(f, !((!x) & x), 10, 1.0, nullptr) == f);
    EXPECT_TRUE(m.dcmin(f, x & (!x), 10, 1.0, nullptr).word() == 1u);
    EXPECT_TRUE(m.dcmin(!InternalEdgeRef(), x, 10, 1.0, nullptr).word() == 1u);
    // f = c: the result holds wherever c does.
    const Table g = table(m.dcmin(f, f, SIZE_MAX, 10.0, nullptr));
    EXPECT_TRUE((table(f) & ~g).isZero());
}

// ---- A million levels --------------------------------------------------------------

// Values of every node on 64 random assignments at once, in the node list's
// topological order (no recursion); one pass serves all edges of a test.
class Simulation {
public:
    Simulation(Manager& m, const std::vector<std::uint64_t>& values) {
        _v.reserve(m.nodeCount() + m.deadNodeCount());
        for (Node* t = m.firstNode(); t != nullptr; t = t->nextNode()) {
            if (t->isVar()) {
                _v[t] = values[static_cast<std::size_t>(t->varIndex())];
                continue;
            }
            const std::uint64_t r = (*this)(t->parent1()) & (*this)(t->parent2());
            _v[t] = t->isNAND() ? ~r : r;
        }
    }
    std::uint64_t operator()(const Edge& e) const {
        const std::uint64_t mask = e.isInverted() ? ~std::uint64_t(0) : 0;
        return e.isConstant() ? mask : _v.at(e.node()) ^ mask;
    }

private:
    std::unordered_map<const Node*, std::uint64_t> _v;
};

TEST_F(DeepChain, QuantificationAndBddBridgeAreIterative) {
    // x0 only at the bottom of a million levels.
    const EdgeRef deep = chain(1000000).edge;
    const InternalEdgeRef& g = deep.getInternal();
    ASSERT_GT(g.nodeCount(), 1000000u);
    const EdgeRef ex = m.quantifyDeep(deep, 0, true);
    // Both inputs of the top depend on x0: the cofactor passes walk the chain.
    const EdgeRef top = deep & (vars[0] ^ vars[1]);
    const EdgeRef exTop = m.quantifyDeep(top, 0, true);

    const InternalEdgeRef g1 = g.cofactor(vars[0].getInternal(), true);
    const InternalEdgeRef g0 = g.cofactor(!vars[0].getInternal(), true);

    m.initBDDManager();
    bdd::Manager& dd = *m._bddManager;
    bdd::Bdd b = m.buildBDDfromAIG(g.node());
    ASSERT_FALSE(b.isNull());
    b = g.isInverted() ? !b : b;
    const InternalEdgeRef back = m.createAIG(b);
    dd.deref(b);

    std::mt19937_64 r(5);
    std::vector<std::uint64_t> vals(VariableCount);
    for (auto& x : vals)
        x = r();
    const std::uint64_t x1 = vals[1];
    const Simulation sim(m, vals);
    EXPECT_EQ(sim(ex.getInternal()), sim(g1) | sim(g0));
    EXPECT_EQ(sim(exTop.getInternal()), (sim(g1) & ~x1) | (sim(g0) & x1));
    EXPECT_EQ(sim(back), sim(g));

    const std::vector<long int> est =
        m.estimateRemainingNodesAfterQuantification(g.node(), {m.variableNode(0), m.variableNode(1)});
    EXPECT_GT(est[0], 0);
}

} // namespace
