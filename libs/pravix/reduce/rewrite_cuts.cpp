// The rewriting table: the graph copied into flat records, reference counts
// that follow the replacements made inside the table, the structural hash of
// its AND literals, cut enumeration with dominance filtering, and the truth
// table of a node over a cut.
#include "reduce/rewriting_manager.hpp"

#include "core/manager.hpp"

#include <cassert>
#include <ostream>

namespace pravix {

namespace {
// Cut records are handed out from blocks of this many and are never freed one by one; released
// cuts go to the free list and are reused by allocateCut.
constexpr std::size_t cutBlockSize = 4096;
}

// Puts the smaller value in the high half, so the key does not depend on argument order: (7, 4)
// and (4, 7) both give 4 << 32 | 7.
std::uint64_t RewritingManager::pairKey(int a, int b) {
    const auto x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
    return x < y ? (std::uint64_t(x) << 32 | y) : (std::uint64_t(y) << 32 | x);
}

// Overwrites any entry already stored for the pair.
void RewritingManager::strashInsert(int a, int b, int value) { _strash[pairKey(a, b)] = value; }

void RewritingManager::strashErase(int a, int b) { _strash.erase(pairKey(a, b)); }

// Returns -1 when no AND of the pair is recorded, otherwise the literal stored by addNode (2 *
// index + nand).
int RewritingManager::lookupAnd(int a, int b) const {
    const auto it = _strash.find(pairKey(a, b));
    return it == _strash.end() ? -1 : it->second;
}

// Returns every cut list to the free list before clearing the maps. _nodes, _nodeFunction and
// _cuts keep their size when it already covers 2n, which leaves as many spare records as loaded
// ones before grow is needed. The flag arrays are zeroed on every call.
void RewritingManager::reserveTable(std::uint32_t n) {
    for (std::uint32_t i = 0; i < _maxNodes; ++i)
        if (_cuts[i] != nullptr) {
            freeCuts(_cuts[i]);
            _cuts[i] = nullptr;
        }
    _id.clear();
    _strash.clear();
    _backMap.clear();
    if (_maxNodes < 2 * n) {
        _maxNodes = 2 * n;
        _nodes.assign(_maxNodes, NodeStruct{});
        _nodeFunction.assign(_maxNodes, 0);
        _cuts.assign(_maxNodes, nullptr);
    }
    _rewritten.assign(_maxNodes, 0);
    _modified.assign(_maxNodes, 0);
    _hasSim.assign(_maxNodes, 0);
    _released.assign(_maxNodes, 0);
    _numNodes = n;
    _id.reserve(n);
    _strash.reserve(2 * std::size_t(n));
}

// A node's parents must already have an index, so callers must add parents before children. The
// strash maps the parents' literals to the literal of the AND: node 5, a NAND of 2 and !3, gets
// key (4, 7) and value 11.
void RewritingManager::addNode(Node* n, std::uint32_t index) {
    _id.emplace(n, index);
    NodeStruct& ns = _nodes[index];
    assert(n->refCount() < (1 << 27));
    ns.ref = static_cast<std::uint32_t>(n->refCount());
    // Variables get zeroed fields and no strash entry.
    if (n->isVar()) {
        ns.var = 1;
        ns.nand = 0;
        ns.neg1 = ns.neg2 = 0;
        ns.parent1 = ns.parent2 = 0;
        return;
    }
    ns.var = 0;
    ns.nand = n->isNAND() ? 1 : 0;
    ns.neg1 = n->parent1().isInverted() ? 1 : 0;
    ns.neg2 = n->parent2().isInverted() ? 1 : 0;
    const auto p1 = _id.find(n->parent1().node());
    const auto p2 = _id.find(n->parent2().node());
    assert(p1 != _id.end() && p2 != _id.end());
    ns.parent1 = p1->second;
    ns.parent2 = p2->second;
    strashInsert(static_cast<int>(2 * ns.parent1 + ns.neg1), static_cast<int>(2 * ns.parent2 + ns.neg2),
                 static_cast<int>(2 * index + ns.nand));
}

// Indices are positions in the manager's node list, so that list must put parents first; the
// assert checks that its length matches nodeCount.
void RewritingManager::loadGraph() {
    const auto totalNodes = static_cast<std::uint32_t>(_manager->nodeCount());
    reserveTable(totalNodes);
    std::uint32_t index = 0;
    for (Node* n = _manager->firstNode(); n != nullptr; n = n->nextNode())
        addNode(n, index++);
    assert(index == totalNodes);
}

// Same as loadGraph over the given vector, which must also put parents first.
void RewritingManager::loadNodes(const std::vector<Node*>& nodes) {
    const auto totalNodes = static_cast<std::uint32_t>(nodes.size());
    reserveTable(totalNodes);
    std::uint32_t index = 0;
    for (Node* n : nodes)
        addNode(n, index++);
    assert(index == totalNodes);
}

void RewritingManager::refNode(std::uint32_t i) {
    // A released node that is used again takes back the references on its
    // parents that its release gave up, and so on downwards: otherwise the
    // parents could be released a second time while this node still uses them.
    assert(_refStack.empty());
    _refStack.push_back(i);
    while (!_refStack.empty()) {
        const std::uint32_t k = _refStack.back();
        _refStack.pop_back();
        NodeStruct& ns = _nodes[k];
        ++ns.ref;
        // Recursion happens only on the 0 to 1 step of a released node, so each parent is given
        // back exactly one reference.
        if (ns.ref == 1 && _released[k]) {
            _released[k] = 0;
            assert(!ns.var);
            _refStack.push_back(ns.parent1);
            _refStack.push_back(ns.parent2);
        }
    }
}

// When a count reaches zero the release cascades through the parents. Variables stop the cascade
// and are never marked released.
void RewritingManager::derefNode(std::uint32_t i) {
    assert(_refStack.empty());
    NodeStruct& first = _nodes[i];
    assert(first.ref > 0);
    if (--first.ref > 0)
        return;
    _refStack.push_back(i);
    while (!_refStack.empty()) {
        const std::uint32_t k = _refStack.back();
        _refStack.pop_back();
        NodeStruct& ns = _nodes[k];
        assert(ns.ref == 0);
        if (ns.var)
            continue;
        // This mark tells refNode that the parents' references were given up and must be restored.
        _released[k] = 1;
        for (const std::uint32_t p : {ns.parent1, ns.parent2}) {
            assert(_nodes[p].ref > 0);
            if (--_nodes[p].ref == 0)
                _refStack.push_back(p);
        }
    }
}

// Doubles the capacity, starting from 2 when it is 0; _numNodes is left alone. _stamp is only ever
// grown here, because getConeSize sizes it on demand.
void RewritingManager::grow() {
    const std::uint32_t size = 2 * std::max<std::uint32_t>(_maxNodes, 1);
    _nodes.resize(size, NodeStruct{});
    _rewritten.resize(size, 0);
    _modified.resize(size, 0);
    _nodeFunction.resize(size, 0);
    _hasSim.resize(size, 0);
    _released.resize(size, 0);
    _cuts.resize(size, nullptr);
    if (_stamp.size() < size)
        _stamp.resize(size, 0);
    _maxNodes = size;
}

// rw_cutscomputed counts every allocation, including reuse from the free list. New blocks are only
// added, never moved, so pointers into earlier blocks stay valid.
RewritingManager::CutStruct* RewritingManager::allocateCut() {
    ++rw_cutscomputed;
    if (!_freeCuts.empty()) {
        CutStruct* c = _freeCuts.back();
        _freeCuts.pop_back();
        return c;
    }
    if (_cutBlocks.empty() || _cutBlockUsed == cutBlockSize) {
        _cutBlocks.emplace_back(new CutStruct[cutBlockSize]);
        _cutBlockUsed = 0;
    }
    return &_cutBlocks.back()[_cutBlockUsed++];
}

// Puts every cut of the list on the free list; their next links are left as they are.
void RewritingManager::freeCuts(CutStruct* head) {
    while (head != nullptr) {
        CutStruct* next = head->next;
        _freeCuts.push_back(head);
        head = next;
    }
}

// Both leaf arrays are sorted ascending, and the merge walk tells whether every leaf of a is in b.
// For a = {2,5} and b = {1,2,5,9} it returns true; for a = {2,6}, j stops at 9 and the result is
// false.
bool RewritingManager::cutContains(const CutStruct* a, const CutStruct* b) {
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < a->size; ++i) {
        while (j < b->size && b->leaves[j] < a->leaves[i])
            ++j;
        if (j == b->size || b->leaves[j] != a->leaves[i])
            return false;
        ++j;
    }
    return true;
}

