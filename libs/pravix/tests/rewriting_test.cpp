// The rewriting engine's table, cuts and choices: cut lists against a brute
// force enumeration of minimal cuts, cut functions against truth tables of
// the whole graph, the release of table nodes, the replacements a pass
// makes in the cases that decide its behaviour and the marks it leaves on the
// nodes it created or rewired, and the SAT check of a table node against the
// AND of two literals.
#include "graph_functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>
#include <unordered_map>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Node;
using pravix::RewritingManager;
using tt::Table;

namespace {

using Cut = std::vector<std::uint32_t>;

class Rewriting : public ::testing::Test {
protected:
    Rewriting() { m.toggleAutomaticFRAIGing(false); }
    ~Rewriting() override {
        roots.clear();
        v.clear();
    }
    void addVariables(unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            v.push_back(m.addVariable("v" + std::to_string(v.size())));
    }
    // An AND node registered without lookup or simplification, its operands
    // ordered as the AND operation orders them.
    InternalEdgeRef raw(const InternalEdgeRef& p, const InternalEdgeRef& q) {
        const bool swap = p.node()->index() > q.node()->index();
        return tt::registerRaw(m, swap ? q : p, swap ? p : q);
    }
    EdgeRef hold(const InternalEdgeRef& e) {
        roots.emplace_back(m.extRefTable(), e);
        return roots.back();
    }
    RewritingManager& rw() { return m._rewritingManager; }
    // A pass loads the graph after a garbage collection; so do the tests.
    void load() {
        m.garbageCollect();
        rw().loadGraph();
    }

    static std::vector<Cut> cutsOf(const RewritingManager& r, std::uint32_t i) {
        std::vector<Cut> cuts;
        for (const auto* c = r.cuts(i); c != nullptr; c = c->next)
            cuts.emplace_back(c->leaves, c->leaves + c->size);
        return cuts;
    }

    Manager m;
    std::vector<EdgeRef> v;
    std::vector<EdgeRef> roots;
};

// Is every path from node i down to a variable blocked by the set?
bool isCut(const RewritingManager& r, std::uint32_t i, const Cut& cut) {
    std::vector<std::uint32_t> stack{i};
    std::set<std::uint32_t> seen;
    while (!stack.empty()) {
        const std::uint32_t k = stack.back();
        stack.pop_back();
        if (std::find(cut.begin(), cut.end(), k) != cut.end() || !seen.insert(k).second)
            continue;
        const auto& ns = r.node(k);
        if (ns.var)
            return false;
        stack.push_back(ns.parent1);
        stack.push_back(ns.parent2);
    }
    return true;
}

// All cuts of at most four nodes of the cone that contain no smaller cut.
std::set<Cut> minimalCuts(const RewritingManager& r, std::uint32_t i) {
    std::set<std::uint32_t> coneSet;
    std::vector<std::uint32_t> stack{i};
    while (!stack.empty()) {
        const std::uint32_t k = stack.back();
        stack.pop_back();
        if (!coneSet.insert(k).second || r.node(k).var)
            continue;
        stack.push_back(r.node(k).parent1);
        stack.push_back(r.node(k).parent2);
    }
    const std::vector<std::uint32_t> cone(coneSet.begin(), coneSet.end());
    std::vector<Cut> cuts;
    const std::size_t n = cone.size();
    for (std::size_t a = 0; a < n; ++a) {
        cuts.push_back({cone[a]});
        for (std::size_t b = a + 1; b < n; ++b) {
            cuts.push_back({cone[a], cone[b]});
            for (std::size_t c = b + 1; c < n; ++c) {
                cuts.push_back({cone[a], cone[b], cone[c]});
                for (std::size_t d = c + 1; d < n; ++d)
                    cuts.push_back({cone[a], cone[b], cone[c], cone[d]});
            }
        }
    }
    std::vector<Cut> valid;
    for (const Cut& c : cuts)
        if (isCut(r, i, c))
            valid.push_back(c);
    std::set<Cut> minimal;
    for (const Cut& c : valid) {
        bool isMinimal = true;
        for (const Cut& d : valid)
            if (d.size() < c.size() && std::includes(c.begin(), c.end(), d.begin(), d.end()))
                isMinimal = false;
        if (isMinimal)
            minimal.insert(c);
    }
    return minimal;
}

TEST_F(Rewriting, CutListsAreExactlyTheMinimalCutsOfAtMostFourLeaves) {
    addVariables(6);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        roots.push_back(tt::randomFunction(rng, v, 14).edge);
    }
    load();
    for (std::uint32_t i = 0; i < rw().numNodes(); ++i) {
        rw().computeCuts(i);
        const std::vector<Cut> listed = cutsOf(rw(), i);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front(), Cut{i}) << "the trivial cut comes first";
        if (rw().node(i).var) {
            EXPECT_EQ(listed.size(), 1u) << "a variable has only its trivial cut";
        }
        for (const Cut& c : listed) {
            EXPECT_LE(c.size(), 4u);
            EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
        }
        EXPECT_EQ(std::set<Cut>(listed.begin(), listed.end()), minimalCuts(rw(), i)) << "node " << i;
        EXPECT_EQ(std::set<Cut>(listed.begin(), listed.end()).size(), listed.size());
    }
}

