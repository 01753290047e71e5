// Rewriting, FRAIG reduction and BDD sweeping on whole graphs: every handle
// keeps its function (checked by truth tables computed from the node records
// alone, before and after), FRAIG reduction leaves no two live nodes equal or
// complementary and none constant, a second run changes nothing, and the
// time-out flag tells whether the limit cut a run short.
#include "cputime.hpp"
#include "graph_functions.hpp"
#include "quantify/bdd_step.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Node;
using tt::Table;

namespace {

using E = InternalEdgeRef;

using tt::orE;
using tt::xorE;

// Ripple-carry adder and array multiplier over the first 2w variables, built
// the long way so that rewriting and merging have work to do.
std::vector<EdgeRef> arithmetic(Manager& m, const std::vector<EdgeRef>& v, unsigned w) {
    std::vector<E> a, b;
    for (unsigned i = 0; i < w; ++i) {
        a.push_back(v[i].getInternal());
        b.push_back(v[w + i].getInternal());
    }
    std::vector<E> acc(2 * w, E()), sum;
    E carry;
    for (unsigned i = 0; i < w; ++i) {
        const E t = xorE(a[i], b[i]);
        sum.push_back(xorE(t, carry));
        carry = orE(a[i] & b[i], carry & t);
    }
    sum.push_back(carry);
    for (unsigned i = 0; i < w; ++i) {
        E c;
        for (unsigned j = 0; j < w; ++j) {
            const E x = acc[i + j], y = a[j] & b[i];
            const E t = xorE(x, y);
            acc[i + j] = xorE(t, c);
            c = orE(x & y, c & t);
        }
        acc[i + w] = c;
    }
    std::vector<EdgeRef> out;
    for (const E& e : sum)
        out.emplace_back(v[0].table(), e);
    for (const E& e : acc)
        out.emplace_back(v[0].table(), e);
    (void)m;
    return out;
}

class Reduction : public ::testing::TestWithParam<int> {
protected:
    static constexpr unsigned n = 10;

    Reduction() {
        m.toggleAutomaticFRAIGing(false);
        for (unsigned i = 0; i < n; ++i)
            v.push_back(m.addVariable("v" + std::to_string(i)));
    }
    ~Reduction() override {
        roots.clear();
        v.clear();
    }

    // Random functions that share structure and repeat each other's logic in
    // other shapes: OR as a double negation, XOR in two forms, a redundant
    // consensus term.
    void randomGraph(unsigned seed) {
        std::mt19937 rng(seed);
        for (int k = 0; k < 6; ++k)
            roots.push_back(tt::randomFunction(rng, v, 40).edge);
        for (int k = 0; k < 6; ++k) {
            const E a = roots[rng() % roots.size()].getInternal(), b = v[rng() % n].getInternal(),
                    c = roots[rng() % roots.size()].getInternal();
            roots.emplace_back(v[0].table(), orE(orE(a & b, (!a) & c), b & c));
            roots.emplace_back(v[0].table(), orE(a & (!b), (!a) & b));
            roots.emplace_back(v[0].table(), !(orE(a, b) & (!(a & b))));
        }
    }

    std::vector<Table> tables() const {
        std::vector<Table> t;
        for (const EdgeRef& r : roots)
            t.push_back(tt::evaluate(r, n));
        for (const EdgeRef& x : v)
            t.push_back(tt::evaluate(x, n));
        return t;
    }

    // Compares with tables taken before, naming the first handle that changed.
    void expectFunctions(const std::vector<Table>& expected) const {
        const auto now = tables();
        ASSERT_EQ(now.size(), expected.size());
        for (std::size_t i = 0; i < now.size(); ++i)
            ASSERT_TRUE(now[i] == expected[i]) << "handle " << i << " changed its function";
    }

    std::vector<Node*> liveAndNodes() const {
        std::vector<Node*> nodes;
        for (Node* x = m.firstNode(); x != nullptr; x = x->nextNode())
            if (!x->isVar() && x->refCount() > 0)
                nodes.push_back(x);
        return nodes;
    }

    void expectFunctionallyReduced() {
        std::map<std::vector<std::uint64_t>, Node*> seen;
        for (Node* x : liveAndNodes()) {
            const Table t = tt::evaluate(pravix::Edge(x, false), n);
            ASSERT_FALSE(t.isZero() || t.isOne()) << "a live node is constant";
            const Table canonical = t.get(0) ? ~t : t;
            ASSERT_TRUE(seen.emplace(canonical.w, x).second) << "two live nodes are equal or complementary";
        }
        for (const EdgeRef& x : v) {
            const Table t = tt::evaluate(x, n);
            ASSERT_TRUE(seen.emplace(t.get(0) ? (~t).w : t.w, x.getInternal().node()).second)
                << "a live node equals a variable";
        }
    }

