// The node record of the and-inverter graph and the support set type.
//
// A node is a variable (an input; `_index` is minus the variable index, so 0,
// -1, -2, ...) or a two-input AND (`_index` 1, 2, ...). A node whose reference
// count is 0 is dead: it keeps its parents, its vector and its places in the
// node list, the unique table and the simulation classes, so structural
// hashing can revive it; only garbage collection frees it into the pool.
#pragma once

#include "core/edge.hpp"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

namespace pravix {

class SimVector;

// A set of variable indices as a bit vector of 64-bit words.
class VarSupport {
public:
    VarSupport() = default;
    // Union constructor: a copy of the longer operand with the other or-ed in.
    VarSupport(const VarSupport& a, const VarSupport& b);

    std::size_t vars() const;
    bool contains(std::size_t i) const {
        return i / 64 < _words.size() && ((_words[i / 64] >> (i % 64)) & 1u) != 0;
    }
    void add(std::size_t i) {
        if (_words.size() <= i / 64)
            _words.resize(i / 64 + 1, 0);
        _words[i / 64] |= std::uint64_t(1) << (i % 64);
    }
    std::size_t wordCount() const { return _words.size(); }
    const std::vector<std::uint64_t>& words() const { return _words; }

    VarSupport& operator|=(const VarSupport& o);
    bool intersects(const VarSupport& o) const;
    bool isSubsetOf(const VarSupport& o) const;
    void assignUnion(const VarSupport& a, const VarSupport& b);
    friend VarSupport operator&(const VarSupport& a, const VarSupport& b);

private:
    std::vector<std::uint64_t> _words;
};

std::ostream& operator<<(std::ostream& os, const VarSupport& s);

class Node {
public:
    enum Flag : std::uint32_t {
        Mark1 = 0x1,
        Mark2 = 0x2,
        Nand = 0x4,
        CacheValid = 0x8,
        ZCacheValid = 0x10,
        Reduced = 0x20,
        CofactorFalse = 0x40,
        CofactorTrue = 0x80,
        Unchanged = 0x200,
        DeepMarks = 0x7c00,
    };

    Node(Manager* m, int variableIndex);
    Node(Manager* m, const Edge& p1, const Edge& p2);
    void reinit(Manager* m, const Edge& p1, const Edge& p2);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Manager* manager() const { return _manager; }
    std::int32_t refCount() const { return _refCount; }
    std::int32_t index() const { return _index; }
    bool isVar() const { return _index <= 0; }
    int varIndex() const { return -_index; }
    const Edge& parent1() const { return _parent1; }
    const Edge& parent2() const { return _parent2; }
    bool isNAND() const { return (_flags & Nand) != 0; }
    bool isReduced() const { return (_flags & Reduced) != 0; }
    bool isCacheValid() const { return (_flags & CacheValid) != 0; }
    bool isZCacheValid() const { return (_flags & ZCacheValid) != 0; }
    template <std::uint32_t F> bool flag() const { return (_flags & F) == F; }
    std::uint32_t flags() const { return _flags; }
    void setFlags(std::uint32_t f) { _flags |= f; }
    void clearFlags(std::uint32_t f) { _flags &= ~f; }
    const SimVector& sim() const { return *_sim; }
    bool hasSim() const { return _sim != nullptr; }
    std::uint64_t tempSim() const { return _tempSim; }
    bool isSatVarValid() const { return _satVar != -1; }
    int satVar() const { return _satVar; }
    Node* nextNode() const { return _nextNode; }

    // Nodes come from 2 MB slabs (core/slab_pool.hpp): a graph holds millions
    // of them, and a heap header per node would add a tenth to each.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    // Bytes the slabs hold (they are mapped outside the heap).
    static std::size_t slabBytes();

    // Cone queries (core/cone.cpp); read-only on the graph, iterative walks.
    std::size_t nodeCount() const;
    VarSupport support() const;
    std::vector<Node*> supportNodes() const;
    bool varInSupport(int var) const;
    bool hasParent(Node* n) const;
    std::set<Node*> cone();
    std::vector<Node*> coneVector();
    int minDepth(int var) const;
    int maxDepth(int var) const;
    std::map<int, unsigned long> minVarDepth() const;
    std::map<int, unsigned long> maxVarDepth() const;
    std::vector<int> supportBreadthFirst() const;
    std::size_t remainingNodesAfterQuantification(int var) const;
    bool isMultiAnd(std::vector<Edge>& inputs) const;
    bool isMux() const;
    bool isXor() const;
    bool isMuxOrXor() const;

    // Redundant variables of the support (sim/redundancy.cpp).
    std::vector<Node*> removeRedundantVariables(bool remove);

    // Per-traversal storage; only a walk that holds the traversal marks uses it.
    std::uint64_t _scratch[6];
    Manager* _manager;
    std::uint32_t _flags;
    std::int32_t _refCount;
    std::int32_t _index;
    std::int32_t _satVar;
    Edge _parent1;
    Edge _parent2;
    SimVector* _sim; // also holds the node's links in its simulation class
    std::uint64_t _tempSim;
    Node* _nextNode;
    Node* _prevUniqueTableEntry;
    Node* _nextUniqueTableEntry;

private:
    void computeSimulation();
    int depth(int var, bool maximum) const;
};

std::ostream& operator<<(std::ostream& os, const Node& n);

} // namespace pravix
