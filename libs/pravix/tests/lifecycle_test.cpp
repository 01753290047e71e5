// Reference counting, death, revival and garbage collection; the external
// handle table; teardown of a manager whose handles are still held.
#include "graph_functions.hpp"

#include <gtest/gtest.h>

using pravix::Edge;
using pravix::EdgeRef;
using pravix::ExtRefTable;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Node;

namespace {

TEST(Lifecycle, ChurnReturnsToStartingCounts) {
    // The churn runs both without and with automatic FRAIGing.
    for (bool fraig : {false, true}) {
        Manager m;
        if (!fraig)
            m.toggleAutomaticFRAIGing(false);
        std::vector<EdgeRef> vars;
        for (int i = 0; i < 10; ++i)
            vars.push_back(m.addVariable(""));
        const std::uint64_t start = m.nodeCount();
        std::mt19937 rng(3);
        std::vector<EdgeRef> held;
        for (int round = 0; round < 200; ++round) {
            held.push_back(tt::randomFunction(rng, vars, 15).edge);
            if (rng() % 3 == 0)
                held.erase(held.begin() + static_cast<long>(rng() % held.size()));
            if (round % 50 == 0)
                m.garbageCollect();
        }
        held.clear();
        // The count matches before any collection, so nodeCount excludes dead nodes.
        EXPECT_EQ(m.nodeCount(), start);
        m.garbageCollect();
        EXPECT_EQ(m.deadNodeCount(), 0u);
        EXPECT_EQ(m.nodeCount(), start);
        m.checkIntegrity();
    }
}

TEST(Lifecycle, DeadNodesAreRevivedByAnd) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y"), z = m.addVariable("z");
    EdgeRef f = (x & y) & z;
    Node* top = f.getInternal().node();
    // Picks whichever parent of the top node is not the variable z; that parent is the x AND y
    // node.
    Node* inner = top->parent1().node() == z.getInternal().node() ? top->parent2().node() : top->parent1().node();
    const std::uint64_t live = m.nodeCount();
    const int xCount = x.getInternal().node()->refCount();
    f.release();
    // The whole cone of the root dies; the variables lose one count each.
    EXPECT_EQ(m.deadNodeCount(), 2u);
    EXPECT_EQ(m.nodeCount(), live - 2);
    EXPECT_EQ(x.getInternal().node()->refCount(), xCount - 1);
    const std::uint64_t reclaimedBefore = m.reclaimedCount();
    const EdgeRef again = (x & y) & z;
    // The AND finds the dead node again and revives it instead of allocating, so the pointer is
    // the same.
    EXPECT_EQ(again.getInternal().node(), top);
    EXPECT_EQ(m.deadNodeCount(), 0u);
    EXPECT_EQ(m.reclaimedCount(), reclaimedBefore + 2); // each node revived by its own AND
    EXPECT_EQ(inner->refCount(), 1);
    // Deep revival through one node: release, then reclaim the root directly.
    EdgeRef g = ((x & !y) & !z) & (y | z);
    Node* root = g.getInternal().node();
    // root->nodeCount() includes the three variables, so subtracting them leaves the gate nodes
    // that die on release.
    const std::size_t cone = root->nodeCount() - 3;
    const std::uint64_t deadBefore = m.deadNodeCount(); // intermediate nodes of the rules
    g.release();
    ASSERT_EQ(m.deadNodeCount(), deadBefore + cone);
    const std::uint64_t before = m.reclaimedCount();
    // reclaim revives the whole dead cone in one call and leaves root with a count of 0.
    m.reclaim(root);
    EXPECT_EQ(m.reclaimedCount() - before, cone);
    EXPECT_EQ(root->refCount(), 0);
    const InternalEdgeRef revived(root, false);
    EXPECT_EQ(m.deadNodeCount(), deadBefore);
    m.checkIntegrity();
}

TEST(Lifecycle, GarbageCollectionFreesExactlyTheDead) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y"), z = m.addVariable("z");
    const EdgeRef keep = x & y;
    EdgeRef drop = (x & z) & (y | z);
    drop.release();
    const std::uint64_t dead = m.deadNodeCount();
    const std::uint64_t unreduced = m.unreducedCount();
    ASSERT_GT(dead, 0u);
    m.garbageCollect();
    EXPECT_EQ(m.deadNodeCount(), 0u);
    // Dead nodes were part of the unreduced count, and collection removes exactly them.
    EXPECT_EQ(m.unreducedCount(), unreduced - dead);
    // The nodes of drop were created after keep's node, so once they are freed keep's node is the
    // last in the list.
    EXPECT_EQ(m.lastNode(), keep.getInternal().node());
    EXPECT_EQ(m._freeNodes.size(), dead);
    // A freed node is reused with a new, larger index.
    const int before = m._nextIndex;
    const EdgeRef fresh = y & z;
    // The new node reuses freed storage but takes the next index, not its former one.
    EXPECT_EQ(fresh.getInternal().node()->index(), before);
    m.checkNodesList();
    m.checkIntegrity();
}

TEST(Lifecycle, CacheKeysReleaseTheirValuesWhenTheyDie) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    EdgeRef key = x & y;
    EdgeRef value = x & !y;
    Node* k = key.getInternal().node();
    Node* v = value.getInternal().node();
    // The value is stored with the cache, and the key's CofactorTrue flag is set.
    m._cache.insert(k, value.getInternal());
    k->setFlags(Node::CofactorTrue);
    value.release();
    EXPECT_EQ(v->refCount(), 1); // held by the cache entry only
    // The key's death drops its cache entry and clears its flags, releasing the value's last
    // count. Key and value then make the two dead nodes.
    key.release();
    EXPECT_FALSE(k->isCacheValid());
    EXPECT_FALSE(k->flag<Node::CofactorTrue>());
    EXPECT_EQ(v->refCount(), 0);
    EXPECT_EQ(m._cache.entries(), 0u);
    EXPECT_EQ(m.deadNodeCount(), 2u);
}