bool RewritingManager::addCut(CutStruct*& head, CutStruct* q) {
    // The signature test is a cheap filter: a subset's bits must lie within the superset's. An
    // equal cut already in the list also rejects q, so duplicates never enter.
    for (const CutStruct* r = head; r != nullptr; r = r->next)
        if (r->size <= q->size && (r->signature & q->signature) == r->signature && cutContains(r, q))
            return false;
    // Drops existing cuts that q dominates (supersets of q) and recycles them.
    for (CutStruct** p = &head; *p != nullptr;) {
        CutStruct* c = *p;
        if (c->size >= q->size && (q->signature & c->signature) == q->signature && cutContains(q, c)) {
            *p = c->next;
            _freeCuts.push_back(c);
        } else {
            p = &c->next;
        }
    }
    // A false return keeps q unused, so the caller can refill the same record.
    q->next = head;
    head = q;
    return true;
}

// Post-order with an explicit stack: a node's lists are built only once both parents have theirs.
// For example, an AND of variables 1 and 2 gets the list {3}, {1,2}.
RewritingManager::CutStruct* RewritingManager::computeCuts(std::uint32_t nodeindex) {
    assert(_cuts[nodeindex] == nullptr);
    // Parents without cuts are done first, with an explicit stack.
    std::vector<std::uint32_t>& stack = _cutStack;
    assert(stack.empty());
    stack.push_back(nodeindex);
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        if (_cuts[i] != nullptr) {
            stack.pop_back();
            continue;
        }
        const NodeStruct& ns = _nodes[i];
        if (!ns.var && _cuts[ns.parent1] == nullptr) {
            stack.push_back(ns.parent1);
            continue;
        }
        if (!ns.var && _cuts[ns.parent2] == nullptr) {
            stack.push_back(ns.parent2);
            continue;
        }
        stack.pop_back();
        CutStruct* head = nullptr;
        CutStruct* candidate = allocateCut();
        if (!ns.var) {
            for (const CutStruct* c1 = _cuts[ns.parent1]; c1 != nullptr; c1 = c1->next)
                for (const CutStruct* c2 = _cuts[ns.parent2]; c2 != nullptr; c2 = c2->next) {
                    assert(c1->size <= 4 && c2->size <= 4);
                    candidate->signature = c1->signature | c2->signature;
                    // Distinct signature bits mean distinct leaves, so more than 4 bits always
                    // means more than 4 leaves. Bits can collide (leaf % 32), which is why the
                    // merged size is checked again below.
                    if (__builtin_popcount(candidate->signature) > 4)
                        continue;
                    std::uint32_t a = 0, b = 0, n = 0;
                    while (a < c1->size || b < c2->size) {
                        std::uint32_t leaf;
                        // This is a sorted merge of the two leaf arrays; a leaf found in both is
                        // written once.
                        if (b == c2->size || (a < c1->size && c1->leaves[a] < c2->leaves[b]))
                            leaf = c1->leaves[a++];
                        else if (a == c1->size || c2->leaves[b] < c1->leaves[a])
                            leaf = c2->leaves[b++];
                        else {
                            leaf = c1->leaves[a++];
                            ++b;
                        }
                        candidate->leaves[n++] = leaf;
                    }
                    if (n > 4)
                        continue;
                    candidate->size = n;
                    if (addCut(head, candidate))
                        candidate = allocateCut();
                }
        }
        // Whatever candidate is left over becomes the trivial cut {i} at the head of the list, so
        // every list starts with it. For a variable it is the only cut.
        candidate->size = 1;
        candidate->leaves[0] = i;
        candidate->signature = 1u << (i % 32);
        candidate->next = head;
        _cuts[i] = candidate;
    }
    return _cuts[nodeindex];
}

