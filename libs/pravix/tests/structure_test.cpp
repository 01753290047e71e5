// Structural behaviour: the two-level AND rules, the unique table, cone
// queries, node replacement, simulation bookkeeping, the reduction interface
// and the statistics report. Includes the shapes in-place rewriting creates:
// structural duplicates, a node whose two inputs are one node, AND(n, NOT n).
#include "graph_functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

using pravix::Edge;
using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Node;
using pravix::SimVector;
using pravix::VariableAssignment;
using tt::Table;

namespace {

class Structure : public ::testing::Test {
protected:
    Structure() {
        m.toggleAutomaticFRAIGing(false);
        for (const char* name : {"x", "y", "z", "w"})
            v.push_back(m.addVariable(name));
    }
    ~Structure() override { v.clear(); }
    InternalEdgeRef registerRaw(const InternalEdgeRef& p, const InternalEdgeRef& q) { return tt::registerRaw(m, p, q); }
    Table table(const Edge& e) { return tt::evaluate(e, 4); }

    Manager m;
    std::vector<EdgeRef> v;
};

using tt::orE;
using tt::xorE;

TEST_F(Structure, TwoLevelRules) {
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal(), z = v[2].getInternal();
    const InternalEdgeRef xy = x & y;
    const std::uint64_t before = m._nextIndex;
    struct Case {
        InternalEdgeRef a, b, expected;
    };
    const Case cases[] = {
        {x, x, x},
        {x, !x, InternalEdgeRef()},
        {x, InternalEdgeRef(nullptr, true), x},
        {x, InternalEdgeRef(), InternalEdgeRef()},
        {xy, x, xy},
        {xy, !x, InternalEdgeRef()},
        {!xy, !x, !x},
        {xy, x & !y, InternalEdgeRef()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((c.a & c.b).word(), c.expected.word());
        EXPECT_EQ((c.b & c.a).word(), c.expected.word());
    }
    EXPECT_EQ(m._nextIndex, static_cast<std::int32_t>(before) + 1); // only x & !y was created
    // NOT (x AND y) AND x gives x AND NOT y; two negated pairs give NOT y.
    EXPECT_TRUE(table((!xy) & x) == (Table::var(4, 0) & ~Table::var(4, 1)));
    EXPECT_EQ(((!xy) & (!((!x) & y))).word(), (!y).word());
    // No rule for NOT (x AND y) AND NOT (x AND z): a new node.
    const InternalEdgeRef xz = x & z;
    const std::int32_t next = m._nextIndex;
    const InternalEdgeRef r = (!xy) & (!xz);
    EXPECT_EQ(r.node()->index(), next);
    // The same pair in either order gives one node; the lower index (the
    // later variable, y = -1) is the first parent.
    EXPECT_EQ((y & x).word(), xy.word());
    EXPECT_EQ(xy.node()->parent1().node(), y.node());
    // Balanced vector AND: ((e0 & e1) & (e2 & e3)) & e4.
    std::vector<InternalEdgeRef> five = {x, y, z, v[3].getInternal(), !x};
    const InternalEdgeRef all = pravix::andVector(five);
    EXPECT_TRUE(all.isConstant() == false || all.word() == 0);
}

TEST_F(Structure, UniqueTableGrowsAndKeepsEveryNode) {
    std::vector<InternalEdgeRef> nodes;
    for (int i = 0; i < 8; ++i)
        v.push_back(m.addVariable(""));
    for (std::size_t i = 0; i < v.size() && nodes.size() < 40; ++i)
        for (std::size_t j = i + 1; j < v.size() && nodes.size() < 40; ++j)
            nodes.push_back(v[i].getInternal() & v[j].getInternal());
    const InternalEdgeRef x = v[0].getInternal();
    ASSERT_EQ(m._uniqueTable.entries(), 40u);
    EXPECT_EQ(m._uniqueTable.capacity(), 53u);
    nodes.push_back(registerRaw(nodes.back(), !x));
    EXPECT_EQ(m._uniqueTable.capacity(), 97u);
    for (const InternalEdgeRef& n : nodes) {
        Edge out;
        ASSERT_TRUE(m._uniqueTable.lookup(n.node()->parent1(), n.node()->parent2(), out));
        EXPECT_EQ(out.node(), n.node());
    }
    m.checkIntegrity();
}

TEST_F(Structure, RewritingShapesAreAccepted) {
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal();
    const InternalEdgeRef a = x & y;
    // Both inputs on one node, in both forms, and a structural duplicate.
    const InternalEdgeRef same = registerRaw(a, a);
    const InternalEdgeRef contra = registerRaw(a, !a);
    const InternalEdgeRef dup = registerRaw(x, y);
    const InternalEdgeRef top = registerRaw(same, !contra);
    EXPECT_TRUE(table(same) == table(a));
    EXPECT_TRUE(table(contra).isZero());
    EXPECT_TRUE(table(dup) == table(a));
    EXPECT_EQ(top.node()->nodeCount(), 6u);
    EXPECT_EQ(top.node()->support().vars(), 2u);
    EXPECT_EQ(top.node()->coneVector().size(), 6u);
    EXPECT_EQ(top.node()->cone().size(), 6u);
    EXPECT_TRUE(top.node()->varInSupport(1));
    EXPECT_TRUE(top.node()->hasParent(a.node()));
    EXPECT_EQ(top.node()->minDepth(0), 3);
    const auto pol = top.getVariablePolarities();
    EXPECT_EQ(pol.size(), 4u); // a is reached in both polarities through contra
    EXPECT_LE(top.node()->remainingNodesAfterQuantification(0), 6u);
    // Semantic answers on these shapes come from SAT on the raw structure.
    EXPECT_TRUE(pravix::functionallyEquivalent(contra, InternalEdgeRef()));
    EXPECT_TRUE(pravix::functionallyEquivalent(same, a));
    EXPECT_TRUE(pravix::functionallyEquivalent(dup, a));
    EXPECT_TRUE(pravix::functionallyEquivalent(top, a));
    // Substitution and quantification rebuild them correctly.
    EXPECT_TRUE(table(top.cofactor(x, false)) == table(top).cofactor(0, true));
    EXPECT_TRUE(table(top.existentialQ(y, false)) == Table::var(4, 0));
    m.checkIntegrity();
    m.checkNodesList();
}

TEST_F(Structure, ConeQueries) {
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal(), z = v[2].getInternal();
    const InternalEdgeRef xy = x & y;
    const InternalEdgeRef f = xy & z;
    EXPECT_EQ(x.nodeCount(), 1u);
    EXPECT_EQ(xy.nodeCount(), 3u);
    EXPECT_EQ(InternalEdgeRef().nodeCount(), 0u);
    const std::vector<Node*> order = f.node()->coneVector();
    // Parents in index order: f = AND(z, xy) and xy = AND(y, x).
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], z.node());
    EXPECT_EQ(order[1], y.node());
    EXPECT_EQ(order[2], x.node());
    EXPECT_EQ(order[3], xy.node());
    EXPECT_EQ(order[4], f.node());
    const InternalEdgeRef g = x & (x.notIf(false) & y).notIf(false); // x AND (x AND y) folds
    EXPECT_EQ(g.word(), xy.word());
    const InternalEdgeRef d = x & (y & ((!z) & v[3].getInternal()));
    EXPECT_EQ(d.node()->minDepth(0), 1);
    EXPECT_EQ(d.node()->maxDepth(3), 3);
    EXPECT_EQ(d.node()->maxDepth(4), -1);
    EXPECT_EQ(x.node()->minDepth(0), 0);
    const auto depths = d.node()->minVarDepth();
    EXPECT_EQ(depths.at(0), 1u);
    EXPECT_EQ(depths.at(3), 3u);
    EXPECT_EQ(d.node()->maxVarDepth().at(2), 3u);
    EXPECT_EQ(xy.node()->remainingNodesAfterQuantification(0), 1u);
    EXPECT_EQ(f.node()->remainingNodesAfterQuantification(0), 3u);
    EXPECT_EQ(f.node()->remainingNodesAfterQuantification(3), 0u);
    EXPECT_EQ(m.sharedSize(std::vector<Node*>{f.node(), xy.node(), nullptr}), 5u);
    EXPECT_EQ(m.sharedSize(std::vector<Node*>{nullptr}), 0u);
    const InternalEdgeRef yx2 = v[2].getInternal() & v[1].getInternal();
    EXPECT_EQ(m.sharedSupport(std::vector<Node*>{yx2.node()}), (std::vector<int>{2, 1}));
    const auto pol = (!(x & !y)).getVariablePolarities();
    ASSERT_EQ(pol.size(), 2u);
    const std::set<std::pair<Node*, bool>> polSet(pol.begin(), pol.end());
    EXPECT_EQ(polSet, (std::set<std::pair<Node*, bool>>{{x.node(), false}, {y.node(), true}}));
    std::vector<Edge> inputs;
    EXPECT_TRUE(f.node()->isMultiAnd(inputs));
    EXPECT_EQ(inputs.size(), 3u);
    EXPECT_FALSE(xy.node()->isMultiAnd(inputs));
    const InternalEdgeRef s = v[3].getInternal();
    const InternalEdgeRef mux = (!(s & y)) & (!((!s) & z));
    EXPECT_TRUE(mux.node()->isMux());
    EXPECT_TRUE(mux.node()->isMuxOrXor());
    EXPECT_FALSE(mux.node()->isXor());
    const std::vector<int> bfs = f.node()->supportBreadthFirst();
    EXPECT_EQ(bfs.size(), 3u);
    pravix::VarSupport a, b;
    a.add(3);
    b.add(130);
    const pravix::VarSupport u(a, b);
    EXPECT_EQ(u.wordCount(), 3u);
    EXPECT_EQ((a & b).wordCount(), 1u);
    EXPECT_FALSE(b.isSubsetOf(a));
    EXPECT_TRUE(a.isSubsetOf(u));
    std::ostringstream os;
    os << *xy.node();
    EXPECT_EQ(os.str(), "(y & x)");
    std::ostringstream os2;
    os2 << static_cast<const Edge&>(!(v[2].getInternal() & !xy));
    EXPECT_EQ(os2.str(), "~(z & ~(y & x))");
}

