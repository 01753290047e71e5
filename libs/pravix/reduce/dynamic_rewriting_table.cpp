/*
 * Holds the node table behind the rewriting database's implementation graphs. Ids 0..3 are the
 * inputs, and each later id is an AND node whose ordered input pair sits in _andMap at id - 4,
 * with a pair-to-Index map for lookups and one reference count per id. insertAnd references both
 * inputs and returns a node with count 0, so the caller must ref what it keeps. deref cascades
 * frees into the input cones and puts ids on the free list that allocateIndex draws from. The
 * walkers read the cone of an Index without touching counts.
 */
#include "reduce/dynamic_rewriting_table.hpp"

#include <cassert>
#include <iostream>
#include <unordered_map>
#include <unordered_set>

namespace pravix {

// The four inputs start at count 1 so no deref cascade can bring them to zero; id 4 is the first
// AND id.
DynamicRewritingTable::DynamicRewritingTable() : _nextIndex(4), _refMap(4, 1) {}

DynamicRewritingTable::~DynamicRewritingTable() {
    assert(_andLookupMap.empty());
    // Every AND id ever handed out must be back on the free list: 4 plus the freed ids equals the
    // next fresh id only when no node is still held.
    assert((int)_freeIndexes.size() + 4 == _nextIndex);
}

unsigned DynamicRewritingTable::getInput(Index i) {
    assert(isInput(i));
    // Inputs have ids 0..3, so Index 6 or 7 (input 3, plain or negated) gives 3.
    return static_cast<unsigned>(i / 2);
}

DynamicRewritingTable::Index DynamicRewritingTable::lookupInput(unsigned i) {
    assert(i < 4);
    return static_cast<Index>(2 * i);
}

const DynamicRewritingTable::IndexPair& DynamicRewritingTable::getAnd(Index i) const {
    // AND id k is stored at _andMap[k - 4]; for example Index 11 is id 5, negated, in slot 1.
    assert(i / 2 >= 4 && i / 2 - 4 < (int)_andMap.size());
    return _andMap[static_cast<std::size_t>(i / 2 - 4)];
}

void DynamicRewritingTable::checkRange(Index i) const {
    // Only the node id is checked; i / 2 drops the negation bit.
    assert(i / 2 >= 0 && i / 2 < (int)_refMap.size());
    (void)i;
}

void DynamicRewritingTable::ref(Index i) {
    checkRange(i);
    // The count belongs to the node, so a plain and a negated Index of it share one count.
    ++_refMap[static_cast<std::size_t>(i / 2)];
}

void DynamicRewritingTable::deref(Index i) {
    // Iterative so that a long chain of otherwise unheld nodes cannot exhaust
    // the call stack; first inputs are released before second ones.
    std::vector<Index> pending{i};
    while (!pending.empty()) {
        const Index k = pending.back();
        pending.pop_back();
        checkRange(k);
        const int r = --_refMap[static_cast<std::size_t>(k / 2)];
        assert(r >= 0);
        if (r != 0)
            continue;
        // Only AND ids can reach zero, since inputs keep their first reference; the pair leaves
        // the lookup map, the id goes on the free list and _andMap keeps the old pair until the
        // slot is reused.
        assert(!isInput(k));
        const IndexPair pair = getAnd(k);
        _andLookupMap.erase(pair);
        _freeIndexes.push_back(k / 2);
        // Each input loses the reference that insertAnd gave it, which may free its own cone in
        // turn.
        pending.push_back(pair.second);
        pending.push_back(pair.first);
    }
}

DynamicRewritingTable::Index DynamicRewritingTable::allocateIndex() {
    if (_freeIndexes.empty()) {
        // Without a free id the next fresh id equals the count vector's size, since fresh ids are
        // only appended one at a time; its count starts at 0.
        assert((int)_refMap.size() == _nextIndex);
        _refMap.push_back(0);
        // Returns twice the id as a plain Index, so id 4 gives 8.
        return 2 * _nextIndex++;
    }
    // A reused id must already be at count 0 from the deref that freed it.
    assert(_refMap[static_cast<std::size_t>(_freeIndexes.back())] == 0);
    const int id = _freeIndexes.back();
    _freeIndexes.pop_back();
    return 2 * id;
}

DynamicRewritingTable::Index DynamicRewritingTable::insertAnd(Index a, Index b) {
    ref(a);
    ref(b);
    // Ordering makes (a, b) and (b, a) one key, so findAnd answers for either order.
    const IndexPair pair = ordered(a, b);
    const Index i = allocateIndex();
    // A reused id refills its old slot; a fresh id lands exactly one past the end of _andMap.
    const auto slot = static_cast<std::size_t>(i / 2 - 4);
    if (slot < _andMap.size()) {
        _andMap[slot] = pair;
    } else {
        assert(i / 2 - 4 == (int)_andMap.size());
        _andMap.push_back(pair);
    }
    // Overwrites an earlier node with the same pair, so lookups find the newest one.
    _andLookupMap[pair] = i;
    return i;
}

DynamicRewritingTable::Index DynamicRewritingTable::findAnd(Index a, Index b) const {
    const auto it = _andLookupMap.find(ordered(a, b));
    // Gives -1 when the pair has no entry; a stored Index is always plain, since allocateIndex
    // returns even values.
    return it == _andLookupMap.end() ? -1 : it->second;
}

void DynamicRewritingTable::clear() {
    // Drops every node at once without cascading counts; afterwards the destructor's checks hold
    // again.
    _nextIndex = 4;
    _freeIndexes.clear();
    _andMap.clear();
    _andLookupMap.clear();
    _refMap.assign(4, 1);
}

unsigned DynamicRewritingTable::supportMask(Index i) const {
    // Shared subgraphs are walked once per path: cones here have a handful of nodes.
    static std::vector<int> stack;
    // The stack holds node ids, not Indexes, since polarity does not change the support.
    stack.assign(1, i / 2);
    unsigned mask = 0;
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        if (id < 4) {
            // Bit k stands for input k, so a cone over inputs 0 and 2 gives 0b0101 = 5.
            mask |= 1u << id;
            continue;
        }
        const IndexPair& p = getAnd(2 * id);
        stack.push_back(p.first / 2);
        stack.push_back(p.second / 2);
    }
    return mask;
}