TEST_F(Rewriting, AndOfTwoVariablesHasTheTrivialCutAndTheVariables) {
    addVariables(2);
    hold(v[0].getInternal() & v[1].getInternal());
    load();
    ASSERT_EQ(rw().numNodes(), 3u);
    rw().computeCuts(2);
    EXPECT_EQ(cutsOf(rw(), 2), (std::vector<Cut>{{2}, {0, 1}}));
}

TEST_F(Rewriting, DominanceRejectsSupersetsAndRemovesThem) {
    RewritingManager::CutStruct a{}, b{}, c{}, d{};
    auto make = [](RewritingManager::CutStruct& x, Cut leaves) {
        x.size = static_cast<std::uint32_t>(leaves.size());
        x.signature = 0;
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            x.leaves[k] = leaves[k];
            x.signature |= 1u << (leaves[k] % 32);
        }
        x.next = nullptr;
    };
    make(a, {1, 2, 3});
    make(b, {1, 2, 3});
    make(c, {1, 2, 3, 4});
    make(d, {2, 3});
    RewritingManager::CutStruct* head = nullptr;
    EXPECT_TRUE(rw().addCut(head, &a));
    EXPECT_FALSE(rw().addCut(head, &b)) << "an equal cut";
    EXPECT_FALSE(rw().addCut(head, &c)) << "a superset";
    EXPECT_TRUE(rw().addCut(head, &d));
    ASSERT_EQ(head, &d) << "the subset removed the cut it is contained in";
    EXPECT_EQ(head->next, nullptr);
    EXPECT_TRUE(RewritingManager::cutContains(&d, &a));
    EXPECT_FALSE(RewritingManager::cutContains(&c, &a));
}

// Input j of a cut function is the AND literal of leaf j: the leaf's output,
// complemented when the leaf is a NAND node.
TEST_F(Rewriting, CutFunctionsAgreeWithTheGraphUnderEveryAssignment) {
    const unsigned n = 6;
    addVariables(n);
    std::mt19937 rng(7);
    for (int k = 0; k < 3; ++k)
        roots.push_back(tt::randomFunction(rng, v, 12).edge);
    m.garbageCollect();
    std::vector<Node*> order;
    for (Node* x = m.firstNode(); x != nullptr; x = x->nextNode())
        order.push_back(x);
    std::vector<Table> value;
    for (Node* x : order)
        value.push_back(tt::evaluate(pravix::Edge(x, false), n));
    load();
    for (std::uint32_t i = 0; i < rw().numNodes(); ++i) {
        rw().computeCuts(i);
        for (const auto* c = rw().cuts(i); c != nullptr; c = c->next) {
            if (c->size < 2)
                continue;
            const pravix::FourInputFunction f = rw().getFunction(i, c);
            for (std::size_t a = 0; a < (std::size_t(1) << n); ++a) {
                unsigned minterm = 0;
                for (std::uint32_t j = 0; j < c->size; ++j) {
                    const std::uint32_t leaf = c->leaves[j];
                    const bool in = value[leaf].get(a) != (rw().node(leaf).nand != 0);
                    minterm |= (in ? 1u : 0u) << j;
                }
                ASSERT_EQ(((f >> minterm) & 1u) != 0, value[i].get(a)) << "node " << i;
            }
        }
    }
}