TEST_F(Structure, ReplacementKeepsIdentityAndOrder) {
    m.toggleSimCreation(true);
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal(), z = v[2].getInternal();
    // old = (x AND y) AND (x AND z), registered raw (the rules would fold it):
    // x AND y AND z with a cone of 3 AND nodes.
    const InternalEdgeRef old = registerRaw(x & y, x & z);
    const Table before = table(old);
    // A better structure built afterwards: (x AND y) AND z.
    Node* better = m.newNode(x & y, z);
    better->_index = m._nextIndex;
    ASSERT_LT(m.compareQuality(better, old.node()), 0);
    m.replace(old.node(), better, true);
    m.freeNode(better);
    EXPECT_TRUE(old.node()->isNAND());
    EXPECT_TRUE(table(old) == ~before) << "an inverted replacement complements the node's structure";
    m.checkNodesList();
    m.checkIntegrity();
}

TEST_F(Structure, SimulationBookkeeping) {
    SimVector s;
    s.setBin(0, 1);
    EXPECT_EQ(s.hash(), 2u);
    SimVector t;
    t.setBin(1, 1);
    EXPECT_EQ(t.hash(), 3u);
    ostrel::Random r(1);
    SimVector zero(r, 0);
    EXPECT_TRUE(zero.isZero());
    EXPECT_TRUE((~zero).isOne());
    EXPECT_TRUE(zero.isInverse(~zero));
    m.toggleSimCreation(true);
    m.toggleAutomaticFRAIGing(true);
    EXPECT_EQ(m._nextSimBin, 0);
    VariableAssignment a;
    a.set(0, VariableAssignment::True);
    for (int i = 0; i < 63; ++i)
        m.addCounterExample(a);
    m.updateSimTable(false);
    EXPECT_EQ(m._counterExamples.size(), 63u);
    for (int i = 0; i < 67; ++i)
        m.addCounterExample(a);
    m.updateSimTable(false);
    EXPECT_EQ(m._counterExamples.size(), 2u);
    EXPECT_EQ(m._nextSimBin, 2);
    EXPECT_EQ(m.variableNode(0)->sim().bin(0), ~std::uint64_t(0));
    m.checkIntegrity();
    m.settings().simvector_merging = true;
    m._counterExamples.clear();
    VariableAssignment xt, xf, yt;
    xt.set(0, VariableAssignment::True);
    xf.set(0, VariableAssignment::False);
    yt.set(1, VariableAssignment::True);
    m.addCounterExample(xt);
    m.addCounterExample(xf);
    m.addCounterExample(yt);
    ASSERT_EQ(m._counterExamples.size(), 2u);
    EXPECT_EQ(m._counterExamples[0].get(1), VariableAssignment::True);
    m.addRandomCounterExample();
    EXPECT_EQ(m._counterExamples.size(), 2u);
}