// Input j stands for leaf j's AND value (literal 2 * leaf + nand), so a NAND leaf's output is the
// complement of inputTable[j]. For the cut {1,2} of node 3 = AND(1, !2) over variables, the result
// is 0xAAAA & ~0xCCCC = 0x2222.
FourInputFunction RewritingManager::getFunction(std::uint32_t nodeindex, const CutStruct* cut) {
    std::vector<std::uint32_t>& work = _functionWork;
    for (std::uint32_t j = 0; j < cut->size; ++j) {
        const std::uint32_t leaf = cut->leaves[j];
        _hasSim[leaf] = 1;
        work.push_back(leaf);
        _nodeFunction[leaf] = static_cast<std::uint16_t>(npn::inputTable[j] ^ (_nodes[leaf].nand ? 0xFFFFu : 0u));
    }
    // Every path from the node ends in a leaf of the cut.
    parentsFirst(nodeindex, _hasSim, [&](std::uint32_t g) {
        const NodeStruct& ns = _nodes[g];
        assert(!ns.var);
        unsigned v = (_nodeFunction[ns.parent1] ^ (ns.neg1 ? 0xFFFFu : 0u)) &
                     (_nodeFunction[ns.parent2] ^ (ns.neg2 ? 0xFFFFu : 0u));
        if (ns.nand)
            v ^= 0xFFFFu;
        _nodeFunction[g] = static_cast<std::uint16_t>(v);
        work.push_back(g);
    });
    // The marks are cleared afterwards so that the next call starts unmarked. If the node is
    // itself the cut's only leaf, its result is inputTable[0], complemented when it is a NAND.
    assert(_hasSim[nodeindex] != 0);
    for (const std::uint32_t w : work)
        _hasSim[w] = 0;
    work.clear();
    return _nodeFunction[nodeindex];
}

