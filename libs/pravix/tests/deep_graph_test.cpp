// A graph of a million AND nodes in one chain, a million levels deep: every
// walk of the library must be iterative, or this test overflows the stack
// (also under the sanitizers, whose frames are larger).
#include "core/manager.hpp"

#include <gtest/gtest.h>

#include <sstream>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Node;

namespace {

constexpr int Depth = 1000000;

TEST(DeepGraph, EveryWalkIsIterative) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    m.toggleSimCreation(false);
    std::vector<EdgeRef> v;
    for (int i = 0; i < 3; ++i)
        v.push_back(m.addVariable(""));
    // f_i = f_(i-1) AND x_(i mod 3): consecutive literals differ, so no rule
    // folds a step and every step is a new node on top of the previous one.
    InternalEdgeRef f = v[0].getInternal();
    for (int i = 1; i <= Depth; ++i)
        f = f & v[static_cast<std::size_t>(i % 3)].getInternal();
    ASSERT_EQ(m.nodeCount(), static_cast<std::uint64_t>(Depth) + 3);
    Node* root = f.node();

    EXPECT_EQ(root->nodeCount(), static_cast<std::size_t>(Depth) + 3);
    EXPECT_EQ(root->support().vars(), 3u);
    EXPECT_TRUE(root->varInSupport(0));
    EXPECT_TRUE(root->hasParent(m.variableNode(0)));
    EXPECT_EQ(root->coneVector().size(), static_cast<std::size_t>(Depth) + 3);
    EXPECT_EQ(root->minVarDepth().at(1), 1u);
    EXPECT_EQ(f.getVariablePolarities().size(), 3u);
    EXPECT_GT(root->remainingNodesAfterQuantification(0), 0u);
    EXPECT_EQ(m.sharedSize(std::vector<Node*>{root}), static_cast<std::size_t>(Depth) + 3);
    std::ostringstream printed;
    printed << *root;
    EXPECT_GT(printed.str().size(), static_cast<std::size_t>(Depth));

    // Rebuilding walks: cofactors, composition, quantification.
    EXPECT_TRUE(f.cofactor(!v[0].getInternal(), true).isConstant());
    InternalEdgeRef c1 = f.cofactor(v[0].getInternal(), true);
    EXPECT_EQ(c1.nodeCount(), 3u); // x1 AND x2 once the x0 steps fold away
    std::vector<InternalEdgeRef> composed =
        m.vectorCompose(std::vector<InternalEdgeRef>{f}, {v[2].getInternal()}, {v[0].getInternal()});
    EXPECT_EQ(composed[0].nodeCount(), 3u); // x0 AND x1 once x2 becomes x0
    InternalEdgeRef q = f.existentialQ(v[1].getInternal(), false);
    EXPECT_FALSE(q.isConstant());

    // Encoding the cone into the SAT solver.
    const EdgeRef handle(m.extRefTable(), f);
    const auto sat = handle.satisfyingAssignment(false);
    EXPECT_TRUE(sat.first);

    // The node-list repair, the release walk and the revival walk.
    m.fixNodesList();
    m.checkNodesList();
    c1.clear();
    q.clear();
    composed.clear();
    const std::uint64_t deadBefore = m.deadNodeCount();
    f.clear();
    const_cast<EdgeRef&>(handle).release();
    EXPECT_EQ(m.deadNodeCount(), deadBefore + static_cast<std::uint64_t>(Depth));
    m.reclaim(root);
    const InternalEdgeRef revived(root, false);
    EXPECT_EQ(root->nodeCount(), static_cast<std::size_t>(Depth) + 3);
    m.garbageCollect();
    EXPECT_EQ(m.deadNodeCount(), 0u);
    // The manager's teardown releases the chain through the same walks.
}

} // namespace