TEST_F(Structure, ReductionInterfaceKeepsSwitchesAndFunctions) {
    const EdgeRef f = (v[0] & v[1]) | (v[2] ^ v[3]);
    const Table before = tt::evaluate(f, 4);
    m.rewrite();
    EXPECT_FALSE(m.automaticFRAIGing());
    EXPECT_TRUE(m.simCreation());
    EXPECT_TRUE(tt::evaluate(f, 4) == before);
    m._fraigTimedOut = true;
    m.makeFRAIG(30.0);
    EXPECT_FALSE(m.fraigTimedOut());
    EXPECT_EQ(m.unreducedCount(), 0u);
    for (Node* n = m.firstNode(); n != nullptr; n = n->nextNode())
        EXPECT_TRUE(n->isReduced());
    InternalEdgeRef e = f.getInternal();
    const int swept = m.bddSweep(e, true);
    EXPECT_TRUE(swept == 1 || swept == 3) << swept;
    EXPECT_EQ(e.word(), f.getInternal().word());
    EXPECT_TRUE(tt::evaluate(f, 4) == before);
    testing::internal::CaptureStdout();
    const EdgeRef local = m._rewritingManager.localRewriteCone(f);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(tt::evaluate(local, 4) == before);
}

TEST_F(Structure, DebugAndUnderEverySwitch) {
    m.toggleSimCreation(true);
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal(), z = v[2].getInternal();
    const InternalEdgeRef operands[] = {x, !y, x & z, !(y & z), InternalEdgeRef(nullptr, true), InternalEdgeRef()};
    for (int flags = 0; flags < 16; ++flags) {
        const bool nand = flags & 1, trivial = flags & 2, strash = flags & 4, fraig = flags & 8;
        for (const InternalEdgeRef& a : operands) {
            for (const InternalEdgeRef& b : operands) {
                const InternalEdgeRef r = m.DebugAnd(a, b, nand, trivial, strash, fraig);
                const Table expected = nand ? ~(table(a) & table(b)) : table(a) & table(b);
                EXPECT_TRUE(table(r) == expected) << flags;
            }
        }
    }
    m.checkIntegrity();
}

