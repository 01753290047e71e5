// Structural hash of the AND nodes: chains run through the nodes' own links,
// so insertion and removal allocate nothing. Dead nodes stay findable until
// garbage collection. Several nodes with one parent pair may coexist (in-place
// rewriting creates them); lookup returns the one nearest the chain head.
#pragma once

#include "core/edge.hpp"

#include <cstdint>

namespace pravix {

class UniqueTable {
public:
    UniqueTable();
    ~UniqueTable();
    UniqueTable(const UniqueTable&) = delete;
    UniqueTable& operator=(const UniqueTable&) = delete;

    // The edge denoting p AND q (complemented for a NAND node), if a node with
    // these parents exists, live or dead.
    bool lookup(const Edge& p, const Edge& q, Edge& out) const;
    void insert(Node* n);
    void remove(Node* n);
    void garbageCollect();
    void clear();
    void checkIntegrity(Node* first) const;

    std::uint64_t capacity() const { return _capacity; }
    std::uint64_t entries() const { return _entries; }

private:
    // The sum is symmetric, so both orders of a pair meet. It also keeps
    // nodes built close together in nearby buckets, which measured faster
    // than any mixing hash although pairs with equal sums share a chain
    // (a multiplicative mix of the ordered pair of keys, and spreading one
    // sum over the buckets of one cache line, both measured slower).
    inline std::uint64_t bucketOf(const Edge& p, const Edge& q) const;
    void grow();

    std::uint64_t _sizeIndex = 0;
    std::uint64_t _capacity;
    Node** _buckets;
    std::uint64_t _entries = 0;
};

} // namespace pravix