TEST_F(Rewriting, ANandLeafEntersItsCutFunctionComplemented) {
    addVariables(2);
    const InternalEdgeRef nandNode = raw(v[0].getInternal(), v[1].getInternal());
    nandNode.node()->setFlags(Node::Nand);
    addVariables(1); // after the NAND node in the node list
    const InternalEdgeRef top = raw(nandNode, v[2].getInternal());
    hold(top);
    load();
    const std::uint32_t leaf = 2, var = 3, node = 4;
    ASSERT_TRUE(rw().node(leaf).nand);
    ASSERT_TRUE(rw().node(var).var);
    rw().computeCuts(node);
    const auto* cut = rw().cuts(node);
    while (cut != nullptr && !(cut->size == 2 && cut->leaves[0] == leaf && cut->leaves[1] == var))
        cut = cut->next;
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(rw().getFunction(node, cut), 0x4444);
}

TEST_F(Rewriting, ReleasingATableNodeReleasesWhatOnlyItHeld) {
    addVariables(3);
    {
        const InternalEdgeRef xy = v[0].getInternal() & v[1].getInternal();
        hold(xy & v[2].getInternal());
        hold(xy);
    }
    load();
    const std::uint32_t ixy = 3, itop = 4;
    ASSERT_EQ(rw().node(ixy).ref, 2u);
    rw().derefNode(itop); // held by the handle only
    EXPECT_EQ(rw().node(itop).ref, 0u);
    EXPECT_EQ(rw().node(ixy).ref, 1u) << "a count of 2 only goes down";
    const auto varRef = rw().node(0).ref;
    rw().derefNode(ixy);
    EXPECT_EQ(rw().node(ixy).ref, 0u);
    EXPECT_EQ(rw().node(0).ref, varRef - 1) << "its variables lose one reference each";
    // Using the released node again takes its parents' references back.
    rw().refNode(ixy);
    EXPECT_EQ(rw().node(0).ref, varRef);
}

TEST_F(Rewriting, APassOnAnEmptyGraphCountsNothing) {
    std::ostringstream os;
    m.rewrite();
    rw().printStatistics(os);
    EXPECT_NE(os.str().find("rw_applications 0\n"), std::string::npos);
}

TEST_F(Rewriting, RedundantOrOfTwoAndsBecomesABufferOfTheSharedInput) {
    addVariables(2);
    const InternalEdgeRef a = v[0].getInternal(), b = v[1].getInternal();
    // OR(AND(a, b), AND(a, NOT b)) = NOT(AND(NOT ab, NOT a!b)), built as it
    // stands; the inner nodes are used by the OR node alone.
    Node* node;
    {
        InternalEdgeRef orNode = raw(!raw(a, b), !raw(a, !b));
        orNode.node()->setFlags(Node::Nand);
        node = orNode.node();
        hold(orNode);
    }
    const EdgeRef h = roots.back();
    m.rewrite();
    ASSERT_EQ(h.getInternal().node(), node) << "the handle keeps its node";
    EXPECT_EQ(node->parent1().node(), a.node());
    EXPECT_EQ(node->parent2().node(), a.node());
    EXPECT_TRUE(tt::evaluate(h, 2) == Table::var(2, 0));
    EXPECT_EQ(m.nodeCount(), 3u) << "the two inner AND nodes are gone";
    m.checkIntegrity();
}