// Counts the nodes strictly between the node and its cut leaves: AND(1, !2) over {1,2} gives 1,
// and a trivial cut gives 0. A new stamp value replaces clearing the array.
std::uint32_t RewritingManager::getConeSize(std::uint32_t nodeindex, const CutStruct* cut) {
    if (_stamp.size() < _maxNodes)
        _stamp.assign(_maxNodes, 0);
    ++_currentStamp;
    for (std::uint32_t j = 0; j < cut->size; ++j)
        stamp(cut->leaves[j]);
    std::uint32_t count = 0;
    assert(_pending.empty());
    _pending.push_back(nodeindex);
    while (!_pending.empty()) {
        const std::uint32_t i = _pending.back();
        _pending.pop_back();
        if (stamped(i))
            continue;
        stamp(i);
        const NodeStruct& ns = _nodes[i];
        // Every path is stopped by a cut leaf before it reaches a variable.
        assert(!ns.var);
        ++count;
        _pending.push_back(ns.parent1);
        _pending.push_back(ns.parent2);
    }
    // After the return, no node counts as stamped for later callers.
    ++_currentStamp;
    return count;
}

// Only the first _numNodes records are counted, so records added by grow are not.
std::uint32_t RewritingManager::countReferencedNodes() const {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < _numNodes; ++i)
        n += _nodes[i].ref > 0 ? 1 : 0;
    return n;
}

void RewritingManager::printNodes(std::ostream& os) const {
    for (std::uint32_t i = 0; i < _numNodes; ++i) {
        const NodeStruct& ns = _nodes[i];
        os << i;
        if (ns.var)
            os << ": variable";
        else
            os << ": " << (ns.nand ? "nand" : "and") << " " << (ns.neg1 ? "!" : "") << ns.parent1 << " "
               << (ns.neg2 ? "!" : "") << ns.parent2;
        os << " ref=" << ns.ref << "\n";
    }
}

// Leaves are printed as table indices, separated by spaces.
void RewritingManager::printCut(std::ostream& os, const CutStruct* cut) {
    for (std::uint32_t j = 0; j < cut->size; ++j)
        os << (j ? " " : "") << cut->leaves[j];
}

} // namespace pravix