std::size_t DynamicRewritingTable::countNodes(Index i) const {
    std::vector<int> stack{i / 2};
    std::unordered_set<int> seen;
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        // Each distinct id is counted once, inputs included, so one AND over two inputs gives 3
        // and a bare input gives 1.
        if (!seen.insert(id).second || id < 4)
            continue;
        const IndexPair& p = getAnd(2 * id);
        stack.push_back(p.first / 2);
        stack.push_back(p.second / 2);
    }
    return seen.size();
}

namespace {

// Post-order walk over the cone of id: visit(node id) is called once per node,
// inputs before the nodes that use them.
template <typename Visit>
void postOrder(const DynamicRewritingTable& t, int root, Visit visit) {
    std::vector<std::pair<int, bool>> stack{{root, false}};
    std::unordered_set<int> seen;
    while (!stack.empty()) {
        // Each id is pushed twice: unexpanded to queue its inputs, then flagged expanded beneath
        // them, so visit runs only after both inputs were visited.
        auto [id, expanded] = stack.back();
        stack.pop_back();
        if (expanded) {
            visit(id);
            continue;
        }
        if (!seen.insert(id).second)
            continue;
        stack.push_back({id, true});
        if (id >= 4) {
            const auto& p = t.getAnd(2 * id);
            // The second input is pushed first so the first input is visited before it.
            stack.push_back({p.second / 2, false});
            stack.push_back({p.first / 2, false});
        }
    }
}

} // namespace

FourInputFunction DynamicRewritingTable::truthTable(Index i) const {
    std::unordered_map<int, unsigned> value;
    postOrder(*this, i / 2, [&](int id) {
        if (id < 4) {
            // An input's table comes straight from npn::inputTable by its id.
            value[id] = npn::inputTable[id];
            return;
        }
        const IndexPair& p = getAnd(2 * id);
        // A negated edge flips all 16 rows, so table 0x00FF becomes 0xFF00.
        const unsigned a = value[p.first / 2] ^ (isNegated(p.first) ? 0xFFFFu : 0u);
        const unsigned b = value[p.second / 2] ^ (isNegated(p.second) ? 0xFFFFu : 0u);
        value[id] = a & b;
    });
    const unsigned root = value[i / 2] ^ (isNegated(i) ? 0xFFFFu : 0u);
    // Only the low 16 bits are rows of a four-input function.
    return static_cast<FourInputFunction>(root & 0xFFFFu);
}

void DynamicRewritingTable::printImplementation(Index i) const {
    // Prints the root Index, then each cone node with inputs before their users, with ! on negated
    // edges.
    std::cout << "impl: " << (isNegated(i) ? "!" : "") << i / 2 << std::endl;
    postOrder(*this, i / 2, [&](int id) {
        if (id < 4) {
            std::cout << id << ": variable" << std::endl;
            return;
        }
        const IndexPair& p = getAnd(2 * id);
        std::cout << id << ": and " << (isNegated(p.first) ? "!" : "") << p.first / 2 << " "
                  << (isNegated(p.second) ? "!" : "") << p.second / 2 << std::endl;
    });
}

} // namespace pravix
