// Long random mixes of operations over a changing working set, with garbage
// collections, automatic and explicit reordering and releases interleaved: every
// result is checked against its truth table, and the counts balance at the end.
#include "bdd_test_util.hpp"

#include <algorithm>
#include <numeric>

using bdd::Bdd;
using bdd::Manager;
using namespace bddtest;

namespace {

// One referenced function owned by the pool, with the truth table it must keep through reorderings
// and collections.
struct Held {
    Bdd f;
    Table table;
};

TEST(BddStress, RandomOperationsWithCollectionsAndReordering) {
    const unsigned n = 8;
    Manager m(n);
    const std::size_t baseline = m.nodeCount();
    m.enableAutoReorder();
    m.setNextReordering(64);
    std::mt19937 rng(2024);
    std::vector<Held> pool;
    // The pool starts with the projections, each holding one reference that a pool entry owns.
    for (unsigned v = 0; v < n; ++v) {
        const Bdd x = m.ithVar(v);
        m.ref(x);
        pool.push_back({x, tableOf(m, x, n)});
    }
    std::vector<unsigned> order(n);
    std::iota(order.begin(), order.end(), 0u);
    for (int step = 0; step < 3000; ++step) {
        const Held a = pool[rng() % pool.size()];
        const Held b = pool[rng() % pool.size()];
        const bool negA = rng() % 2;
        const Bdd fa = negA ? !a.f : a.f;
        // XOR with an all-ones table complements the expected table to match !a.f.
        const Table ta = negA ? combineTables(a.table, Table(a.table.size(), 1), 2) : a.table;
        // Codes 0 to 2 match combineTables' AND, OR and XOR; 3 is existential and 4 universal
        // abstraction.
        const int op = static_cast<int>(rng() % 5);
        Bdd r;
        Table expected;
        if (op < 3) {
            r = op == 0 ? m.bddAnd(fa, b.f) : op == 1 ? m.bddOr(fa, b.f) : m.bddXor(fa, b.f);
            ASSERT_FALSE(r.isNull());
            m.ref(r);
            expected = combineTables(ta, b.table, op);
        } else {
            std::vector<int> vars;
            for (unsigned v = 0; v < n; ++v) {
                if (rng() % 3 == 0) {
                    vars.push_back(static_cast<int>(v));
                }
            }
            const Bdd cube = m.indicesToCube(vars);
            ASSERT_FALSE(cube.isNull());
            m.ref(cube);
            r = op == 3 ? m.existAbstract(fa, cube) : m.univAbstract(fa, cube);
            ASSERT_FALSE(r.isNull());
            m.ref(r);
            // r holds its own reference, so the cube can go at once.
            m.deref(cube);
            expected = quantifyTable(ta, vars, op == 3);
        }
        ASSERT_EQ(tableOf(m, r, n), expected) << "step " << step << " op " << op;
        pool.push_back({r, expected});
        if (pool.size() > 40) {
            // Any entry, the new result included, may be dropped; its reference is released before
            // erasing so the counts balance at the end.
            const std::size_t victim = rng() % pool.size();
            m.deref(pool[victim].f);
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        // Step 0 takes the sifting branch; a step that is a multiple of 97 and falls on a shuffle
        // or sifting step skips its collection.
        if (step % 300 == 150) {
            std::shuffle(order.begin(), order.end(), rng);
            ASSERT_TRUE(m.shuffleHeap(order));
        } else if (step % 300 == 0) {
            m.reduceHeap(0);
        } else if (step % 97 == 0) {
            m.garbageCollect();
        }
        if (step % 100 == 0) {
            for (const Held& h : pool) {
                expectCanonical(m, h.f);
                const Bdd again = fromTable(m, h.table, n);
                ASSERT_EQ(again, h.f) << "step " << step;
                m.deref(again);
            }
        }
    }
    EXPECT_GT(m.garbageCollections(), 20u);
    // The explicit sifting at steps 0, 300, …, 2700 gives exactly ten, so more than ten needs at
    // least one further reordering.
    EXPECT_GT(m.reorderings(), 10u);
    for (const Held& h : pool) {
        m.deref(h.f);
    }
    EXPECT_EQ(m.nodeCount(), baseline);
    m.garbageCollect();
    EXPECT_EQ(m.deadCount(), 0u);
}

}  // namespace
