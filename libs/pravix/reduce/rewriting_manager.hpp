// Cut rewriting of a manager's graph against the database of small
// implementations per NPN class.
//
// A pass copies the graph into a flat table of small records (indexes in
// node-list order, literals 2 * index + complement), enumerates for every node
// its cuts of at most four leaves, classifies each cut's function through the
// NPN table, costs the database implementations of its class (new nodes it
// needs minus nodes it frees) and replaces the best one inside the table.
// Finally the graph is rebuilt from the table: existing nodes are rewired in
// place, so every handle keeps its node and its function; new nodes come from
// structural hashing.
//
// The second section (engine internals) is public for the tests only.
#pragma once

#include "reduce/dynamic_rewriting_table.hpp"
#include "reduce/npn.hpp"
#include "reduce/rewrite_database.hpp"

#include "core/edge.hpp"

#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pravix {

class Manager;
class Node;
class EdgeRef;

class RewritingManager {
public:
    explicit RewritingManager(Manager* manager);
    ~RewritingManager();
    RewritingManager(const RewritingManager&) = delete;
    RewritingManager& operator=(const RewritingManager&) = delete;

    void rewrite();
    // Rewrites the graph outside the cone of n.
    void rewriteCone(Node* n);
    // A rewritten copy of e's cone, built beside the graph without touching it.
    EdgeRef localRewriteCone(const EdgeRef& e);
    std::ostream& printStatistics(std::ostream& os);

    // ===================================================================
    // Engine internals.
    // ===================================================================

    // One record of the table. Because of `nand`, literal 2i + nand of node i
    // is always the plain AND of its parent literals (the AND literal).
    struct NodeStruct {
        std::uint32_t var : 1;
        std::uint32_t nand : 1;
        std::uint32_t neg1 : 1;
        std::uint32_t neg2 : 1;
        std::uint32_t ref : 28;
        std::uint32_t parent1;
        std::uint32_t parent2;
    };

    // Leaves in ascending order; room for the merge of two four-leaf cuts.
    struct CutStruct {
        std::uint32_t signature;
        std::uint32_t size;
        std::uint32_t leaves[8];
        CutStruct* next;
    };

    struct NPNImplInfo {
        int cutIndex = -1;
        NPNClassAndTransformations npnclass{0, 0, 0};
        int implRoot = 0;
        int delta = 0;
    };

    // ---- The table, its reference counts and cuts (rewrite_cuts.cpp) ----
    // Copies the whole node list (or the given nodes, inputs first) into the table.
    void loadGraph();
    void loadNodes(const std::vector<Node*>& nodes);
    int lookupAnd(int a, int b) const;
    void refNode(std::uint32_t i);
    void derefNode(std::uint32_t i);
    void grow();
    CutStruct* computeCuts(std::uint32_t i);
    CutStruct* allocateCut();
    void freeCuts(CutStruct* head);
    bool addCut(CutStruct*& head, CutStruct* q);
    static bool cutContains(const CutStruct* a, const CutStruct* b);
    FourInputFunction getFunction(std::uint32_t i, const CutStruct* cut);
    std::uint32_t getConeSize(std::uint32_t i, const CutStruct* cut);
    std::uint32_t countReferencedNodes() const;
    void printNodes(std::ostream& os) const;
    static void printCut(std::ostream& os, const CutStruct* cut);
    // Debugging: aborts after printing "not equivalent!" unless the internal
    // literal a computes the AND of the internal literals b and c, proven by a
    // SAT solver over the table's cones.
    void checkEquivalence(int a, int b, int c);

    // ---- Choosing and replacing implementations (rewrite_select.cpp) ----
    NPNImplInfo findBestImplementation(std::uint32_t j, CutStruct* cuts);
    void selectBestImpl(std::uint32_t j, const CutStruct* cut, int k, const NPNClassAndTransformations& row,
                        NPNImplInfo& best);
    void selectBestImplSmallerInput(std::uint32_t j, const CutStruct* cut, int k,
                                    const NPNClassAndTransformations& row, NPNImplInfo& best);
    int countNewNodes(int id);
    int countDeletedNodes(std::uint32_t j, int id);
    int countDeletedNodesSmallerInput(std::uint32_t j, int id);
    int countDeletedNodesConstant(std::uint32_t j);
    void buildNewCone(std::uint32_t j, const CutStruct* cut, const NPNImplInfo& best);
    void buildNewConeConstant(std::uint32_t j, bool value);
    void markRewritten(std::uint32_t i);

    const NodeStruct& node(std::uint32_t i) const { return _nodes[i]; }
    std::uint32_t numNodes() const { return _numNodes; }
    CutStruct* cuts(std::uint32_t i) const { return _cuts[i]; }
    bool isRewritten(std::uint32_t i) const { return _rewritten[i] != 0; }
    bool isModified(std::uint32_t i) const { return _modified[i] != 0; }
    const std::vector<NPNClassRecord>& classRecords() const { return _npnClassTable; }
    const DynamicRewritingTable& rwTable() const { return _rwTable; }

private:
    static constexpr int notComputed = -1000000000;