    Manager m;
    std::vector<EdgeRef> v;
    std::vector<EdgeRef> roots;
};

TEST_P(Reduction, RewritingKeepsEveryHandlesFunction) {
    randomGraph(static_cast<unsigned>(GetParam()));
    const auto before = tables();
    const auto nodesBefore = m.nodeCount();
    m.rewrite();
    expectFunctions(before);
    EXPECT_LE(m.nodeCount(), nodesBefore);
    EXPECT_EQ(m.deadNodeCount(), 0u);
    m.checkIntegrity();
    // A second pass starts from the rewritten graph and keeps it correct too.
    m.rewrite();
    expectFunctions(before);
    m.checkIntegrity();
}

TEST_P(Reduction, FRAIGLeavesNoEqualComplementaryOrConstantNode) {
    randomGraph(static_cast<unsigned>(GetParam()));
    const auto before = tables();
    m.makeFRAIG(-1);
    EXPECT_FALSE(m.fraigTimedOut());
    expectFunctions(before);
    EXPECT_EQ(m.unreducedCount(), 0u);
    EXPECT_EQ(m.deadNodeCount(), 0u);
    m.checkIntegrity();
    expectFunctionallyReduced();

    // Nothing is unreduced: the second run returns at once.
    const auto nodes = m.nodeCount();
    std::ostringstream stats1, stats2;
    m.printStatistics(stats1);
    m.makeFRAIG(0);
    m.printStatistics(stats2);
    EXPECT_EQ(m.nodeCount(), nodes);
    expectFunctions(before);
    const auto fraigBlock = [](const std::string& s) { return s.substr(s.find("fraig_manager:")); };
    EXPECT_EQ(fraigBlock(stats1.str()).substr(0, 40), fraigBlock(stats2.str()).substr(0, 40));
}

TEST_P(Reduction, RewritingThenFRAIGOnArithmetic) {
    roots = arithmetic(m, v, 5);
    const auto before = tables();
    m.rewrite();
    expectFunctions(before);
    m.makeFRAIG(30);
    expectFunctions(before);
    expectFunctionallyReduced();
    // New logic on the reduced graph is checked against the old nodes only.
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    roots.push_back(tt::randomFunction(rng, v, 30).edge);
    roots.push_back(roots[2] & roots[7]);
    const auto extended = tables();
    m.rewrite();
    m.makeFRAIG(-1);
    expectFunctions(extended);
    expectFunctionallyReduced();
}

INSTANTIATE_TEST_SUITE_P(Seeds, Reduction, ::testing::Values(1, 2, 3, 4, 5, 6));

TEST(FRAIGTimeLimit, ALimitThatStrikesKeepsFunctionsAndSetsTheFlag) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    std::vector<EdgeRef> v;
    for (unsigned i = 0; i < 16; ++i)
        v.push_back(m.addVariable("v" + std::to_string(i)));
    // Two 8-bit multipliers with their operands swapped: proving their high
    // outputs equal is far more work than the limit allows.
    std::vector<EdgeRef> a = arithmetic(m, v, 8);
    std::vector<EdgeRef> b;
    {
        std::vector<EdgeRef> swapped(v.begin() + 8, v.end());
        swapped.insert(swapped.end(), v.begin(), v.begin() + 8);
        b = arithmetic(m, swapped, 8);
    }
    std::vector<Table> before;
    for (const auto* set : {&a, &b})
        for (const EdgeRef& r : *set)
            before.push_back(tt::evaluate(r, 16));
    m.makeFRAIG(0.001);
    EXPECT_TRUE(m.fraigTimedOut());
    EXPECT_GT(m.unreducedCount(), 0u);
    std::vector<Table> after;
    for (const auto* set : {&a, &b})
        for (const EdgeRef& r : *set)
            after.push_back(tt::evaluate(r, 16));
    EXPECT_EQ(after, before);
    m.checkIntegrity();
    a.clear();
    b.clear();
    v.clear();
}

} // namespace

