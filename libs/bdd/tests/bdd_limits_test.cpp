// Live-node and time limits: null result, the limit reported, partial results
// released (live count back to its baseline), and the manager still usable.
#include "bdd_test_util.hpp"

#include <sys/resource.h>

using bdd::Bdd;
using bdd::Manager;
using namespace bddtest;

namespace {

// Bit `bit` of the product of two `w`-bit words a (variables 0..w-1) and b
// (w..2w-1), by shift-and-add; built without limits, returned referenced.
Bdd productBit(Manager& m, unsigned w, unsigned bit) {
    std::vector<Bdd> acc(2 * w, m.zero());
    for (unsigned i = 0; i < w; ++i) {
        Bdd carry = m.zero();
        for (unsigned j = 0; j + i < 2 * w; ++j) {
            const Bdd pp = j < w ? m.bddAnd(m.ithVar(j), m.ithVar(w + i)) : m.zero();
            m.ref(pp);
            const Bdd s1 = m.bddXor(acc[i + j], pp);
            m.ref(s1);
            const Bdd sum = m.bddXor(s1, carry);
            m.ref(sum);
            const Bdd c1 = m.bddAnd(acc[i + j], pp);
            m.ref(c1);
            const Bdd c2 = m.bddAnd(s1, carry);
            m.ref(c2);
            const Bdd c = m.bddOr(c1, c2);
            m.ref(c);
            for (Bdd f : {pp, s1, c1, c2, carry, acc[i + j]}) {
                m.deref(f);
            }
            acc[i + j] = sum;
            carry = c;
        }
        m.deref(carry);
    }
    for (unsigned k = 0; k < acc.size(); ++k) {
        if (k != bit) {
            m.deref(acc[k]);
        }
    }
    return acc[bit];
}

TEST(BddLimits, LiveNodeLimitReleasesPartialResults) {
    const unsigned w = 7;
    Manager m(2 * w);
    const std::size_t empty = m.nodeCount();
    const Bdd f = productBit(m, w, w - 1);
    const Bdd g = productBit(m, w, w);
    const std::size_t baseline = m.nodeCount();
    const Table tf = tableOf(m, f, 2 * w);
    const Table tg = tableOf(m, g, 2 * w);

    for (std::size_t slack : {1, 10, 200}) {
        m.setMaxLive(baseline + slack);
        EXPECT_EQ(m.maxLive(), baseline + slack);
        const Bdd r = m.bddXor(f, g);
        EXPECT_TRUE(r.isNull());
        EXPECT_EQ(m.errorCode(), bdd::Error::NodeLimit);
        EXPECT_EQ(m.nodeCount(), baseline);
        m.clearErrorCode();
        EXPECT_EQ(m.errorCode(), bdd::Error::None);
    }
    // Abstraction under a limit too; its inner disjunctions are partial results.
    const Bdd cube = m.indicesToCube({0, 2, 4, 6});
    m.ref(cube);
    const std::size_t withCube = m.nodeCount();
    m.setMaxLive(withCube + 5);
    EXPECT_TRUE(m.existAbstract(f, cube).isNull());
    EXPECT_EQ(m.errorCode(), bdd::Error::NodeLimit);
    EXPECT_EQ(m.nodeCount(), withCube);
    m.clearErrorCode();

    // New variables are not operations: the limit does not refuse them.
    m.setMaxLive(m.nodeCount());
    const Bdd fresh = m.ithVar(2 * w + 3);
    EXPECT_FALSE(fresh.isNull());
    EXPECT_EQ(m.numVars(), 2 * w + 4);
    EXPECT_EQ(m.errorCode(), bdd::Error::None);

    // Lifted: the same operation succeeds and is right.
    m.setMaxLive(1000000000);
    const Bdd r = m.bddXor(f, g);
    ASSERT_FALSE(r.isNull());
    m.ref(r);
    Table tx(tf.size());
    for (std::size_t i = 0; i < tx.size(); ++i) {
        tx[i] = tf[i] ^ tg[i];
    }
    EXPECT_EQ(tableOf(m, r, 2 * w), tx);
    for (Bdd h : {r, f, g, cube}) {
        m.deref(h);
    }
    EXPECT_EQ(m.nodeCount(), empty + 4);  // the projections of the new variables
}

TEST(BddLimits, TimeLimitCountsFromManagerCreation) {
    const unsigned w = 8;
    Manager m(2 * w);
    const std::size_t empty = m.nodeCount();
    EXPECT_EQ(m.timeLimit(), 0u);
    const Bdd f = productBit(m, w, w - 1);
    const Bdd g = productBit(m, w, w);
    const std::size_t baseline = m.nodeCount();

    // Burn user time so that the manager is certainly older than the limit.
    m.setTimeLimit(1);
    EXPECT_EQ(m.timeLimit(), 1u);
    const std::uint64_t start = userMs();
    volatile std::uint64_t sink = 0;
    while (userMs() < start + 5) {
        sink = sink + 1;
    }
    const Bdd r = m.bddAnd(f, !g);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(m.errorCode(), bdd::Error::TimeLimit);
    EXPECT_EQ(m.nodeCount(), baseline);
    m.clearErrorCode();

    m.unsetTimeLimit();
    EXPECT_EQ(m.timeLimit(), 0u);
    const Bdd ok = m.bddAnd(f, !g);
    ASSERT_FALSE(ok.isNull());
    m.ref(ok);
    m.deref(ok);
    EXPECT_EQ(m.errorCode(), bdd::Error::None);
    m.deref(f);
    m.deref(g);
    EXPECT_EQ(m.nodeCount(), empty);
}

// A limit that runs out while work goes on: whatever operation it stops, at its
// start or anywhere inside (many rounds, so the stops land at many different
// points), nothing of it stays alive and the manager goes on working.
TEST(BddLimits, TimeLimitDuringWork) {
    const unsigned w = 9;
    const std::uint64_t before = userMs();
    Manager m(2 * w);
    const std::size_t empty = m.nodeCount();
    const Bdd f = productBit(m, w, w - 1);
    const Bdd g = productBit(m, w, w + 1);
    const Bdd cube = m.indicesToCube({1, 3, 5, 10, 12});
    m.ref(cube);
    const std::size_t baseline = m.nodeCount();
    const Table expectedXor = [&] {
        const Bdd r = m.bddXor(f, g);
        m.ref(r);
        Table t = tableOf(m, r, 2 * w);
        m.deref(r);
        return t;
    }();
    // Stops land wherever the clock happens to be read; many rounds make sure
    // that every kind of point is met.
    constexpr int kRounds = 60;
    int stops = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The limit counts from the manager's creation: a bound of its age now
        // plus a few milliseconds.
        m.setTimeLimit(userMs() - before + 1);
        bool stopped = false;
        for (int i = 0; i < 1000000 && !stopped; ++i) {
            m.garbageCollect();  // empties the computed table, so the work is redone
            const Bdd r = i % 2 ? m.bddXor(f, g) : m.existAbstract(f, cube);
            stopped = r.isNull();
            if (!stopped) {
                m.ref(r);
                m.deref(r);
            }
        }
        ASSERT_TRUE(stopped);
        EXPECT_EQ(m.errorCode(), bdd::Error::TimeLimit);
        EXPECT_EQ(m.nodeCount(), baseline);
        m.unsetTimeLimit();
        m.clearErrorCode();
        ++stops;
    }
    EXPECT_EQ(stops, kRounds);
    const Bdd r = m.bddXor(f, g);
    ASSERT_FALSE(r.isNull());
    m.ref(r);
    EXPECT_EQ(tableOf(m, r, 2 * w), expectedXor);
    for (Bdd h : {r, f, g, cube}) {
        m.deref(h);
    }
    EXPECT_EQ(m.nodeCount(), empty);
}

}  // namespace