TEST_F(Rewriting, AConstantCutFunctionLeavesAnAndOfTheFirstNodeAndItsComplement) {
    addVariables(3);
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal(), z = v[2].getInternal();
    // AND(AND(x, y), AND(NOT x, z)) is false, and its complement true.
    for (const bool value : {false, true}) {
        Node* node;
        {
            InternalEdgeRef f = raw(raw(x, y), raw(!x, z));
            if (value)
                f.node()->setFlags(Node::Nand);
            node = f.node();
            hold(f);
        }
        const EdgeRef h = roots.back();
        m.rewrite();
        ASSERT_EQ(h.getInternal().node(), node);
        EXPECT_EQ(node->parent1().node(), m.firstNode());
        EXPECT_EQ(node->parent2().node(), m.firstNode());
        EXPECT_NE(node->parent1().isInverted(), node->parent2().isInverted());
        EXPECT_EQ(node->isNAND(), value);
        EXPECT_TRUE(tt::evaluate(h, 3) == Table(3, value));
        roots.clear();
    }
}

TEST_F(Rewriting, ANodeWithTwoSharedParentsIsNotExamined) {
    addVariables(2);
    Node* node;
    {
        const InternalEdgeRef a = v[0].getInternal(), b = v[1].getInternal();
        const InternalEdgeRef ab = raw(a, b), anb = raw(a, !b);
        InternalEdgeRef orNode = raw(!ab, !anb);
        orNode.node()->setFlags(Node::Nand);
        hold(orNode);
        hold(ab);
        hold(anb);
        node = orNode.node();
    }
    const pravix::Edge p1 = node->parent1(), p2 = node->parent2();
    m.rewrite();
    EXPECT_EQ(node->parent1().word(), p1.word());
    EXPECT_EQ(node->parent2().word(), p2.word());
}

// The table a pass leaves behind marks exactly the nodes it created (indexes
// past the copied graph) and the copied nodes it rewired (whose records now
// differ from the graph they were copied from).
TEST_F(Rewriting, APassMarksExactlyTheNodesItCreatedOrRewired) {
    struct Record {
        bool var, nand, neg1, neg2;
        std::uint32_t parent1, parent2;
    };
    addVariables(6);
    unsigned created = 0, rewired = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        for (int k = 0; k < 3; ++k)
            roots.push_back(tt::randomFunction(rng, v, 16).edge);
        m.garbageCollect();
        // The pass numbers the node list as it stands after a collection.
        std::unordered_map<const Node*, std::uint32_t> position;
        std::vector<Record> before;
        for (Node* x = m.firstNode(); x != nullptr; x = x->nextNode()) {
            position.emplace(x, static_cast<std::uint32_t>(before.size()));
            if (x->isVar())
                before.push_back({true, false, false, false, 0, 0});
            else
                before.push_back({false, x->isNAND(), x->parent1().isInverted(), x->parent2().isInverted(),
                                  position.at(x->parent1().node()), position.at(x->parent2().node())});
        }
        m.rewrite();
        const auto n = static_cast<std::uint32_t>(before.size());
        ASSERT_GE(rw().numNodes(), n);
        for (std::uint32_t i = 0; i < rw().numNodes(); ++i) {
            if (i >= n) {
                EXPECT_TRUE(rw().isModified(i)) << "created node " << i << ", seed " << seed;
                ++created;
                continue;
            }
            const auto& ns = rw().node(i);
            const Record& r = before[i];
            const bool same = ns.var == r.var && (r.var || (ns.nand == r.nand && ns.neg1 == r.neg1 &&
                                                            ns.neg2 == r.neg2 && ns.parent1 == r.parent1 &&
                                                            ns.parent2 == r.parent2));
            EXPECT_EQ(rw().isModified(i), !same) << "node " << i << ", seed " << seed;
            rewired += same ? 0 : 1;
        }
        roots.clear();
    }
    EXPECT_GT(created, 0u);
    EXPECT_GT(rewired, 0u);
}

