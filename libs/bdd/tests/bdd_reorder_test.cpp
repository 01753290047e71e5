// Referenced functions survive sifting (explicit and automatic) and imposed
// orders: same edge, same truth table, canonical form, and equal functions still
// share one node.
#include "bdd_test_util.hpp"

#include <algorithm>
#include <numeric>

using bdd::Bdd;
using bdd::Manager;
using namespace bddtest;

namespace {

struct Held {
    Bdd f;
    Table table;
};

// Functions whose size depends strongly on the order: sums of pairwise products
// x_i & x_{i+n/2}, plus random ones.
std::vector<Held> buildFunctions(Manager& m, std::mt19937& rng, unsigned n) {
    std::vector<Held> held;
    Bdd sum = m.zero();
    for (unsigned i = 0; i < n / 2; ++i) {
        const Bdd p = m.bddAnd(m.ithVar(i), m.ithVar(i + n / 2));
        m.ref(p);
        const Bdd s = m.bddOr(sum, p);
        m.ref(s);
        m.deref(p);
        m.deref(sum);
        sum = s;
    }
    held.push_back({sum, tableOf(m, sum, n)});
    for (int i = 0; i < 8; ++i) {
        const Table t = randomTable(rng, n);
        held.push_back({fromTable(m, t, n), t});
    }
    return held;
}

void expectPreserved(Manager& m, const std::vector<Held>& held, unsigned n) {
    for (const Held& h : held) {
        EXPECT_EQ(tableOf(m, h.f, n), h.table);
        expectCanonical(m, h.f);
        const Bdd again = fromTable(m, h.table, n);
        EXPECT_EQ(again, h.f);
        m.deref(again);
    }
    std::vector<unsigned> seenLevels;
    for (unsigned v = 0; v < m.numVars(); ++v) {
        EXPECT_EQ(m.varAtLevel(m.level(v)), v);
    }
}

void release(Manager& m, const std::vector<Held>& held) {
    for (const Held& h : held) {
        m.deref(h.f);
    }
}

TEST(BddReorder, ExplicitSiftingPreservesFunctionsAndShrinks) {
    std::mt19937 rng(7);
    const unsigned n = 10;
    Manager m(n);
    const std::size_t baseline = m.nodeCount();
    std::vector<Held> held = buildFunctions(m, rng, n);
    // The pairwise sum alone: sifting interleaves the pairs (linear size).
    Manager single(n);
    std::vector<Held> one = buildFunctions(single, rng, n);
    for (std::size_t i = 1; i < one.size(); ++i) {
        single.deref(one[i].f);
    }
    one.resize(1);
    single.garbageCollect();
    const std::size_t before = single.dagSize(one[0].f);
    single.reduceHeap(0);
    EXPECT_LT(single.dagSize(one[0].f), before);
    EXPECT_EQ(single.reorderings(), 1u);
    expectPreserved(single, one, n);

    m.reduceHeap(0);
    expectPreserved(m, held, n);
    release(m, held);
    EXPECT_EQ(m.nodeCount(), baseline);
}

TEST(BddReorder, ShuffleToGivenOrders) {
    std::mt19937 rng(99);
    const unsigned n = 9;
    Manager m(n);
    const std::size_t baseline = m.nodeCount();
    std::vector<Held> held = buildFunctions(m, rng, n);
    std::vector<unsigned> order(n);
    std::iota(order.begin(), order.end(), 0u);
    for (int round = 0; round < 6; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        ASSERT_TRUE(m.shuffleHeap(order));
        for (unsigned lvl = 0; lvl < n; ++lvl) {
            EXPECT_EQ(m.varAtLevel(lvl), order[lvl]);
        }
        expectPreserved(m, held, n);
    }
    // Not permutations: refused, order unchanged.
    EXPECT_FALSE(m.shuffleHeap({0, 1}));
    std::vector<unsigned> dup = order;
    dup[0] = dup[1];
    EXPECT_FALSE(m.shuffleHeap(dup));
    for (unsigned lvl = 0; lvl < n; ++lvl) {
        EXPECT_EQ(m.varAtLevel(lvl), order[lvl]);
    }
    // Sifting from a scrambled order, then operations in the new order.
    m.reduceHeap(0);
    expectPreserved(m, held, n);
    const Bdd conj = m.bddAnd(held[1].f, held[2].f);
    Table t(held[1].table.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = held[1].table[i] & held[2].table[i];
    }
    m.ref(conj);
    EXPECT_EQ(tableOf(m, conj, n), t);
    m.deref(conj);
    release(m, held);
    EXPECT_EQ(m.nodeCount(), baseline);
}

TEST(BddReorder, AutomaticSiftingAtThreshold) {
    std::mt19937 rng(3);
    const unsigned n = 10;
    Manager m(n);
    const std::size_t baseline = m.nodeCount();
    m.enableAutoReorder();
    m.setNextReordering(40);
    EXPECT_EQ(m.nextReordering(), 40u);
    std::vector<Held> held = buildFunctions(m, rng, n);
    EXPECT_GE(m.reorderings(), 1u);
    EXPECT_GT(m.nextReordering(), 40u);
    // Further operations while functions are held and reordering keeps firing,
    // so that operations are stopped and restarted midway.
    for (int i = 0; i < 30; ++i) {
        const Held& a = held[rng() % held.size()];
        const Held& b = held[rng() % held.size()];
        // Due at once, or after a few new nodes, in the middle of the operation.
        m.setNextReordering(m.nodeCount() + static_cast<std::size_t>(i % 3) * 3);
        Table t(a.table.size());
        Bdd x;
        if (i % 2 == 0) {
            x = m.bddXor(a.f, b.f);
            ASSERT_FALSE(x.isNull());
            m.ref(x);
            for (std::size_t k = 0; k < t.size(); ++k) {
                t[k] = a.table[k] ^ b.table[k];
            }
        } else {
            // Abstraction of the variables 1, 4 and 7 (its disjunctions run as
            // nested conjunctions).
            const Bdd cube = m.indicesToCube({1, 4, 7});
            m.ref(cube);
            const Bdd sum = m.bddXor(a.f, b.f);
            ASSERT_FALSE(sum.isNull());
            m.ref(sum);
            x = m.existAbstract(sum, cube);
            ASSERT_FALSE(x.isNull());
            m.ref(x);
            m.deref(sum);
            for (std::size_t k = 0; k < t.size(); ++k) {
                std::uint8_t any = 0;
                for (unsigned bits = 0; bits < 8; ++bits) {
                    std::size_t idx = k & ~std::size_t((1u << 1) | (1u << 4) | (1u << 7));
                    idx |= std::size_t(bits & 1u) << 1 | std::size_t((bits >> 1) & 1u) << 4 |
                           std::size_t((bits >> 2) & 1u) << 7;
                    any |= a.table[idx] ^ b.table[idx];
                }
                t[k] = any;
            }
            m.deref(cube);
        }
        held.push_back({x, t});
    }
    EXPECT_GE(m.reorderings(), 10u);
    m.disableAutoReorder();
    expectPreserved(m, held, n);
    release(m, held);
    EXPECT_EQ(m.nodeCount(), baseline);
}

}  // namespace