TEST(Handles, SlotsAreSharedCountedAndReused) {
    Manager m;
    ExtRefTable* t = m.extRefTable();
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const std::size_t slots = t->slots().size();
    {
        const EdgeRef invalid;
        EdgeRef copy = invalid;
        copy = invalid;
        EXPECT_FALSE(copy.isValid());
    }
    const EdgeRef c = m.constantTrue();
    // Constants take no slot: true uses index -2 and false uses -1, so the slot count does not
    // change.
    EXPECT_EQ(c.slotIndex(), -2);
    EXPECT_EQ(m.constantFalse().slotIndex(), -1);
    EXPECT_EQ(t->slots().size(), slots);
    EdgeRef a = x & y;
    // A second handle to the same internal edge shares the slot and raises its count to 2.
    EdgeRef b = EdgeRef(t, a.getInternal());
    EXPECT_EQ(a.slotIndex(), b.slotIndex());
    EXPECT_EQ(t->slots()[static_cast<std::size_t>(a.slotIndex())]._refCount, 2);
    a = b; // same slot: unchanged
    EXPECT_EQ(t->slots()[static_cast<std::size_t>(a.slotIndex())]._refCount, 2);
    const int slotAB = a.slotIndex();
    a.release();
    b.release();
    EXPECT_EQ(t->slots()[static_cast<std::size_t>(slotAB)]._refCount, 0);
    // Freed slots are reused last in, first out.
    EdgeRef p = x & (!y), q = (!x) & y;
    const int sp = p.slotIndex(), sq = q.slotIndex();
    p.release();
    q.release();
    const InternalEdgeRef e1 = x.getInternal() & y.getInternal(), e2 = x.getInternal() & (!y.getInternal());
    const EdgeRef r1(t, e1), r2(t, e2);
    // q was freed last, so its slot is handed out first.
    EXPECT_EQ(r1.slotIndex(), sq);
    EXPECT_EQ(r2.slotIndex(), sp);
    EXPECT_TRUE((x ^ y) == x.equivalence(!y));
    EXPECT_TRUE((x ^ x).isZero());
    EXPECT_TRUE(x.equivalence(!x).isZero());
    EXPECT_TRUE(x.equivalence(x).isOne());
    // An empty And is true and an empty Or is false.
    EXPECT_TRUE(m.And({}).isOne());
    EXPECT_TRUE(m.Or({}).isZero());
    EXPECT_TRUE(m.And({x}) == x);
    EXPECT_EQ((!x).variableIndex(), 0u);
    EXPECT_EQ((!(x & y)).support(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(m.constantTrue().support().empty());
    EXPECT_EQ((x & y).supportVariables().size(), 2u);
}

// Handles may outlive their manager: copying, assigning and destroying them
// afterwards touches no freed memory (the sanitizer build checks this).
TEST(Handles, ManagerTornDownWhileHandlesLive) {
    std::vector<EdgeRef> survivors;
    EdgeRef formula;
    {
        Manager m;
        std::vector<EdgeRef> vars;
        for (int i = 0; i < 6; ++i)
            vars.push_back(m.addVariable(""));
        std::mt19937 rng(5);
        for (int i = 0; i < 20; ++i)
            survivors.push_back(tt::randomFunction(rng, vars, 10).edge);
        survivors.push_back(vars[0]);
        // The handle names the old manager's constant, which has no slot, and the manager then
        // goes out of scope.
        formula = m.constantTrue();
    }
    // Copying and assigning these handles happens after their manager has been destroyed.
    std::vector<EdgeRef> copies = survivors;
    copies[0] = copies[1];
    survivors.clear();
    copies.clear();
    // The pattern of a solver that replaces its manager: the new manager's
    // constant is assigned over a handle that still names the old one's.
    Manager fresh;
    // The new constant is assigned over the handle that still names the old manager's constant.
    formula = fresh.constantTrue();
    EXPECT_TRUE(formula.isOne());
    formula.release();
}

TEST(Edges, HashWithoutOverflowAndConstants) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    EXPECT_EQ(x.getInternal().hash(), 0u);
    EXPECT_EQ((!x).getInternal().hash(), 1u);
    // A hash is twice the node index plus the complement bit, in 64 bits. x has index 0, giving 0
    // and 1. y has index -1, giving 2 · (-1) = 2^64 - 2.
    EXPECT_EQ(y.getInternal().hash(), ~std::uint64_t(0) - 1);
    // The largest index an AND node can carry doubles beyond 32 bits.
    Node* n = m.newNode(x.getInternal(), y.getInternal());
    n->_index = 0x7ffffffe;
    // 2 · 0x7ffffffe + 1 exceeds 32 bits and must not wrap.
    EXPECT_EQ(Edge(n, true).hash(), 2 * std::uint64_t(0x7ffffffe) + 1);
    // The node was only allocated, never registered, so it is freed directly.
    m.freeNode(n);
    const InternalEdgeRef f(nullptr, false), t(nullptr, true);
    // A constant edge with the complement bit set has word 1, the form evaluate reads as true.
    EXPECT_EQ(t.word(), 1u);
    InternalEdgeRef a = t;
    a = f;
    EXPECT_TRUE(a.isConstant());
    InternalEdgeRef e = x.getInternal();
    const int count = e.node()->refCount();
    e = !x.getInternal();
    // Reassigning to the same node in the other polarity leaves its count unchanged.
    EXPECT_EQ(e.node()->refCount(), count);
    EXPECT_TRUE(e.isInverted());
}

} // namespace