TEST_F(Rewriting, TheNextPassClearsTheMarksOfTheLastOne) {
    addVariables(2);
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal();
    {
        // OR(AND(x, y), AND(x, NOT y)) at index 4 becomes a buffer of x.
        const InternalEdgeRef xy = raw(x, y);
        InternalEdgeRef orNode = raw(!xy, !raw(x, !y));
        orNode.node()->setFlags(Node::Nand);
        hold(orNode);
    }
    addVariables(2);
    hold(v[2].getInternal() & v[3].getInternal());
    m.rewrite();
    ASSERT_EQ(rw().numNodes(), 8u);
    for (std::uint32_t i = 0; i < rw().numNodes(); ++i)
        EXPECT_EQ(rw().isModified(i), i == 4) << "node " << i;
    // Six nodes are left; the second pass reuses the table and replaces nothing.
    m.rewrite();
    ASSERT_EQ(rw().numNodes(), 6u);
    for (std::uint32_t i = 0; i < rw().numNodes(); ++i)
        EXPECT_FALSE(rw().isModified(i)) << "node " << i;
    std::ostringstream os;
    rw().printStatistics(os);
    EXPECT_NE(os.str().find("rw_rewritten    1\n"), std::string::npos);
}

TEST_F(Rewriting, AConstantReplacementMarksOnlyTheReplacedNode) {
    addVariables(3);
    const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal(), z = v[2].getInternal();
    const InternalEdgeRef xy = raw(x, y);
    hold(raw(xy, raw(!x, z))); // index 5, false
    m.rewrite();
    ASSERT_EQ(rw().numNodes(), 6u);
    for (std::uint32_t i = 0; i < rw().numNodes(); ++i)
        EXPECT_EQ(rw().isModified(i), i == 5) << "node " << i;
}

// Literals of the table of x(0), y(1), x&y (2), x&!y (3) and the NAND node
// 4 = OR(2, 3), whose output is x and whose AND literal 9 is NOT x. A failed
// check aborts, so every case runs in a child process, whose standard output
// goes to standard error for the death test to read.
class RewritingCheckDeath : public Rewriting {
protected:
    RewritingCheckDeath() {
        addVariables(2);
        const InternalEdgeRef x = v[0].getInternal(), y = v[1].getInternal();
        const InternalEdgeRef xy = raw(x, y);
        const InternalEdgeRef xny = raw(x, !y);
        InternalEdgeRef orNode = raw(!xy, !xny);
        orNode.node()->setFlags(Node::Nand);
        hold(orNode);
        load();
    }
    struct Case {
        int a, b, c;
        const char* what;
    };
    void check(const Case& k) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        rw().checkEquivalence(k.a, k.b, k.c);
    }
};

TEST_F(RewritingCheckDeath, ALiteralThatIsTheAndOfTwoOthersPassesSilently) {
    const Case cases[] = {
        {4, 0, 2, "a node and its parents"},
        {6, 0, 3, "a complemented parent"},
        {9, 5, 7, "the AND literal of a NAND node"},
        {1, 5, 7, "its value through another cone"},
        {8, 0, 0, "the output of the NAND node is x"},
        {9, 1, 1, "everything complemented"},
        {4, 8, 2, "x & y over the cone of the NAND node"},
    };
    for (const Case& k : cases)
        EXPECT_EXIT(
            {
                check(k);
                // The fixture is still alive: no exit handlers (a leak
                // checker among them) in the child.
                std::fflush(nullptr);
                ::_exit(0);
            },
            ::testing::ExitedWithCode(0), "^$")
            << k.what;
}

TEST_F(RewritingCheckDeath, ALiteralThatDiffersFromTheAndAborts) {
    const Case cases[] = {
        {4, 0, 0, "x & y is not x"},
        {4, 0, 3, "nor x & !y"},
        {5, 0, 2, "a complemented result"},
        {8, 5, 7, "the output of a NAND node is not its AND"},
        {8, 4, 6, "x is not the AND of two disjoint halves"},
        {0, 1, 1, "x is not !x"},
    };
    for (const Case& k : cases)
        EXPECT_DEATH(check(k), "^not equivalent!\n$") << k.what;
}

TEST_F(Rewriting, LocalRewriteOfAConstantOrVariableReturnsTheSameEdge) {
    addVariables(1);
    testing::internal::CaptureStdout();
    const EdgeRef c = rw().localRewriteCone(m.constantTrue());
    const EdgeRef x = rw().localRewriteCone(v[0]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(c.getInternal().word() == m.constantTrue().getInternal().word());
    EXPECT_TRUE(x.getInternal().word() == v[0].getInternal().word());
}

} // namespace
