// The core's walks on a million-level conjunction: cone queries, printing,
// cofactors, composition, quantification, the SAT encoding, the node-list
// repair, and the release and revival walks.
#include "deep_chain.hpp"

#include <sstream>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Node;

namespace {

constexpr unsigned Depth = 1000000;

TEST_F(DeepChain, EveryWalkOfTheCoreIsIterative) {
    InternalEdgeRef f = conjunctionChain(Depth);
    ASSERT_EQ(m.nodeCount(), static_cast<std::uint64_t>(Depth) + VariableCount);
    Node* root = f.node();

    EXPECT_EQ(root->nodeCount(), static_cast<std::size_t>(Depth) + 3);
    EXPECT_EQ(root->support().vars(), 3u);
    EXPECT_TRUE(root->varInSupport(0));
    EXPECT_TRUE(root->hasParent(m.variableNode(0)));
    EXPECT_EQ(root->coneVector().size(), static_cast<std::size_t>(Depth) + 3);
    EXPECT_EQ(root->minVarDepth().at(1), 1u);
    EXPECT_EQ(root->supportBreadthFirst(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(f.getVariablePolarities().size(), 3u);
    EXPECT_GT(root->remainingNodesAfterQuantification(0), 0u);
    EXPECT_EQ(m.sharedSize(std::vector<Node*>{root}), static_cast<std::size_t>(Depth) + 3);
    std::ostringstream printed;
    printed << *root;
    EXPECT_GT(printed.str().size(), static_cast<std::size_t>(Depth));

    // The handle queries the solver reads: every step's literal is implied.
    const EdgeRef handle(m.extRefTable(), f);
    EXPECT_EQ(handle.conjunctionLiterals().size(), static_cast<std::size_t>(Depth) + 1);
    EXPECT_EQ(handle.variablePolarities().size(), 3u);

    // Rebuilding walks: cofactors, composition, quantification.
    EXPECT_TRUE(f.cofactor(!vars[0].getInternal(), true).isConstant());
    InternalEdgeRef c1 = f.cofactor(vars[0].getInternal(), true);
    EXPECT_EQ(c1.nodeCount(), 3u); // x1 AND x2 once the x0 steps fold away
    std::vector<InternalEdgeRef> composed =
        m.vectorCompose(std::vector<InternalEdgeRef>{f}, {vars[2].getInternal()}, {vars[0].getInternal()});
    EXPECT_EQ(composed[0].nodeCount(), 3u); // x0 AND x1 once x2 becomes x0
    InternalEdgeRef q = f.existentialQ(vars[1].getInternal(), false);
    EXPECT_FALSE(q.isConstant());

    // Encoding the cone into the SAT solver.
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
