// BDDs with thousands of levels: operations, walks and releases use explicit
// stacks, so none of them may overflow the call stack (also under sanitizers,
// whose frames are much larger).
#include "bdd_test_util.hpp"

using bdd::Bdd;
using bdd::Manager;

namespace {

constexpr unsigned kVars = 5000;

TEST(BddDeep, ChainsOverFiveThousandVariables) {
    Manager m(kVars);
    const std::size_t baseline = m.nodeCount();

    // Parity and conjunction grown from the bottom variable up (each step is
    // shallow); the operations below then run through all levels at once.
    Bdd parity = m.zero();
    Bdd conj = m.one();
    for (unsigned v = kVars; v-- > 0;) {
        const Bdd p = m.bddXor(m.ithVar(v), parity);
        m.ref(p);
        m.deref(parity);
        parity = p;
        const Bdd c = m.bddAnd(conj, m.ithVar(v));
        m.ref(c);
        m.deref(conj);
        conj = c;
    }
    // With complement edges, parity needs one node per level.
    EXPECT_EQ(m.dagSize(parity), kVars + 1u);
    EXPECT_EQ(m.dagSize(conj), kVars + 1u);
    EXPECT_EQ(m.supportSize(parity), kVars);

    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::vector<bool> a(kVars);
        bool odd = false;
        for (unsigned v = 0; v < kVars; ++v) {
            a[v] = rng() % 2;
            odd ^= a[v];
        }
        EXPECT_EQ(m.eval(parity, a), odd);
    }

    // Operations through both deep BDDs at once, and deep abstractions.
    const Bdd mixed = m.bddXor(parity, conj);
    m.ref(mixed);
    // One node per level above the last for the XOR, the parities of the
    // suffixes below level 0, and the constant.
    EXPECT_EQ(m.dagSize(mixed), 2 * kVars - 1);
    EXPECT_EQ(m.eval(mixed, std::vector<bool>(kVars, true)), kVars % 2 == 0);
    m.deref(mixed);
    const Bdd both = m.bddAnd(parity, !conj);
    m.ref(both);
    EXPECT_EQ(m.eval(both, std::vector<bool>(kVars, false)), false);
    std::vector<bool> single(kVars, false);
    single[kVars - 1] = true;
    EXPECT_EQ(m.eval(both, single), true);

    std::vector<int> all(kVars);
    for (unsigned v = 0; v < kVars; ++v) {
        all[v] = static_cast<int>(v);
    }
    const Bdd cube = m.indicesToCube(all);
    m.ref(cube);
    EXPECT_EQ(cube, conj);
    EXPECT_EQ(m.existAbstract(both, cube), m.one());
    EXPECT_EQ(m.univAbstract(both, cube), m.zero());
    std::vector<int> odds;
    for (unsigned v = 1; v < kVars; v += 2) {
        odds.push_back(static_cast<int>(v));
    }
    const Bdd oddCube = m.indicesToCube(odds);
    m.ref(oddCube);
    EXPECT_EQ(m.existAbstract(parity, oddCube), m.one());
    const Bdd rest = m.existAbstract(conj, oddCube);
    m.ref(rest);
    EXPECT_EQ(m.dagSize(rest), kVars / 2 + 1u);

    // Releasing the deep chains walks them iteratively too.
    for (Bdd f : {parity, conj, both, cube, oddCube, rest}) {
        m.deref(f);
    }
    EXPECT_EQ(m.nodeCount(), baseline);
    m.garbageCollect();
    EXPECT_EQ(m.deadCount(), 0u);
}

TEST(BddDeep, ReorderingDeepChain) {
    const unsigned n = 600;
    Manager m(n);
    const std::size_t baseline = m.nodeCount();
    // Pairs (v, v + n/2): exponential in this order, linear once interleaved;
    // only the lower half of the pairs so the start stays small.
    Bdd f = m.zero();
    for (unsigned i = 0; i < 8; ++i) {
        const Bdd p = m.bddAnd(m.ithVar(i), m.ithVar(i + n / 2));
        m.ref(p);
        const Bdd s = m.bddOr(f, p);
        m.ref(s);
        m.deref(p);
        m.deref(f);
        f = s;
    }
    Bdd chain = m.one();
    for (unsigned v = n; v-- > 0;) {
        const Bdd c = m.bddAnd(chain, v % 3 ? m.ithVar(v) : !m.ithVar(v));
        m.ref(c);
        m.deref(chain);
        chain = c;
    }
    const std::size_t before = m.dagSize(f);
    m.reduceHeap(0);
    EXPECT_LT(m.dagSize(f), before);
    EXPECT_EQ(m.dagSize(chain), n + 1u);
    bddtest::expectCanonical(m, chain);
    std::vector<bool> a(n);
    for (unsigned v = 0; v < n; ++v) {
        a[v] = v % 3 != 0;
    }
    EXPECT_TRUE(m.eval(chain, a));
    a[n - 1] = !a[n - 1];
    EXPECT_FALSE(m.eval(chain, a));
    // Reverse the whole order.
    std::vector<unsigned> order(n);
    for (unsigned lvl = 0; lvl < n; ++lvl) {
        order[lvl] = n - 1 - lvl;
    }
    ASSERT_TRUE(m.shuffleHeap(order));
    EXPECT_EQ(m.dagSize(chain), n + 1u);
    bddtest::expectCanonical(m, chain);
    m.deref(f);
    m.deref(chain);
    EXPECT_EQ(m.nodeCount(), baseline);
}

}  // namespace