    void loadStaticRWDB();
    void reserveTable(std::uint32_t n);
    void addNode(Node* n, std::uint32_t index);
    static std::uint64_t pairKey(int a, int b);
    void strashInsert(int a, int b, int value);
    void strashErase(int a, int b);
    void resetImplementationMap();
    void wireInputs(const CutStruct* cut, const NPNClassAndTransformations& row, bool onlyUsed, unsigned usedMask);
    template <bool SmallerInput>
    void selectImplementation(std::uint32_t j, const CutStruct* cut, int k, const NPNClassAndTransformations& row,
                              NPNImplInfo& best);
    enum class DeletionMode { Exact, SmallerInput, Constant };
    int countDeleted(std::uint32_t j, int id, DeletionMode mode);
    void stamp(std::uint32_t i) { _stamp[i] = _currentStamp; }
    bool stamped(std::uint32_t i) const { return _stamp[i] == _currentStamp; }
    void rewire(std::uint32_t j, int t, int u, bool nand, bool refsTaken);
    // The node loop of a pass over indexes [0, last): examines, chooses and
    // replaces; returns the sum of the estimated deltas.
    long runNodeLoop(std::uint32_t last, std::uint64_t& rewrittenCounter);
    void rebuildGraph();
    // Calls build(i) for the root and every index below it that is not done,
    // parents first, and marks them done (done is indexed by node index).
    template <typename Done, typename Build>
    void parentsFirst(std::uint32_t root, Done& done, Build build);
    void recursiveRebuild(std::uint32_t i, std::vector<bool>& done, std::vector<InternalEdgeRef>& rebuilt);
    void runPass(Node* excludedCone);

    Manager* _manager;
    const NPNClassAndTransformations* _npn;

    std::vector<NodeStruct> _nodes;
    std::uint32_t _maxNodes = 0;
    std::uint32_t _numNodes = 0;
    std::vector<std::uint8_t> _rewritten;
    // Set for the nodes the pass created or rewired; for tests and debugging
    // only, nothing in the engine reads it.
    std::vector<std::uint8_t> _modified;
    std::vector<std::uint16_t> _nodeFunction;
    std::vector<std::uint8_t> _hasSim;
    // Set when derefNode released the node, so that its parents lost the
    // references it held; reviving it takes them again.
    std::vector<std::uint8_t> _released;
    std::vector<CutStruct*> _cuts;
    std::unordered_map<const Node*, std::uint32_t> _id;
    std::unordered_map<std::uint64_t, int> _strash;
    std::vector<InternalEdgeRef> _backMap;
    std::vector<std::uint32_t> _pending;
    std::vector<CutStruct*> _freeCuts;
    // Cuts come from blocks owned here; a released cut goes to _freeCuts.
    std::vector<std::unique_ptr<CutStruct[]>> _cutBlocks;
    std::size_t _cutBlockUsed = 0;

    DynamicRewritingTable _rwTable;
    std::vector<NPNClassRecord> _npnClassTable;
    std::vector<int> _impl2node;
    std::vector<int> _touchedImpl;
    std::vector<int> _stamp;
    int _currentStamp = 0;

    // Work data of the estimates and the construction, empty between calls.
    std::vector<int> _deleteCount;
    std::vector<std::uint32_t> _visited;
    std::vector<std::uint32_t> _built;
    std::vector<std::uint32_t> _functionWork;
    std::vector<std::uint32_t> _cutStack;
    std::vector<std::uint32_t> _refStack;

    std::uint64_t rw_applications = 0;
    std::uint64_t rw_nodeschecked = 0;
    std::uint64_t rw_cutscomputed = 0;
    std::uint64_t rw_implschecked = 0;
    std::uint64_t rw_rewritten = 0;
    std::int64_t rw_estdelta = 0;
    std::int64_t rw_delta = 0;
    double rw_time = 0;
    std::uint64_t rw_local_applications = 0;
    std::uint64_t rw_local_rewritten = 0;
    std::int64_t rw_local_estdelta = 0;
    std::int64_t rw_local_delta = 0;
    double rw_local_time = 0;
};

template <typename Done, typename Build>
void RewritingManager::parentsFirst(std::uint32_t root, Done& done, Build build) {
    std::vector<std::uint32_t>& stack = _cutStack;
    assert(stack.empty());
    stack.push_back(root);
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        if (done[i]) {
            stack.pop_back();
            continue;
        }
        const NodeStruct& ns = _nodes[i];
        if (!ns.var && !done[ns.parent1]) {
            stack.push_back(ns.parent1);
            continue;
        }
        if (!ns.var && !done[ns.parent2]) {
            stack.push_back(ns.parent2);
            continue;
        }
        stack.pop_back();
        build(i);
        done[i] = true;
    }
}

} // namespace pravix