TEST_F(Structure, ManagerOperations) {
    // Names, switches and the simulation utilities.
    EXPECT_TRUE(m.lookupVariable("y") == v[1]);
    EXPECT_EQ(v[2].variableName(), "z");
    const EdgeRef anon = m.addVariable("");
    const EdgeRef anon2 = m.addVariable("");
    EXPECT_EQ(anon.variableName(), "");
    EXPECT_EQ(anon2.variableIndex(), 5u);
    m.toggleSimCreation(true);
    m._automaticFRAIGing = true;
    testing::internal::CaptureStdout();
    m.toggleSimCreation(false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: You are trying to disable sim vector creation"),
              std::string::npos);
    EXPECT_TRUE(m.simCreation());
    m._automaticFRAIGing = false;
    const EdgeRef f = (v[0] & v[1]) | (v[2] & !v[3]);
    testing::internal::CaptureStdout();
    m.recomputeSimulation(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    VariableAssignment a;
    a.set(0, VariableAssignment::True);
    m.updateSimTable(a);
    EXPECT_EQ(m.variableNode(0)->sim().bin(0) & 1u, 1u);
    EXPECT_GE(m._simTable.maxClassSize(), 1u);
    m.checkIntegrity();
    // conjunctPolarity finds conjuncts of the top AND tree.
    const InternalEdgeRef g = (v[0].getInternal() & !v[1].getInternal()) & v[2].getInternal();
    EXPECT_EQ(pravix::conjunctPolarity(g, v[1].getInternal()), -1);
    EXPECT_EQ(pravix::conjunctPolarity(g, v[2].getInternal()), 1);
    EXPECT_EQ(pravix::conjunctPolarity(g, v[3].getInternal()), 0);
}

TEST_F(Structure, CollectionTriggerIsStrictlyAboveTheRatio) {
    // Live nodes: the four variables plus the held ANDs.
    std::vector<InternalEdgeRef> held;
    for (int i = 0; i < 6; ++i)
        v.push_back(m.addVariable(""));
    std::vector<InternalEdgeRef> dying;
    for (std::size_t i = 0; i < v.size(); ++i)
        for (std::size_t j = i + 1; j < v.size(); ++j)
            ((i + j) % 2 ? held : dying).push_back(v[i].getInternal() & v[j].getInternal());
    dying.clear();
    // A ratio just above the dead share does not collect; just below it does.
    auto share = [this](double delta) {
        const double dead = double(m.deadNodeCount()), live = double(m.nodeCount());
        return (dead + delta) / (live + dead);
    };
    ASSERT_GT(m.deadNodeCount(), 0u);
    const auto before = pravix::Statistics::instance().garbageCollections;
    m.settings().gc_ratio = share(0.5);
    const InternalEdgeRef miss1 = held[0] & !held[1];
    EXPECT_EQ(pravix::Statistics::instance().garbageCollections, before);
    m.settings().gc_ratio = share(-0.5);
    const InternalEdgeRef miss2 = held[2] & !held[3];
    EXPECT_EQ(pravix::Statistics::instance().garbageCollections, before + 1);
    EXPECT_EQ(m.deadNodeCount(), 0u);
}

// Nodes made while vector creation is off get vectors when it is switched on
// only if they are alive then; a dead one gets its vector when a later AND
// revives it, whether creation is on at that moment or switched on later.
// Every vector must equal the one computed from the parents, and the
// simulation table, FRAIG and counterexample updates must cope with the dead
// vectorless nodes left in the list.
TEST_F(Structure, VectorsOnlyForNodesAliveWhenCreationReturns) {
    InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal(), z = v[2].getInternal(), w = v[3].getInternal();
    auto consistent = [this]() {
        testing::internal::CaptureStdout();
        m.recomputeSimulation(true);
        return testing::internal::GetCapturedStdout().empty();
    };
    m.toggleSimCreation(false);
    InternalEdgeRef kept = orE(x & y, z & !w);
    InternalEdgeRef dying = xorE(x, z) & orE(y, w);
    Node* dyingNode = dying.node();
    dying.clear();
    m.toggleSimCreation(true);
    EXPECT_TRUE(kept.node()->hasSim());
    EXPECT_FALSE(dyingNode->hasSim());
    EXPECT_GT(m.deadNodeCount(), 0u);
    m.checkIntegrity();
    EXPECT_TRUE(consistent());

    // Revived while creation is on.
    const Table t = table(xorE(x, z) & orE(y, w));
    InternalEdgeRef revived = xorE(x, z) & orE(y, w);
    EXPECT_EQ(revived.node(), dyingNode);
    EXPECT_TRUE(revived.node()->hasSim());
    EXPECT_TRUE(table(revived) == t);
    m.checkIntegrity();
    EXPECT_TRUE(consistent());

    // Revived while creation is off, then switched on.
    m.toggleSimCreation(false);
    InternalEdgeRef second = orE(x, !y) & xorE(z, w);
    Node* secondNode = second.node();
    second.clear();
    m.toggleSimCreation(true);
    EXPECT_FALSE(secondNode->hasSim());
    m.toggleSimCreation(false);
    InternalEdgeRef again = orE(x, !y) & xorE(z, w);
    EXPECT_EQ(again.node(), secondNode);
    m.toggleSimCreation(true);
    EXPECT_TRUE(again.node()->hasSim());
    m.checkIntegrity();
    EXPECT_TRUE(consistent());

    // Dead vectorless nodes in the list: counterexample updates, FRAIG.
    m.toggleSimCreation(false);
    InternalEdgeRef(orE(x & !z, y & w)).clear();
    m.toggleSimCreation(true);
    VariableAssignment a;
    a.set(1, VariableAssignment::True);
    for (int i = 0; i < 64; ++i)
        m.addCounterExample(a);
    m.updateSimTable(false);
    m.checkIntegrity();
    EXPECT_TRUE(consistent());
    // FRAIG rebuilds the graph: only handles of the table survive it.
    const EdgeRef handle = (v[0] ^ v[2]) & (v[1] | v[3]);
    kept.clear();
    for (InternalEdgeRef* e : {&kept, &revived, &again, &x, &y, &z, &w})
        e->clear();
    m.makeFRAIG(30.0);
    EXPECT_EQ(m.deadNodeCount(), 0u);
    EXPECT_TRUE(table(handle.getInternal()) == t);
    m.checkIntegrity();
}

// A quantification step gives vectors only to the nodes that outlive it.
TEST_F(Structure, QuantificationStepAllocatesVectorsForSurvivorsOnly) {
    for (int i = 0; i < 8; ++i)
        v.push_back(m.addVariable(""));
    // f = x5 XOR ((x5 AND A) OR B): the positive cofactor builds NOT (A OR B),
    // and the OR of the cofactors, (NOT A) OR B, no longer needs A OR B.
    auto chain = [this](std::size_t from) {
        InternalEdgeRef c = InternalEdgeRef(nullptr, true);
        for (std::size_t i = from; i < from + 3; ++i)
            c = c & orE(xorE(v[i].getInternal(), v[i + 1].getInternal()), v[i + 2].getInternal());
        return c;
    };
    const InternalEdgeRef x5 = v[5].getInternal();
    InternalEdgeRef f = xorE(x5, orE(x5 & chain(0), chain(6)));
    const Table t = tt::evaluate(f, 12);
    m.existentialQInplace(f, v[5].getInternal(), true);
    EXPECT_TRUE(tt::evaluate(f, 12) == (t.cofactor(5, false) | t.cofactor(5, true)));
    std::size_t deadWithout = 0;
    for (Node* n = m.firstNode(); n != nullptr; n = n->nextNode()) {
        if (n->refCount() != 0)
            EXPECT_TRUE(n->hasSim());
        else if (!n->hasSim())
            ++deadWithout;
    }
    EXPECT_GT(deadWithout, 0u) << "cofactor nodes that died within the step";
    m.checkIntegrity();
    testing::internal::CaptureStdout();
    m.recomputeSimulation(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The sweep after a step of a quantification list runs while vector creation
// is off: a node that takes the smaller structure of its BDD keeps its vector,
// and its new inputs get theirs when creation is switched back on.
TEST_F(Structure, SweepBetweenStepsWithoutVectors) {
    std::vector<InternalEdgeRef> x;
    for (int i = 0; i < 16; ++i)
        x.push_back(m.addVariableInternal(""));
    const InternalEdgeRef y = v[0].getInternal(), z = v[1].getInternal();
    // Parity of the 16 inputs in 40 different bracketings: a cone of well over
    // a thousand AND nodes whose BDD has about 30 nodes.
    std::mt19937 rng(3);
    InternalEdgeRef parity = InternalEdgeRef(nullptr, true);
    for (int k = 0; k < 40; ++k) {
        std::vector<InternalEdgeRef> terms = x;
        std::shuffle(terms.begin(), terms.end(), rng);
        while (terms.size() > 1) {
            const std::size_t i = rng() % (terms.size() - 1);
            terms[i] = xorE(terms[i], terms[i + 1]);
            terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        parity = parity & terms[0];
    }
    ASSERT_GT(parity.node()->nodeCount(), 1000u);
    const EdgeRef f(m.extRefTable(), parity & orE(y, z));
    parity.clear();
    const auto successes = pravix::Statistics::instance().bddSuccess;
    m._sweepAfterQuantification = true;
    const EdgeRef r = f.existentialQ(std::vector<EdgeRef>{v[0]});
    EXPECT_GT(pravix::Statistics::instance().bddSuccess, successes);
    EXPECT_LT(r.getInternal().node()->nodeCount(), 100u);
    x.clear();
    m.checkIntegrity();
    testing::internal::CaptureStdout();
    m.recomputeSimulation(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Table expected = Table::var(20, 4);
    for (unsigned i = 5; i < 20; ++i)
        expected = expected ^ Table::var(20, i);
    EXPECT_TRUE(tt::evaluate(r, 20) == expected);
}

TEST(Statistics, ReportFormat) {
    Manager m;
    std::ostringstream os;
    m.printStatistics(os);
    const std::string s = os.str();
    EXPECT_EQ(s.find(std::string(45, '#')), 0u);
    EXPECT_NE(s.find("pravix package statistics\n========================\n\nnode creation\n-------------\n"),
              std::string::npos);
    EXPECT_NE(s.find("  result by SAT (zero):  "), std::string::npos);
    EXPECT_NE(s.find("  computed table hits (and): 0\n"), std::string::npos);
    EXPECT_NE(s.find("fraig_manager:\n\nfraig_manager:\nfr_applications 0\n"), std::string::npos);
    EXPECT_NE(s.find("\nrewriting_manager:\nrw_applications 0\n"), std::string::npos);
    EXPECT_NE(s.find("rw_local_time         0\n"), std::string::npos);
}

} // namespace
