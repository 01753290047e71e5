// Operations against truth tables computed here, canonicity and exact reference
// counting.
#include "bdd_test_util.hpp"

using bdd::Bdd;
using bdd::Manager;
using namespace bddtest;

namespace {

// Checks `f` (unreferenced result) against `expected` and for canonicity: the
// same function built from its table is the same edge.
void expectFunction(Manager& m, Bdd f, const Table& expected, unsigned n) {
    // A null edge means the operation failed; the fatal assertion returns from this helper before
    // any reference is taken, so nothing needs releasing.
    ASSERT_FALSE(f.isNull());
    // The reference keeps f alive while fromTable builds and releases nodes of its own; the deref
    // at the end balances it.
    m.ref(f);
    EXPECT_EQ(tableOf(m, f, n), expected);
    const Bdd rebuilt = fromTable(m, expected, n);
    // This compares edges, complement bit included, not truth tables: a canonical manager must
    // hand back the very same node for the same function.
    EXPECT_EQ(rebuilt, f);
    expectCanonical(m, f);
    // fromTable returns its result referenced, so it is released here as well as f.
    m.deref(rebuilt);
    m.deref(f);
}

TEST(BddOps, RandomFunctionsAgreeWithTruthTables) {
    std::mt19937 rng(12345);
    for (unsigned n = 1; n <= 10; ++n) {
        // A fresh manager for each n makes the baseline exact: one constant node plus one
        // projection node per variable, as checked below.
        Manager m;
        for (unsigned v = 0; v < n; ++v) {
            m.newVar();
        }
        const std::size_t baseline = m.nodeCount();
        EXPECT_EQ(baseline, n + 1u);
        for (int round = 0; round < 12; ++round) {
            const Table ta = randomTable(rng, n);
            const Table tb = randomTable(rng, n);
            const Table tc = randomTable(rng, n);
            // Each fromTable result carries one reference, released together with the cube at the
            // end of the round.
            const Bdd a = fromTable(m, ta, n);
            const Bdd b = fromTable(m, tb, n);
            const Bdd c = fromTable(m, tc, n);
            expectFunction(m, m.bddAnd(a, b), combineTables(ta, tb, 0), n);
            expectFunction(m, m.bddOr(a, b), combineTables(ta, tb, 1), n);
            // XOR with an all-ones table is the complement, so the expected table is a XOR NOT b,
            // and !b exercises complement edges as operands.
            expectFunction(m, m.bddXor(a, !b), combineTables(ta, combineTables(tb, Table(tb.size(), 1), 2), 2), n);
            expectFunction(m, m.bddAnd(!a, b), combineTables(combineTables(ta, Table(ta.size(), 1), 2), tb, 0), n);
            Table ite(ta.size());
            for (std::size_t i = 0; i < ite.size(); ++i) {
                ite[i] = ta[i] ? tb[i] : tc[i];
            }
            expectFunction(m, m.bddIte(a, b, c), ite, n);

            std::vector<int> vars;
            for (unsigned v = 0; v < n; ++v) {
                // About half the variables, in ascending order; an empty choice gives the cube
                // one.
                if (rng() % 2) {
                    vars.push_back(static_cast<int>(v));
                }
            }
            const Bdd cube = m.indicesToCube(vars);
            ASSERT_FALSE(cube.isNull());
            m.ref(cube);
            // vars was filled in ascending order, so it must match supportIndices entry for entry.
            EXPECT_EQ(m.supportIndices(cube), std::vector<unsigned>(vars.begin(), vars.end()));
            expectFunction(m, m.existAbstract(a, cube), quantifyTable(ta, vars, true), n);
            expectFunction(m, m.univAbstract(a, cube), quantifyTable(ta, vars, false), n);
            expectFunction(m, m.existAbstract(!c, cube), quantifyTable(combineTables(tc, Table(tc.size(), 1), 2), vars, true), n);

            // Support: a variable is in it exactly when the two cofactors differ.
            std::vector<unsigned> support;
            for (unsigned v = 0; v < n; ++v) {
                // The OR and the AND of the two cofactors of v are equal only when the cofactors
                // themselves are equal, that is, when the function ignores v.
                if (quantifyTable(ta, {static_cast<int>(v)}, true) != quantifyTable(ta, {static_cast<int>(v)}, false)) {
                    support.push_back(v);
                }
            }
            EXPECT_EQ(m.supportIndices(a), support);
            EXPECT_EQ(m.supportSize(a), support.size());

            for (Bdd f : {a, b, c, cube}) {
                m.deref(f);
            }
            // Every expectFunction result was released, so the live count falls back to the
            // projections and the constant; dead nodes are not counted.
            EXPECT_EQ(m.nodeCount(), baseline);
        }
        m.garbageCollect();
        EXPECT_EQ(m.deadCount(), 0u);
        EXPECT_EQ(m.nodeCount(), baseline);
        EXPECT_EQ(m.errorCode(), bdd::Error::None);
    }
}

TEST(BddOps, ConstantsVariablesAndSizes) {
    Manager m;
    // One live node: the constant, with zero as its complemented edge.
    EXPECT_EQ(m.nodeCount(), 1u);
    EXPECT_EQ(m.zero(), !m.one());
    EXPECT_TRUE(m.isConstant(m.zero()));
    EXPECT_TRUE(m.zero().isComplement());
    EXPECT_FALSE(m.one().isComplement());
    EXPECT_EQ(m.dagSize(m.one()), 1u);
    EXPECT_EQ(m.dagSize(m.zero()), 1u);

    // Variables appear on demand; index i is the i-th variable.
    const Bdd x3 = m.ithVar(3);
    // ithVar(3) creates variables 0 to 3, so four projections plus the constant give five nodes.
    EXPECT_EQ(m.numVars(), 4u);
    EXPECT_EQ(m.nodeCount(), 5u);
    EXPECT_EQ(m.varIndex(x3), 3u);
    EXPECT_EQ(m.thenChild(x3), m.one());
    EXPECT_EQ(m.elseChild(x3), m.zero());
    EXPECT_EQ(m.dagSize(x3), 2u);
    // !x3 is the complement edge of the same node, so it also counts the node and the constant.
    EXPECT_EQ(m.dagSize(!x3), 2u);
    EXPECT_EQ(m.supportSize(m.one()), 0u);

    const Bdd x0 = m.ithVar(0);
    const Bdd x1 = m.ithVar(1);
    const Bdd conj = m.bddAnd(x0, x1);
    m.ref(conj);
    EXPECT_EQ(m.dagSize(conj), 3u);
    // x0 AND x1 needs one new node (x0 over the x1 projection), so the count goes from five to six
    // and dagSize is three.
    EXPECT_EQ(m.nodeCount(), 6u);
    // Repeated operations find the same node.
    EXPECT_EQ(m.bddAnd(x1, x0), conj);
    // By De Morgan this is NOT conj, so it must be the complemented edge of the same node.
    EXPECT_EQ(m.bddOr(!x0, !x1), !conj);

    // Cube with repeated and unordered indices; a cube of a new index creates it.
    const Bdd cube = m.indicesToCube({1, 0, 1});
    EXPECT_EQ(cube, conj);
    const Bdd far = m.indicesToCube({6});
    EXPECT_EQ(m.numVars(), 7u);
    // Index 6 creates variables 4 to 6, so there are seven.
    EXPECT_EQ(far, m.ithVar(6));
    EXPECT_EQ(m.indicesToCube({}), m.one());

    EXPECT_EQ(m.existAbstract(conj, m.ithVar(0)), x1);
    // The x0 = 0 cofactor of conj is zero, so the universal abstraction is zero.
    EXPECT_EQ(m.univAbstract(conj, m.ithVar(0)), m.zero());
    EXPECT_EQ(m.existAbstract(conj, cube), m.one());
    EXPECT_EQ(m.existAbstract(m.zero(), cube), m.zero());
    m.deref(conj);
    // With conj released, only the seven projections and the constant remain live.
    EXPECT_EQ(m.nodeCount(), m.numVars() + 1u);
}

// An unreferenced result is alive until referenced and released; dead nodes come
// back when an operation meets them again, with their children.
TEST(BddOps, DeadNodesAreResurrectedExactly) {
    Manager m(6);
    const std::size_t baseline = m.nodeCount();
    Bdd f = m.one();
    m.ref(f);
    for (unsigned v = 0; v < 6; ++v) {
        const Bdd g = m.bddXor(f, m.ithVar(v));
        m.ref(g);
        m.deref(f);
        f = g;
    }
    const std::size_t built = m.nodeCount();
    EXPECT_GT(built, baseline);
    // Releasing the chain leaves its nodes dead, not freed: they leave the live count but stay in
    // the tables.
    m.deref(f);
    EXPECT_EQ(m.nodeCount(), baseline);
    EXPECT_GT(m.deadCount(), 0u);

    // Rebuilt from the computed table or the unique table, without collection.
    Bdd h = m.one();
    m.ref(h);
    for (unsigned v = 0; v < 6; ++v) {
        const Bdd g = m.bddXor(h, m.ithVar(v));
        m.ref(g);
        m.deref(h);
        h = g;
    }
    // f's edge still names the dead node, so equality shows the rebuild revived it; the count
    // returning to built shows no new nodes were made.
    EXPECT_EQ(h, f);
    EXPECT_EQ(m.nodeCount(), built);
    m.deref(h);
    m.garbageCollect();
    EXPECT_EQ(m.nodeCount(), baseline);
    EXPECT_EQ(m.deadCount(), 0u);
}

}  // namespace