namespace {

// Most variables unused, the function in the middle of the order: sifting only
// walks the occupied range, and still finds the interleaved order.
TEST(BddReorder, SiftingAmongManyUnusedVariables) {
    const unsigned n = 20000;
    const unsigned base = 9000;
    const unsigned pairs = 8;
    Manager m(n);
    const std::size_t baseline = m.nodeCount();
    Bdd f = m.zero();
    m.ref(f);
    for (unsigned i = 0; i < pairs; ++i) {
        const Bdd p = m.bddAnd(m.ithVar(base + i), m.ithVar(base + 500 + i));
        m.ref(p);
        const Bdd s = m.bddOr(f, p);
        m.ref(s);
        m.deref(p);
        m.deref(f);
        f = s;
    }
    const std::size_t before = m.dagSize(f);
    m.reduceHeap(0);
    EXPECT_LE(m.dagSize(f), 2 * pairs + 2);
    EXPECT_LT(m.dagSize(f), before);
    expectCanonical(m, f);
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<bool> a(n);
        bool expected = false;
        for (unsigned i = 0; i < pairs; ++i) {
            a[base + i] = rng() % 2;
            a[base + 500 + i] = rng() % 2;
            expected = expected || (a[base + i] && a[base + 500 + i]);
        }
        EXPECT_EQ(m.eval(f, a), expected);
    }
    m.deref(f);
    EXPECT_EQ(m.nodeCount(), baseline);
}

}  // namespace

// Sifting under a time limit that has run out stops after its first swaps and
// leaves a valid order and no pending abort: the next operation works once the
// limit is lifted. The limit counts from resetStartTime().
TEST(BddReorder, SiftingStopsAtTheTimeLimit) {
    const unsigned n = 16;
    Manager m(n);
    std::mt19937 rng(7);
    const std::vector<Held> held = buildFunctions(m, rng, n);
    const std::size_t before = m.nodeCount();

    auto burn = [](std::uint64_t ms) {
        const std::uint64_t start = userMs();
        volatile std::uint64_t sink = 0;
        while (userMs() < start + ms)
            sink = sink + 1;
    };
    burn(5);
    m.setTimeLimit(1);
    m.reduceHeap(0);
    const std::size_t cut = m.nodeCount();
    m.unsetTimeLimit();
    expectPreserved(m, held, n);
    m.reduceHeap(0);
    const std::size_t full = m.nodeCount();
    EXPECT_LT(full, before);
    EXPECT_LT(full, cut) << "the limited sifting stopped early";
    expectPreserved(m, held, n);

    // A fresh start: the same limit leaves room for a small operation.
    burn(5);
    m.resetStartTime();
    m.setTimeLimit(1000);
    const Bdd r = m.bddAnd(held[0].f, held[1].f);
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(m.errorCode(), bdd::Error::None);
    m.ref(r);
    m.deref(r);
    m.unsetTimeLimit();
    release(m, held);
}