namespace {

class BDDSweeping : public ::testing::Test {
protected:
    BDDSweeping() {
        m.toggleAutomaticFRAIGing(false);
        for (unsigned i = 0; i < 5; ++i)
            v.push_back(m.addVariable("v" + std::to_string(i)));
    }
    ~BDDSweeping() override { v.clear(); }
    Manager m;
    std::vector<EdgeRef> v;
};

TEST_F(BDDSweeping, ConstantsVariablesAndSmallConesAreSkipped) {
    pravix::Statistics& s = pravix::Statistics::instance();
    InternalEdgeRef constant = m.constantTrue().getInternal(), variable = v[1].getInternal();
    const auto calls = s.bddCalls, skipped = s.bddSkipped;
    EXPECT_EQ(m.bddSweep(constant, false), 0);
    EXPECT_EQ(m.bddSweep(variable, true), 0);
    EXPECT_EQ(s.bddCalls, calls + 2);
    EXPECT_EQ(s.bddSkipped, skipped + 2);

    const tt::Function small = tt::deepChain(v, 900);
    InternalEdgeRef e = small.edge.getInternal();
    ASSERT_LT(e.nodeCount(), 1000u);
    m._sweepNodeLimit = 1200;
    EXPECT_EQ(m.bddSweep(e, false), 0);
    EXPECT_EQ(m._sweepNodeLimit, 1200u) << "cones under 1000 nodes leave the limit alone";

    const tt::Function larger = tt::deepChain(v, 1050);
    InternalEdgeRef f = larger.edge.getInternal();
    ASSERT_GE(f.nodeCount(), 1000u);
    ASSERT_LT(f.nodeCount(), 1200u);
    m._sweepLimitDecay = 0.01;
    EXPECT_EQ(m.bddSweep(f, false), 0);
    EXPECT_EQ(m._sweepNodeLimit, 1188u);
}

TEST_F(BDDSweeping, ASweptNodeKeepsItsFunctionForEveryEdgeToIt) {
    const tt::Function chain = tt::deepChain(v, 2000);
    // Users of the chain's node see the new structure through the node.
    const EdgeRef user = chain.edge & v[0];
    const Table userTable = chain.table & Table::var(5, 0);
    InternalEdgeRef e = chain.edge.getInternal();
    Node* node = e.node();
    m._sweepNodeLimit = 1500;
    const double decay = m._sweepLimitDecay;
    EXPECT_EQ(m.bddSweep(e, true), 1);
    EXPECT_EQ(m._sweepNodeLimit, 1500u) << "forced sweeps leave the limit alone";
    EXPECT_EQ(m._sweepLimitDecay, decay);
    EXPECT_EQ(e.node(), node);
    EXPECT_LT(e.nodeCount(), 100u);
    EXPECT_TRUE(tt::evaluate(chain.edge, 5) == chain.table);
    EXPECT_TRUE(tt::evaluate(user, 5) == userTable);
    m.checkIntegrity();

    // Unforced, a success sets the limit to the new cone's size.
    // Another chain, over the complement of the first variable.
    EdgeRef g = !v[0];
    Table gt = ~Table::var(5, 0);
    for (unsigned k = 0; k < 1500; ++k) {
        const unsigned i = 1 + k % 4;
        g = (!g) & (k % 2 ? v[i] : !v[i]);
        gt = ~gt & (k % 2 ? Table::var(5, i) : ~Table::var(5, i));
    }
    const tt::Function other{g, gt};
    InternalEdgeRef o = other.edge.getInternal();
    m._sweepNodeLimit = 100;
    EXPECT_EQ(m.bddSweep(o, false), 1);
    EXPECT_EQ(m._sweepNodeLimit, o.nodeCount());
    EXPECT_TRUE(tt::evaluate(other.edge, 5) == other.table);
}

// Burns user CPU time, which is what the BDD package's clock reads.
void spendCpuSeconds(double seconds) {
    const double end = ostrel::cpuTime() + seconds;
    volatile unsigned sink = 0;
    while (ostrel::cpuTime() < end)
        for (unsigned i = 0; i < 100000; ++i) sink = sink + i;
}

// Every BDD attempt of a quantification step gets 20 ms of its own, however
// long the BDD manager has lived and whenever a sweep last reset its clock.
TEST_F(BDDSweeping, AStepAttemptAfterASweepGetsTwentyMilliseconds) {
    const tt::Function chain = tt::deepChain(v, 2000);
    InternalEdgeRef e = chain.edge.getInternal();
    m.initBDDManager();
    bdd::Manager& dd = *m._bddManager;
    // The manager ages by far more than an attempt's budget before the sweep.
    spendCpuSeconds(0.5);
    m._sweepNodeLimit = 100;
    ASSERT_EQ(m.bddSweep(e, false), 1);

    const bdd::Bdd x = dd.ithVar(0), y = dd.ithVar(1);
    const auto attempt = [&](double seconds) {
        return pravix::buildUnderStepLimits(m, 10, [&] {
            spendCpuSeconds(seconds);
            // A build hands its result over referenced.
            const bdd::Bdd r = dd.bddAnd(x, y);
            if (!r.isNull()) dd.ref(r);
            return r;
        });
    };
    EXPECT_TRUE(attempt(0.2).isNull()) << "a build that needs 200 ms gives up";
    EXPECT_EQ(dd.timeLimit(), 0u) << "the limit is lifted afterwards";
    EXPECT_EQ(dd.errorCode(), bdd::Error::None);
    const bdd::Bdd quick = attempt(0.0);
    ASSERT_FALSE(quick.isNull()) << "an attempt after a failed one starts a budget of its own";
    dd.deref(quick);
}

} // namespace
