/*
 * Hashes AND nodes by their pair of parent edges so that structurally equal nodes can be found.
 * Chains are threaded through each node's own previous and next pointers, so nodes are linked in
 * place rather than copied. A pair lands in the same bucket in either order. Bucket counts come
 * from the prime table, and the table grows on insertion at three-quarters load. A node's parents
 * must not change while it is chained, so callers remove a node, change it, then insert it again.
 * The integrity check cross-checks the chains against the manager's node list.
 */
#include "core/unique_table.hpp"

#include "core/node.hpp"
#include "core/prime_sizes.hpp"
#include "pravix/statistics.hpp"

#include <cassert>
#include <iostream>

namespace pravix {

namespace {
// The key of Edge::hash(), computed here without a call.
inline std::uint64_t edgeKey(const Edge& e) {
    // Example: an inverted edge to node 5 gets key 2*5+1 = 11.
    return static_cast<std::uint64_t>(2 * static_cast<std::int64_t>(e.node()->_index) + (e.isInverted() ? 1 : 0));
}

} // namespace

inline std::uint64_t UniqueTable::bucketOf(const Edge& p, const Edge& q) const {
    // Adding the two keys makes the bucket independent of parent order: keys 11 and 4 with 53
    // buckets give bucket 15 either way.
    return (edgeKey(p) + edgeKey(q)) % _capacity;
}

// The () zero-initialises the 53 bucket heads to empty.
UniqueTable::UniqueTable() : _capacity(PrimeSizes[0]), _buckets(new Node*[PrimeSizes[0]]()) {}

UniqueTable::~UniqueTable() { delete[] _buckets; }

bool UniqueTable::lookup(const Edge& p, const Edge& q, Edge& out) const {
    for (Node* n = _buckets[bucketOf(p, q)]; n != nullptr; n = n->_nextUniqueTableEntry) {
        // Insert pushes at the head, so the newest node with this pair is the one returned.
        if ((n->_parent1 == p && n->_parent2 == q) || (n->_parent1 == q && n->_parent2 == p)) {
            ++Statistics::instance().uniqueTableHits;
            // A NAND node yields the complemented edge.
            out = Edge(n, n->isNAND());
            return true;
        }
    }
    return false;
}

void UniqueTable::grow() {
    // With 53 buckets the limit is 39.75, so the insert that finds 40 entries triggers growth.
    if (double(_entries) < 0.75 * double(_capacity))
        return;
    // Index 27 is the last prime; beyond it the capacity stays fixed and chains just lengthen.
    if (_sizeIndex + 1 > 27)
        return;
    ++_sizeIndex;
    const std::uint64_t newCapacity = PrimeSizes[_sizeIndex];
    Node** nb = new Node*[newCapacity]();
    for (std::uint64_t b = 0; b < _capacity; ++b) {
        Node* n = _buckets[b];
        while (n != nullptr) {
            Node* next = n->_nextUniqueTableEntry;
            // Each node is rehashed against the new capacity and pushed onto its new chain's head,
            // so the order within a chain is not preserved.
            const std::uint64_t k = (edgeKey(n->_parent1) + edgeKey(n->_parent2)) % newCapacity;
            n->_prevUniqueTableEntry = nullptr;
            n->_nextUniqueTableEntry = nb[k];
            if (nb[k] != nullptr)
                nb[k]->_prevUniqueTableEntry = n;
            nb[k] = n;
            n = next;
        }
    }
    delete[] _buckets;
    _buckets = nb;
    _capacity = newCapacity;
}

void UniqueTable::insert(Node* n) {
    assert(n != 0);
    assert(!(n->isVar()));
    // Growth is checked against the count before this node is added.
    grow();
    ++_entries;
    // The bucket comes from the node's current parents, which are the ones lookup and remove will
    // hash.
    Node*& head = _buckets[bucketOf(n->_parent1, n->_parent2)];
    n->_prevUniqueTableEntry = nullptr;
    n->_nextUniqueTableEntry = head;
    if (head != nullptr)
        head->_prevUniqueTableEntry = n;
    head = n;
}

void UniqueTable::remove(Node* n) {
    assert(n != 0);
    assert(!(n->isVar()));
    // Only finds the right chain if the parents are still those the node was inserted with.
    Node*& head = _buckets[bucketOf(n->_parent1, n->_parent2)];
    assert(head != 0);
    if (head == n) {
        head = n->_nextUniqueTableEntry;
        if (head != nullptr)
            head->_prevUniqueTableEntry = nullptr;
        n->_nextUniqueTableEntry = nullptr;
    } else {
        assert(n->_prevUniqueTableEntry != 0);
        n->_prevUniqueTableEntry->_nextUniqueTableEntry = n->_nextUniqueTableEntry;
        if (n->_nextUniqueTableEntry != nullptr)
            n->_nextUniqueTableEntry->_prevUniqueTableEntry = n->_prevUniqueTableEntry;
    }
    --_entries;
}

// Unlinks every node with a reference count of zero but does not free it; the unlinked node's own
// links are left as they were.
void UniqueTable::garbageCollect() {
    for (std::uint64_t b = 0; b < _capacity; ++b) {
        Node* n = _buckets[b];
        while (n != nullptr) {
            Node* next = n->_nextUniqueTableEntry;
            if (n->_refCount == 0) {
                if (n->_prevUniqueTableEntry == nullptr)
                    _buckets[b] = next;
                else
                    n->_prevUniqueTableEntry->_nextUniqueTableEntry = next;
                if (next != nullptr)
                    next->_prevUniqueTableEntry = n->_prevUniqueTableEntry;
                --_entries;
            }
            n = next;
        }
    }
}

// Only the heads are reset; the capacity and the nodes' own links are not touched.
void UniqueTable::clear() {
    for (std::uint64_t b = 0; b < _capacity; ++b)
        _buckets[b] = nullptr;
    _entries = 0;
}

void UniqueTable::checkIntegrity(Node* first) const {
    std::uint64_t chained = 0;
    for (std::uint64_t b = 0; b < _capacity; ++b) {
        for (Node* entry = _buckets[b]; entry != nullptr; entry = entry->_nextUniqueTableEntry) {
            ++chained;
            if (entry == _buckets[b]) {
                assert(entry->_prevUniqueTableEntry == 0);
            } else {
                assert(entry->_prevUniqueTableEntry != 0);
                assert(entry->_prevUniqueTableEntry->_nextUniqueTableEntry == entry);
            }
            if (entry->isVar()) {
                std::cout << "node " << entry->_index << " found in the uniquetable but not in the aig!" << std::endl;
                assert(false);
            }
        }
    }
    std::uint64_t listed = 0;
    for (Node* n = first; n != nullptr; n = n->_nextNode) {
        if (n->isVar())
            continue;
        ++listed;
        Edge found;
        // This lookup also increments the hit counter, so running the check raises
        // uniqueTableHits.
        if (!lookup(n->_parent1, n->_parent2, found)) {
            std::cout << "node " << n->_index << " not in unique table" << std::endl;
            std::cout << "parent1 " << (n->_parent1.isInverted() ? "!" : "") << n->_parent1.node()->_index << std::endl;
            std::cout << "parent2 " << (n->_parent2.isInverted() ? "!" : "") << n->_parent2.node()->_index << std::endl;
            assert(false);
        }
        // Structural duplicates are legal (in-place rewriting makes them): the
        // node found must have the same parent pair, and n must be chained.
        Node* f = found.node();
        // Lookup may return an older duplicate, so only the parent pair is compared here, in
        // either order.
        const bool samePair = (f->_parent1 == n->_parent1 && f->_parent2 == n->_parent2) ||
                              (f->_parent1 == n->_parent2 && f->_parent2 == n->_parent1);
        bool chainedHere = false;
        // Walks n's own bucket to confirm that n itself, not just an equal node, is chained.
        for (Node* e = _buckets[bucketOf(n->_parent1, n->_parent2)]; e != nullptr; e = e->_nextUniqueTableEntry)
            if (e == n)
                chainedHere = true;
        if (!samePair || !chainedHere) {
            std::cout << "uniquetable: lookup of node " << n->_index << " returned node " << f->_index << std::endl;
            assert(false);
        }
    }
    // Every chained node is a listed AND node: the counts agree and every
    // listed node was found in its own chain above.
    if (chained != listed || chained != _entries) {
        std::cout << "uniquetable: " << chained << " chained, " << listed << " listed, " << _entries << " counted"
                  << std::endl;
        assert(false);
    }
}

} // namespace pravix
